#include "FolderReadAhead.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "FolderWalk.h"

namespace filelist {

struct FolderReadAhead::Job {
    // The index of its entry in each listing from the root's down: the walk
    // meets folders in the order of these, compared element by element.
    std::vector<std::uint32_t> Place;
    AnsiString Folder;  // ends with a backslash
    bool Started = false;
    bool Complete = false;       // every entry is in Items or taken
    std::exception_ptr Failure;  // what the search threw, after the last entry
    int FailureCode = 0;         // why FindFirst found nothing (LastFailureCode)
    std::deque<Batch> Batches;   // read and not yet taken
};

namespace {
// Entries a worker hands over at once, and the walk takes at once: small
// enough that little is held beyond the budget, large enough that the lock
// is seldom taken.
constexpr std::size_t BatchEntries = 256;
constexpr std::size_t TakeEntries = 1024;

// How long the walk waits for a listing before it lets its window breathe.
constexpr std::chrono::milliseconds BreatheEvery(15);

// About what an item holds in memory.
std::size_t Weight(const DirEntry& entry) {
    return sizeof(FolderReadAhead::Item) + entry.Name.size() + entry.NativeName.size() +
           entry.AttributesUnreadable.size();
}
}  // namespace

bool FolderReadAhead::Nearer::operator()(const std::shared_ptr<Job>& a, const std::shared_ptr<Job>& b) const {
    return a->Place > b->Place;  // the queue's top is the first in the walk's order
}

bool FolderReadAhead::Enters(const DirEntry& entry, const AnsiString& folder, const WalkChoice& choice,
                             std::size_t rootPathLength) {
    if (entry.Unrepresentable || entry.Name == "." || entry.Name == "..") return false;
    return !ExcludedEntry(choice, folder, entry, rootPathLength) && Descends(entry);
}

FolderReadAhead::FolderReadAhead(FileSystem& files, unsigned workers, const AnsiString& rootPath,
                                 const WalkChoice& choice, std::size_t rootPathLength, std::uint64_t rootVolume,
                                 std::size_t budgetBytes)
    : choice_(choice), rootPathLength_(rootPathLength), rootVolume_(rootVolume), budget_(budgetBytes), files_(files) {
    // Made here, on the walk's thread: the services are not asked from two
    // threads at once.
    for (unsigned i = 0; i < workers; ++i) {
        std::unique_ptr<FileSystem> worker = files.NewWorker();
        if (!worker) break;
        services_.push_back(std::move(worker));
    }
    root_ = std::make_shared<Job>();
    root_->Folder = rootPath;
    ownRoot_ = files.RoundTrips(rootPath);
    if (ownRoot_) root_->Started = true;
    else queue_.push(root_);
    for (auto& services : services_) {
        try {
            threads_.emplace_back([this, &services] { Work(*services); });
        } catch (const std::system_error&) {
            break;  // no more threads: those that run will do
        }
    }
}

FolderReadAhead::~FolderReadAhead() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : threads_) t.join();
}

int FolderReadAhead::FailureCode(const std::shared_ptr<Job>& job) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return job->FailureCode;
}

std::size_t FolderReadAhead::PeakHeldBytes() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return peak_;
}

bool FolderReadAhead::Take(const std::shared_ptr<Job>& job, std::deque<Batch>& into, RunEvents& events) {
    if (ownRoot_ && job == root_) return TakeRoot(into);
    std::unique_lock<std::mutex> lock(mutex_);
    const auto here = [&] { return !job->Batches.empty() || job->Complete || broken_; };
    if (!here()) {
        wanted_ = job;
        queued_.notify_all();  // read it even past the budget
        while (!read_.wait_for(lock, BreatheEvery, here)) {
            lock.unlock();
            events.Breathe();
            lock.lock();
            queued_.notify_all();  // the workers may all be held by now
        }
        wanted_.reset();
    }
    if (broken_) std::rethrow_exception(broken_);
    if (job->Batches.empty()) {
        if (job->Failure) std::rethrow_exception(job->Failure);
        return false;
    }
    const bool full = held_ >= budget_;
    for (std::size_t n = 0; n < TakeEntries && !job->Batches.empty();) {
        n += job->Batches.front().Items.size();
        held_ -= job->Batches.front().Bytes;
        into.push_back(std::move(job->Batches.front()));
        job->Batches.pop_front();
    }
    const bool room = full && held_ < budget_;
    lock.unlock();
    if (room) queued_.notify_all();
    return true;
}

void FolderReadAhead::Work(FileSystem& files) {
    try {
        std::unique_lock<std::mutex> lock(mutex_);
        // Services that log in to a server do so before their first folder
        // (FileSystem::Prepare), and logins are made one at a time: so one
        // waiting for its turn holds no folder, least of all the walk's next,
        // and one more logs in only while more folders wait than workers
        // are logging in (a walk of one folder makes one login).
        bool prepared = false;
        for (;;) {
            ++idle_;
            queued_.wait(lock, [&] {
                return stop_ || (!queue_.empty() && (held_ < budget_ || queue_.top() == wanted_) &&
                                 (prepared || queue_.size() > preparing_));
            });
            --idle_;
            if (stop_) return;
            if (!prepared) {
                prepared = true;
                ++preparing_;
                lock.unlock();
                files.Prepare(root_->Folder, stop_);
                lock.lock();
                --preparing_;
                queued_.notify_all();  // another may log in now
                continue;
            }
            const std::shared_ptr<Job> job = queue_.top();
            queue_.pop();
            job->Started = true;
            lock.unlock();
            Read(files, job);
            lock.lock();
        }
    } catch (...) {
        // Nothing escapes a thread: the walk rethrows it where it waits.
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!broken_) broken_ = std::current_exception();
            stop_ = true;
        }
        read_.notify_all();
        queued_.notify_all();
    }
}

