#pragma once
// The rows of a restore or a verify on worker threads, each with file
// services of its own (FileSystem::NewWorker). The calling thread reads the
// list, hands the rows out in batches of consecutive rows (one lock and one
// wake-up a batch, not a row) and takes them back in list order: every
// event reaches the front end from the calling thread, in the order one
// thread would have told it.
//
// Rows that name the same object are done in list order: a restore's
// worker first reads the identity of each object of its batch (or, where
// the services cannot tell one, its full path upper-cased), and touches an
// object only once every earlier batch's identities are known and every
// earlier row of the same object is done; within a batch the rows go in
// list order anyway. The rows are ordered by a hash of that key: two
// objects whose keys share one only wait for each other. A verify writes
// nothing, so its rows never wait.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "RowPaths.h"

class RowWorkers {
public:
    enum class Kind { Restore, Verify };

    // `workers` threads over `files`' workers, `fieldCount` fields a row,
    // at most `batchRows` rows a batch. Fewer threads where the services
    // give fewer workers; none (Started() false) where they give fewer than
    // two, and the run is then the sequential one.
    RowWorkers(FileSystem& files, RunEvents& events, const OptionSet& options, UndoList* undo, Kind kind,
               unsigned workers, std::size_t fieldCount, std::size_t batchRows);
    // Hands out no more rows, lets the rows begun finish and joins.
    ~RowWorkers();
    RowWorkers(const RowWorkers&) = delete;
    RowWorkers& operator=(const RowWorkers&) = delete;

    bool Started() const { return !threads_.empty(); }
    // No batch is free for the next row: the oldest must be taken first.
    bool Full() const { return submitted_ - taken_ == batches_.size(); }
    // Rows handed out (since Close, only those begun) and not taken back.
    bool Pending() const;

    // Adds the row in `fields` (SplitListLine's `filled` beside them) to
    // the batch being filled, which goes out once it is full; the fields
    // are swapped with a free row's, which the caller fills next.
    void Submit(std::vector<AnsiString>& fields, std::size_t& filled);
    // Hands out the batch being filled, however few rows it has.
    void Flush();
    // Waits for the oldest batch, telling events.Breathe() every few
    // milliseconds meanwhile; then, row by row in list order, tells the
    // row's failed encryption calls and gives it to `take`. Rethrows what
    // a row threw, after the rows before it.
    void TakeOldest(const std::function<void(const RowResult&)>& take);
    // No batch is begun any more (those begun go to their end); the rows
    // of the others are never taken back.
    void Close();

private:
    struct Row;
    struct Batch;
    struct Worker;
    void Work(Worker& worker);
    void RunBatch(Worker& worker, Batch& batch, std::uint64_t number);
    // The hash of the key that orders the row's object into row.key; false
    // for a row that names none.
    bool KeyOf(Worker& worker, Row& row);
    // A row before row `first` with `key` is handed out and not done.
    bool EarlierUnfinished(std::uint64_t key, std::uint64_t first) const;

    RunEvents& events_;
    const Kind kind_;
    const std::size_t batchRows_;
    std::vector<std::unique_ptr<Batch>> batches_;  // in flight: a ring by number
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::thread> threads_;

    mutable std::mutex mutex_;
    std::condition_variable work_;   // a batch handed out, or closing
    std::condition_variable order_;  // keys known, rows done
    std::condition_variable done_;   // a batch done
    std::atomic<bool> closing_{false};
    int orderWaiters_ = 0;
    std::size_t filling_ = 0;      // rows in the batch being filled
    std::uint64_t submitted_ = 0;  // batches handed out
    std::uint64_t begun_ = 0;      // of them, batches a worker took
    std::uint64_t taken_ = 0;      // of them, batches given back to the caller
    std::uint64_t keysKnown_ = 0;  // every batch before this one has its keys
    // The rows of the batches begun and not done: key, row number.
    std::unordered_multimap<std::uint64_t, std::uint64_t> unfinished_;
};
