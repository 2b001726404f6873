#include "RowWorkers.h"

#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

namespace {
// How long the calling thread waits for a batch before it lets the front
// end breathe (a window's message loop) and waits again.
constexpr std::chrono::milliseconds BreathEvery(15);
// Batches in flight for each worker: enough that a worker never waits for
// the calling thread to read the list, few enough to hold little memory.
constexpr std::size_t BatchesPerWorker = 2;
}  // namespace

// One row of a batch.
struct RowWorkers::Row {
    std::vector<AnsiString> fields;
    std::size_t filled = 0;
    RowResult result;
    AnsiString path;  // result.Path points here once the row is done
    std::vector<std::uint32_t> cryptErrors;
    std::uint64_t key = 0;
    bool keyed = false;  // the row names an object, whose key is `key`
    bool waits = false;  // an earlier batch's row had the same key when the keys were known
    UndoList::Identity identity;
};

// Consecutive rows: written by the calling thread until they are handed
// out, then by their worker alone until the batch is done.
struct RowWorkers::Batch {
    std::vector<Row> rows;
    std::size_t count = 0;  // rows handed out
    std::size_t done = 0;   // rows done, in order; a fault stops at the row after them
    std::exception_ptr fault;
    bool keysKnown = false;
    bool finished = false;
};

// A worker's own services and restorer; the failed encryption calls of its
// row are kept with the row, to be told in list order.
struct RowWorkers::Worker : RunEvents {
    Worker(std::unique_ptr<FileSystem> own, const OptionSet& options, UndoList* undo)
        : files(std::move(own)), restorer(*files, *this, options, undo) {}
    void CryptFailed(std::uint32_t error) override { row->cryptErrors.push_back(error); }

    std::unique_ptr<FileSystem> files;
    RowRestorer restorer;
    Row* row = nullptr;
    AnsiString path;
};

RowWorkers::RowWorkers(FileSystem& files, RunEvents& events, const OptionSet& options, UndoList* undo, Kind kind,
                       unsigned workers, std::size_t fieldCount, std::size_t batchRows)
    : events_(events), kind_(kind), batchRows_(batchRows < 1 ? 1 : batchRows) {
    for (unsigned i = 0; i < workers; ++i) {
        std::unique_ptr<FileSystem> own = files.NewWorker();
        if (!own) break;
        workers_.push_back(std::make_unique<Worker>(std::move(own), options, undo));
    }
    // One worker beside a waiting caller is the sequential run made slower.
    if (workers_.size() < 2) {
        workers_.clear();
        return;
    }
    for (std::size_t i = 0; i < BatchesPerWorker * workers_.size(); ++i) {
        batches_.push_back(std::make_unique<Batch>());
        batches_.back()->rows.resize(batchRows_);
        for (Row& row : batches_.back()->rows) row.fields.resize(fieldCount);
    }
    try {
        for (const auto& worker : workers_) threads_.emplace_back([this, w = worker.get()] { Work(*w); });
    } catch (...) {
        Close();
        for (std::thread& t : threads_) t.join();
        throw;
    }
}

RowWorkers::~RowWorkers() {
    Close();
    for (std::thread& t : threads_) t.join();
}

void RowWorkers::Close() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    work_.notify_all();
}

bool RowWorkers::Pending() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return taken_ < (closing_ ? begun_ : submitted_);
}

void RowWorkers::Submit(std::vector<AnsiString>& fields, std::size_t& filled) {
    Batch& batch = *batches_[submitted_ % batches_.size()];
    Row& row = batch.rows[filling_++];
    row.fields.swap(fields);
    std::swap(row.filled, filled);
    if (filling_ == batchRows_) Flush();
}

void RowWorkers::Flush() {
    if (filling_ == 0) return;
    Batch& batch = *batches_[submitted_ % batches_.size()];
    batch.count = std::exchange(filling_, 0);
    batch.done = 0;
    batch.fault = nullptr;
    batch.keysKnown = batch.finished = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++submitted_;
    }
    work_.notify_one();
}

void RowWorkers::TakeOldest(const std::function<void(const RowResult&)>& take) {
    Batch& batch = *batches_[taken_ % batches_.size()];
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_.wait_for(lock, BreathEvery, [&] { return batch.finished; })) {
            lock.unlock();
            events_.Breathe();
            lock.lock();
        }
    }
    for (std::size_t i = 0; i < batch.done; ++i) {
        for (const std::uint32_t error : batch.rows[i].cryptErrors) events_.CryptFailed(error);
        take(batch.rows[i].result);
    }
    if (batch.fault) std::rethrow_exception(batch.fault);
    ++taken_;
}

