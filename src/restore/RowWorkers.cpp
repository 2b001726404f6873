#include "RowWorkers.h"

#include <chrono>
#include <cstring>

namespace {
// How long the calling thread waits for a row before it lets the front end
// breathe (a window's message loop) and waits again.
constexpr std::chrono::milliseconds BreathEvery(15);
// Rows in flight for each worker: enough that a worker never waits for
// the calling thread to read the list, few enough to hold little memory.
constexpr std::size_t RowsPerWorker = 4;
}  // namespace

// One row in flight: written by the calling thread before it is handed
// out, then by its worker alone until it is done.
struct RowWorkers::Slot {
    std::vector<AnsiString> fields;
    std::size_t filled = 0;
    RowResult row;
    AnsiString path;  // row.Path points here once the row is done
    std::vector<std::uint32_t> cryptErrors;
    std::exception_ptr fault;
    UndoList::Identity identity;
    bool keyKnown = false;
    bool done = false;
};

// A worker's own services and restorer; the failed encryption calls of its
// row are kept with the row, to be told in list order.
struct RowWorkers::Worker : RunEvents {
    Worker(std::unique_ptr<FileSystem> own, const OptionSet& options, UndoList* undo)
        : files(std::move(own)), restorer(*files, *this, options, undo) {}
    void CryptFailed(std::uint32_t error) override { slot->cryptErrors.push_back(error); }

    std::unique_ptr<FileSystem> files;
    RowRestorer restorer;
    Slot* slot = nullptr;
    AnsiString path;
};

RowWorkers::RowWorkers(FileSystem& files, RunEvents& events, const OptionSet& options, UndoList* undo, Kind kind,
                       unsigned workers, std::size_t fieldCount)
    : events_(events), kind_(kind) {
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
    for (std::size_t i = 0; i < RowsPerWorker * workers_.size(); ++i) {
        slots_.push_back(std::make_unique<Slot>());
        slots_.back()->fields.resize(fieldCount);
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
    Slot& slot = *slots_[submitted_ % slots_.size()];
    slot.fields.swap(fields);
    std::swap(slot.filled, filled);
    slot.cryptErrors.clear();
    slot.fault = nullptr;
    slot.keyKnown = slot.done = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++submitted_;
    }
    work_.notify_one();
}

void RowWorkers::TakeOldest(const std::function<void(const RowResult&)>& take) {
    Slot& slot = *slots_[taken_ % slots_.size()];
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_.wait_for(lock, BreathEvery, [&] { return slot.done; })) {
            lock.unlock();
            events_.Breathe();
            lock.lock();
        }
    }
    if (slot.fault) std::rethrow_exception(slot.fault);
    for (const std::uint32_t error : slot.cryptErrors) events_.CryptFailed(error);
    take(slot.row);
    ++taken_;
}

std::string RowWorkers::KeyOf(Worker& worker, Slot& slot) {
    worker.restorer.Resolve(slot.fields, worker.path);
    if (worker.path.empty()) return {};
    ObjectIdentity& id = slot.identity.Id;
    slot.identity.Known = worker.files->Identify(worker.path, id);
    if (slot.identity.Known) {
        std::string key(1 + sizeof id.Volume + sizeof id.File, 'I');
        std::memcpy(&key[1], &id.Volume, sizeof id.Volume);
        std::memcpy(&key[1 + sizeof id.Volume], id.File, sizeof id.File);
        return key;
    }
    // Upper-cased, so that names that may reach one object on a volume that
    // ignores case are taken as one (on one that does not, two objects only
    // wait for each other).
    return 'P' + AnsiUpperCase(worker.files->FullPath(worker.path));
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
        Slot& slot = *slots_[number % slots_.size()];
        worker.slot = &slot;
        std::string key;
        try {
            if (kind_ == Kind::Restore) key = KeyOf(worker, slot);
        } catch (...) {
            slot.fault = std::current_exception();
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            slot.keyKnown = true;
            if (!key.empty()) unfinished_[key].insert(number);
            while (keysKnown_ < submitted_ && slots_[keysKnown_ % slots_.size()]->keyKnown) ++keysKnown_;
            order_.notify_all();
            if (!key.empty() && !slot.fault)
                order_.wait(lock, [&] { return keysKnown_ > number && *unfinished_.at(key).begin() == number; });
        }
        if (!slot.fault) {
            try {
                if (kind_ == Kind::Restore) worker.restorer.Restore(slot.fields, slot.row, key.empty() ? nullptr : &slot.identity);
                else worker.restorer.Verify(slot.fields, slot.row);
                slot.path.assign(slot.row.Path);
                slot.row.Path = slot.path;
            } catch (...) {
                slot.fault = std::current_exception();
            }
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!key.empty()) {
                const auto waiting = unfinished_.find(key);
                waiting->second.erase(number);
                if (waiting->second.empty()) unfinished_.erase(waiting);
            }
            slot.done = true;
        }
        order_.notify_all();
        done_.notify_one();
    }
}
