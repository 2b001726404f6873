#pragma once
// Workers that read a walk's folders ahead of it: each reads whole folders
// (FindFirst, then Next to the end) through file services of its own
// (FileSystem::NewWorker) into memory, while the walk's own thread makes the
// rows from those listings in the order a walk without workers makes them.
//
// Order: a folder found in a listing is queued at its place in the walk's
// depth-first order (the positions of its entry and of its ancestors'
// entries, compared in turn), and workers take the nearest first, so the
// folder the walk needs next is always the first of the queue.
//
// Memory: listings read and not yet taken hold at most about BudgetBytes;
// past it workers wait, except for the folder the walk is waiting for, so
// it never waits for ever. Each worker may finish one folder beyond it.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "WalkChoice.h"
#include "engine/RunEvents.h"
#include "platform/files/FileSystem.h"
#include "platform/text/AnsiText.h"

namespace filelist {

class FolderReadAhead {
public:
    struct Job;

    // A folder of a listing that the walk goes into (Descends, not left out
    // by the choice): the volume a worker found for it with -x (0 without),
    // and its own listing, queued when it is on the walk's volume.
    struct Subfolder {
        std::size_t Entry = 0;  // its index in Entries
        std::uint64_t Volume = 0;
        bool VolumeFailed = false;  // VolumeOf threw: Failure is its exception
        std::shared_ptr<Job> Listing;
    };

    // One folder as a worker read it; no entries when it could not be read.
    struct Listing {
        std::vector<DirEntry> Entries;
        std::vector<Subfolder> Subfolders;  // in the order of their entries
        // What a call threw. It comes after the last entry, or with the last
        // Subfolder's volume when VolumeFailed: where the walk without
        // workers would have met it.
        std::exception_ptr Failure;
    };

    // Starts up to `workers` workers on `files`' NewWorker services (none
    // when the services serve one thread), the first reading `rootPath`.
    // `rootVolume` is the walk's volume with -x, 0 without.
    FolderReadAhead(FileSystem& files, unsigned workers, const AnsiString& rootPath, const WalkChoice& choice,
                    std::size_t rootPathLength, std::uint64_t rootVolume, std::size_t budgetBytes);
    // Stops the workers and waits for them: no thread outlives the walk.
    ~FolderReadAhead();
    FolderReadAhead(const FolderReadAhead&) = delete;
    FolderReadAhead& operator=(const FolderReadAhead&) = delete;

    // Whether any worker runs; without one the walk reads its folders itself.
    bool Working() const { return !threads_.empty(); }

    // The root folder's listing job.
    std::shared_ptr<Job> Root() const { return root_; }

    // The listing of `job`, once a worker has read it. Meanwhile `events`
    // breathes every few milliseconds, so that a window stays alive. The
    // listing is the caller's from then on and counts no longer.
    Listing Take(const std::shared_ptr<Job>& job, RunEvents& events);

    // Whether the walk goes into `entry` of `folder`, volumes aside: the
    // rule the walk applies itself, so that workers read exactly the
    // folders it will enter.
    static bool Enters(const DirEntry& entry, const AnsiString& folder, const WalkChoice& choice,
                       std::size_t rootPathLength);

    // The most bytes that listings read and not taken held at once.
    std::size_t PeakHeldBytes() const;

private:
    struct Nearer {
        bool operator()(const std::shared_ptr<Job>& a, const std::shared_ptr<Job>& b) const;
    };

    void Work(FileSystem& files);
    // Reads `job`'s folder; throws nothing (what a call throws is kept in
    // the listing). Returns the bytes it holds.
    std::size_t Read(FileSystem& files, Job& job);

    const WalkChoice& choice_;
    const std::size_t rootPathLength_;
    const std::uint64_t rootVolume_;
    const std::size_t budget_;

    mutable std::mutex mutex_;
    std::condition_variable queued_;  // a job queued, room freed, a stop
    std::condition_variable read_;    // a listing read
    std::priority_queue<std::shared_ptr<Job>, std::vector<std::shared_ptr<Job>>, Nearer> queue_;
    std::shared_ptr<Job> wanted_;  // what the walk waits for
    std::size_t held_ = 0;
    std::size_t peak_ = 0;
    std::atomic<bool> stop_{false};
    std::exception_ptr broken_;  // what escaped a worker outside any listing

    std::shared_ptr<Job> root_;
    std::vector<std::unique_ptr<FileSystem>> services_;
    std::vector<std::thread> threads_;
};

}  // namespace filelist