bool RowWorkers::KeyOf(Worker& worker, Row& row) {
    worker.restorer.Resolve(row.fields, worker.path);
    if (worker.path.empty()) return false;
    ObjectIdentity& id = row.identity.Id;
    row.identity.Known = worker.files->Identify(worker.path, id);
    if (row.identity.Known) {
        char bytes[1 + sizeof id.Volume + sizeof id.File] = {'I'};
        std::memcpy(&bytes[1], &id.Volume, sizeof id.Volume);
        std::memcpy(&bytes[1 + sizeof id.Volume], id.File, sizeof id.File);
        row.key = std::hash<std::string_view>()(std::string_view(bytes, sizeof bytes));
        return true;
    }
    // Upper-cased, so that names that may reach one object on a volume that
    // ignores case are taken as one (on one that does not, two objects only
    // wait for each other).
    row.key = std::hash<std::string>()('P' + AnsiUpperCase(worker.files->FullPath(worker.path)));
    return true;
}

bool RowWorkers::EarlierUnfinished(std::uint64_t key, std::uint64_t first) const {
    const auto rows = unfinished_.equal_range(key);
    for (auto it = rows.first; it != rows.second; ++it)
        if (it->second < first) return true;
    return false;
}

void RowWorkers::Work(Worker& worker) {
    for (;;) {
        std::uint64_t number = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            work_.wait(lock, [this] { return closing_ || begun_ < submitted_; });
            if (closing_) return;
            number = begun_++;
        }
        RunBatch(worker, *batches_[number % batches_.size()], number);
    }
}

void RowWorkers::RunBatch(Worker& worker, Batch& batch, std::uint64_t number) {
    const std::uint64_t first = number * batchRows_;  // the number of its first row
    std::size_t keyed = 0;  // rows whose keys are in unfinished_
    try {
        if (kind_ == Kind::Restore)
            for (; keyed < batch.count; ++keyed) batch.rows[keyed].keyed = KeyOf(worker, batch.rows[keyed]);
    } catch (...) {
        batch.fault = std::current_exception();
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (std::size_t i = 0; i < keyed; ++i)
            if (batch.rows[i].keyed) unfinished_.emplace(batch.rows[i].key, first + i);
        batch.keysKnown = true;
        while (keysKnown_ < submitted_ && batches_[keysKnown_ % batches_.size()]->keysKnown) ++keysKnown_;
        if (orderWaiters_) order_.notify_all();
        if (keyed != 0 && !batch.fault) {
            // Once every earlier batch's keys are known, a row that finds no
            // earlier batch's row of its object never will.
            ++orderWaiters_;
            order_.wait(lock, [&] { return keysKnown_ >= number; });
            --orderWaiters_;
            for (std::size_t i = 0; i < keyed; ++i) {
                Row& row = batch.rows[i];
                row.waits = row.keyed && EarlierUnfinished(row.key, first);
            }
        }
    }
    if (!batch.fault) {
        try {
            // A stop lets a batch begun go to its end: batches are begun in
            // list order, so the rows done are the list's first ones.
            for (; batch.done < batch.count; ++batch.done) {
                Row& row = batch.rows[batch.done];
                if (row.waits) {
                    std::unique_lock<std::mutex> lock(mutex_);
                    ++orderWaiters_;
                    order_.wait(lock, [&] { return !EarlierUnfinished(row.key, first); });
                    --orderWaiters_;
                }
                worker.row = &row;
                row.cryptErrors.clear();
                if (kind_ == Kind::Restore)
                    worker.restorer.Restore(row.fields, row.result, row.keyed ? &row.identity : nullptr);
                else
                    worker.restorer.Verify(row.fields, row.result);
                row.path.assign(row.result.Path);
                row.result.Path = row.path;
            }
        } catch (...) {
            batch.fault = std::current_exception();
        }
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = 0; i < keyed; ++i) {
            if (!batch.rows[i].keyed) continue;
            const auto rows = unfinished_.equal_range(batch.rows[i].key);
            for (auto it = rows.first; it != rows.second; ++it)
                if (it->second == first + i) {
                    unfinished_.erase(it);
                    break;
                }
        }
        batch.finished = true;
        if (orderWaiters_) order_.notify_all();
    }
    done_.notify_one();
}
