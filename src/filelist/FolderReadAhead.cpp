#include "FolderReadAhead.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "FolderWalk.h"

namespace filelist {

struct FolderReadAhead::Job {
    // The index of its entry in each listing from the root's down: the walk
    // meets folders in the order of these, compared element by element.
    std::vector<std::uint32_t> Place;
    AnsiString Folder;  // ends with a backslash
    bool Done = false;
    std::size_t Bytes = 0;  // what Result holds, about
    Listing Result;
};

namespace {
// About what a listing's entry holds in memory.
std::size_t Weight(const DirEntry& entry) {
    return sizeof(DirEntry) + entry.Name.size() + entry.NativeName.size() + entry.AttributesUnreadable.size();
}

// How long the walk waits for a listing before it lets its window breathe.
constexpr std::chrono::milliseconds BreatheEvery(15);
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
    : choice_(choice), rootPathLength_(rootPathLength), rootVolume_(rootVolume), budget_(budgetBytes) {
    // Made here, on the walk's thread: the services are not asked from two
    // threads at once.
    for (unsigned i = 0; i < workers; ++i) {
        std::unique_ptr<FileSystem> worker = files.NewWorker();
        if (!worker) break;
        services_.push_back(std::move(worker));
    }
    root_ = std::make_shared<Job>();
    root_->Folder = rootPath;
    queue_.push(root_);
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

std::size_t FolderReadAhead::PeakHeldBytes() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return peak_;
}

FolderReadAhead::Listing FolderReadAhead::Take(const std::shared_ptr<Job>& job, RunEvents& events) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!job->Done && !broken_) {
        wanted_ = job;
        queued_.notify_all();  // read it even past the budget
        while (!read_.wait_for(lock, BreatheEvery, [&] { return job->Done || broken_; })) {
            lock.unlock();
            events.Breathe();
            lock.lock();
        }
        wanted_.reset();
    }
    if (broken_) std::rethrow_exception(broken_);
    held_ -= job->Bytes;
    Listing listing = std::move(job->Result);
    lock.unlock();
    queued_.notify_all();  // room for more
    return listing;
}

void FolderReadAhead::Work(FileSystem& files) {
    try {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            queued_.wait(lock, [&] {
                return stop_ || (!queue_.empty() && (held_ < budget_ || queue_.top() == wanted_));
            });
            if (stop_) return;
            const std::shared_ptr<Job> job = queue_.top();
            queue_.pop();
            lock.unlock();
            const std::size_t bytes = Read(files, *job);
            lock.lock();
            if (stop_) return;
            for (const Subfolder& sub : job->Result.Subfolders)
                if (sub.Listing) queue_.push(sub.Listing);
            job->Bytes = bytes;
            held_ += bytes;
            peak_ = std::max(peak_, held_);
            job->Done = true;
            read_.notify_all();
            queued_.notify_all();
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

std::size_t FolderReadAhead::Read(FileSystem& files, Job& job) {
    Listing& out = job.Result;
    std::size_t bytes = sizeof(Job) + job.Folder.size() + job.Place.size() * sizeof(std::uint32_t);
    try {
        DirEntry entry;
        const std::unique_ptr<DirSearch> search = files.FindFirst(job.Folder + '*', entry);
        if (!search) return bytes;
        do {
            if (stop_) return bytes;  // the walk has ended: nobody takes it
            out.Entries.push_back(entry);
            bytes += Weight(entry);
            if (!Enters(entry, job.Folder, choice_, rootPathLength_)) continue;
            Subfolder sub;
            sub.Entry = out.Entries.size() - 1;
            const AnsiString folder = job.Folder + entry.Name;
            if (rootVolume_ != 0) {
                try {
                    sub.Volume = files.VolumeOf(folder);
                } catch (...) {
                    sub.VolumeFailed = true;
                    out.Subfolders.push_back(sub);
                    throw;
                }
            }
            if (rootVolume_ == 0 || sub.Volume == rootVolume_) {
                sub.Listing = std::make_shared<Job>();
                sub.Listing->Place = job.Place;
                sub.Listing->Place.push_back(static_cast<std::uint32_t>(sub.Entry));
                sub.Listing->Folder = folder + '\\';
            }
            out.Subfolders.push_back(std::move(sub));
            bytes += sizeof(Subfolder);
        } while (search->Next(entry));
    } catch (...) {
        out.Failure = std::current_exception();
    }
    return bytes;
}

}  // namespace filelist
