#pragma once
// The rows of a restore or a verify on worker threads, each with file
// services of its own (FileSystem::NewWorker). The calling thread reads the
// list, hands each row to the next free worker and takes the rows back in
// list order: every event reaches the front end from the calling thread,
// in the order one thread would have told it.
//
// Rows that name the same object are done in list order: a restore's row
// first reads its object's identity (or, where the services cannot tell
// one, its full path upper-cased), and touches the object only once every
// earlier row's identity is known and every earlier row of the same object
// is done. A verify writes nothing, so its rows never wait for each other.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <set>
#include <vector>

#include "RowPaths.h"

class RowWorkers {
public:
    enum class Kind { Restore, Verify };

    // `workers` threads over `files`' workers, `fieldCount` fields a row.
    // Fewer threads where the services give fewer workers; none (Started()
    // false) where they give none, and the run is then the sequential one.
    RowWorkers(FileSystem& files, RunEvents& events, const OptionSet& options, UndoList* undo, Kind kind,
               unsigned workers, std::size_t fieldCount);
    // Hands out no more rows, lets the rows in flight finish and joins.
    ~RowWorkers();
    RowWorkers(const RowWorkers&) = delete;
    RowWorkers& operator=(const RowWorkers&) = delete;

    bool Started() const { return !threads_.empty(); }
    // Every row in flight is handed out and not yet taken back: the next
    // row must wait until the oldest is taken.
    bool Full() const { return submitted_ - taken_ == slots_.size(); }
    // Rows handed out (since Close, only those begun) and not taken back.
    bool Pending() const;

    // Hands out the row in `fields` (SplitListLine's `filled` beside them);
    // they are swapped with a free row's, which the caller fills next.
    void Submit(std::vector<AnsiString>& fields, std::size_t& filled);
    // Waits for the oldest row, telling events.Breathe() every few
    // milliseconds meanwhile, tells its failed encryption calls and gives
    // it to `take`. Rethrows what the row threw.
    void TakeOldest(const std::function<void(const RowResult&)>& take);
    // No row that a worker has not begun is begun any more; those rows are
    // never taken back.
    void Close();

private:
    struct Slot;
    struct Worker;
    void Work(Worker& worker);
    // The key that orders the row's object, empty for a row that names none.
    std::string KeyOf(Worker& worker, Slot& slot);

    RunEvents& events_;
    const Kind kind_;
    std::vector<std::unique_ptr<Slot>> slots_;  // rows in flight: a ring by number
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::thread> threads_;

    mutable std::mutex mutex_;
    std::condition_variable work_;   // a row handed out, or closing
    std::condition_variable order_;  // a key known, a row done
    std::condition_variable done_;   // a row done
    bool closing_ = false;
    std::uint64_t submitted_ = 0;  // rows handed out
    std::uint64_t begun_ = 0;      // of them, rows a worker took
    std::uint64_t taken_ = 0;      // of them, rows given back to the caller
    std::uint64_t keysKnown_ = 0;  // every row before this one has its key
    // The rows begun and not done, by key.
    std::unordered_map<std::string, std::set<std::uint64_t>> unfinished_;
};