bool FolderReadAhead::TakeRoot(std::deque<Batch>& into) {
    if (!root_->Complete && !rootSearch_) {
        files_.ClearFailure();
        rootSearch_ = files_.FindFirst(root_->Folder + '*', rootEntry_);
        if (!rootSearch_) {
            root_->Complete = true;
            const std::lock_guard<std::mutex> lock(mutex_);
            root_->FailureCode = files_.LastFailureCode();
        }
    }
    if (root_->Failure) std::rethrow_exception(std::exchange(root_->Failure, nullptr));
    if (root_->Complete) return false;
    Batch batch;
    bool more = true;
    try {
        while (more && batch.Items.size() < BatchEntries) {
            Item& item = batch.Items.emplace_back();
            Fill(files_, *root_, rootEntry_, rootIndex_++, item);
            batch.Bytes += item.Bytes;
            // The walk throws at a failed volume: nothing after it is read.
            more = !item.VolumeFailure && rootSearch_->Next(rootEntry_);
        }
    } catch (...) {
        // Thrown once the entries before it are met, as a worker's would be.
        root_->Failure = std::current_exception();
        more = false;
    }
    if (!more) {
        rootSearch_.reset();
        root_->Complete = true;
    }
    bool queued = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const Item& item : batch.Items) {
            if (item.Listing) {
                queue_.push(item.Listing);
                queued = true;
            }
        }
    }
    if (queued) queued_.notify_all();
    if (batch.Items.empty()) {
        if (root_->Failure) std::rethrow_exception(std::exchange(root_->Failure, nullptr));
        return false;
    }
    into.push_back(std::move(batch));
    return true;
}

void FolderReadAhead::Fill(FileSystem& files, const Job& job, const DirEntry& entry, std::uint32_t index, Item& item) {
    item.Entry = entry;
    item.Bytes = Weight(entry);
    if (!Enters(entry, job.Folder, choice_, rootPathLength_)) return;
    item.Enters = true;
    const AnsiString folder = job.Folder + entry.Name;
    if (rootVolume_ != 0) {
        try {
            item.Volume = files.VolumeOf(folder);
        } catch (...) {
            item.VolumeFailure = std::current_exception();
        }
    }
    if (!item.VolumeFailure && (rootVolume_ == 0 || item.Volume == rootVolume_)) {
        item.Listing = std::make_shared<Job>();
        item.Listing->Place = job.Place;
        item.Listing->Place.push_back(index);
        item.Listing->Folder = folder + '\\';
        item.Bytes += sizeof(Job) + folder.size() + item.Listing->Place.size() * sizeof(std::uint32_t);
    }
}

void FolderReadAhead::Read(FileSystem& files, const std::shared_ptr<Job>& job) {
    Batch batch;
    batch.Items.reserve(BatchEntries);
    std::exception_ptr failure;
    try {
        DirEntry entry;
        files.ClearFailure();
        const std::unique_ptr<DirSearch> search = files.FindFirst(job->Folder + '*', entry);
        if (!search) {
            const int code = files.LastFailureCode();
            const std::lock_guard<std::mutex> lock(mutex_);
            job->FailureCode = code;
        }
        std::uint32_t index = 0;
        if (search) do {
            if (stop_) return;  // the walk has ended: nobody takes it
            Item& item = batch.Items.emplace_back();
            Fill(files, *job, entry, index, item);
            ++index;
            batch.Bytes += item.Bytes;
            if (item.VolumeFailure) break;  // the walk throws there: nothing after it is read
            if (batch.Items.size() >= BatchEntries && !Publish(job, batch, false, nullptr)) return;
        } while (search->Next(entry));
    } catch (...) {
        failure = std::current_exception();
    }
    Publish(job, batch, true, failure);
}

bool FolderReadAhead::Publish(const std::shared_ptr<Job>& job, Batch& batch, bool last, std::exception_ptr failure) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_) return false;
    bool queued = false;
    for (const Item& item : batch.Items) {
        if (item.Listing) {
            queue_.push(item.Listing);
            queued = true;
        }
    }
    if (!batch.Items.empty()) {
        held_ += batch.Bytes;
        job->Batches.push_back(std::move(batch));
        batch = Batch();
        if (!last) batch.Items.reserve(BatchEntries);
    }
    peak_ = std::max(peak_, held_);
    if (last) {
        job->Complete = true;
        job->Failure = failure;
    }
    // Only who may go on is woken.
    if (wanted_ == job) read_.notify_all();
    if (queued && idle_ != 0) queued_.notify_all();
    if (last) return true;
    // Held past the budget until the walk takes entries or waits for these;
    // or waits for a folder that no worker is free to start, which one of
    // the workers held then starts once its own folder is read.
    queued_.wait(lock, [&] {
        return stop_ || held_ < budget_ || wanted_ == job || (wanted_ && !wanted_->Started && idle_ == 0);
    });
    return !stop_;
}

}  // namespace filelist
