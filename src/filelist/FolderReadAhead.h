#pragma once
// Workers that read a walk's folders ahead of it: each reads folders
// (FindFirst, then Next to the end) through file services of its own
// (FileSystem::NewWorker), handing the entries over in batches as it goes,
// while the walk's own thread makes the rows from them in the order a walk
// without workers makes them.
//
// Order: a folder found in a listing is queued at its place in the walk's
// depth-first order (the positions of its entry and of its ancestors'
// entries, compared in turn), and workers take the nearest first, so the
// folder the walk needs next is always the first of the queue.
//
// Where each call waits for a server (FileSystem::RoundTrips), the walk's
// own thread reads the root folder itself, through its services that have
// logged in already, while the workers log in for the folders it finds:
// a worker's login would otherwise stand between the walk and its first
// folder.
//
// Memory: entries read and not yet taken by the walk hold about BudgetBytes.
// Past it a worker starts no folder and reads no further in its folder,
// except for the folder the walk is waiting for; and when the walk waits for
// a folder that no worker is free to start, the workers held go on, so it
// never waits for ever.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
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
    struct Job;  // one folder to read, and what has been read of it

    // One entry as a worker read it, with what the worker found out about
    // the folder it leads to when the walk will go into it (Enters): its
    // volume with -x (0 without), and, when it is on the walk's volume, its
    // own listing, queued.
    struct Item {
        DirEntry Entry;
        std::size_t Bytes = 0;  // about what it holds
        bool Enters = false;
        std::uint64_t Volume = 0;
        std::exception_ptr VolumeFailure;  // what VolumeOf threw
        std::shared_ptr<Job> Listing;
    };
    // Items handed over at once.
    struct Batch {
        std::vector<Item> Items;
        std::size_t Bytes = 0;
    };

    // Starts up to `workers` workers on `files`' NewWorker services (none
    // when the services serve one thread), the first reading `rootPath`
    // unless the walk's thread reads it through `files`.
    // `rootVolume` is the walk's volume with -x, 0 without.
    FolderReadAhead(FileSystem& files, unsigned workers, const AnsiString& rootPath, const WalkChoice& choice,
                    std::size_t rootPathLength, std::uint64_t rootVolume, std::size_t budgetBytes);
    // Stops the workers and waits for them: no thread outlives the walk.
    ~FolderReadAhead();
    FolderReadAhead(const FolderReadAhead&) = delete;
    FolderReadAhead& operator=(const FolderReadAhead&) = delete;

    // Whether any worker runs; without one the walk reads its folders itself.
    bool Working() const { return !threads_.empty(); }

    // The root folder's listing.
    std::shared_ptr<Job> Root() const { return root_; }

    // Moves the next batches of `job`'s entries into `into`, once a worker
    // has read them; meanwhile `events` breathes every few milliseconds, so that a
    // window stays alive. False at the end of the folder (at once for one
    // that could not be read); what a call of the search threw is thrown
    // there, where the walk without workers would have met it.
    bool Take(const std::shared_ptr<Job>& job, std::deque<Batch>& into, RunEvents& events);

    // Why `job`'s folder could not be read, once Take has said so: the
    // system's error code that the worker's services gave, or 0.
    int FailureCode(const std::shared_ptr<Job>& job) const;

    // Whether the walk goes into `entry` of `folder`, volumes aside: the
    // rule the walk applies itself, so that workers read exactly the
    // folders it will enter.
    static bool Enters(const DirEntry& entry, const AnsiString& folder, const WalkChoice& choice,
                       std::size_t rootPathLength);

    // The most bytes that entries read and not taken held at once.
    std::size_t PeakHeldBytes() const;

private:
    struct Nearer {
        bool operator()(const std::shared_ptr<Job>& a, const std::shared_ptr<Job>& b) const;
    };

    void Work(FileSystem& files);
    // Reads `job`'s folder, handing its entries over in batches; throws
    // nothing of the file services' (what they throw ends the listing).
    void Read(FileSystem& files, const std::shared_ptr<Job>& job);
    // Hands `batch` over (the end of the listing when `last`); then, past
    // the budget, waits until the walk wants more. False when stopped.
    bool Publish(const std::shared_ptr<Job>& job, Batch& batch, bool last, std::exception_ptr failure);
    // The item of `entry`, the `index`th of `job`'s folder, read through `files`.
    void Fill(FileSystem& files, const Job& job, const DirEntry& entry, std::uint32_t index, Item& item);
    // Take for the root, read on the walk's thread.
    bool TakeRoot(std::deque<Batch>& into);

    const WalkChoice& choice_;
    const std::size_t rootPathLength_;
    const std::uint64_t rootVolume_;
    const std::size_t budget_;

    mutable std::mutex mutex_;
    std::condition_variable queued_;  // a folder queued, room freed, the walk waits, a stop
    std::condition_variable read_;    // entries handed over
    std::priority_queue<std::shared_ptr<Job>, std::vector<std::shared_ptr<Job>>, Nearer> queue_;
    std::shared_ptr<Job> wanted_;  // what the walk waits for
    unsigned idle_ = 0;            // workers waiting for a folder to start
    unsigned preparing_ = 0;       // workers in FileSystem::Prepare
    std::size_t held_ = 0;
    std::size_t peak_ = 0;
    std::atomic<bool> stop_{false};
    std::exception_ptr broken_;  // what escaped a worker outside any listing

    std::shared_ptr<Job> root_;
    // The root's search on the walk's thread, when that thread reads it.
    FileSystem& files_;
    bool ownRoot_ = false;
    std::unique_ptr<DirSearch> rootSearch_;
    DirEntry rootEntry_;
    std::uint32_t rootIndex_ = 0;
    std::vector<std::unique_ptr<FileSystem>> services_;
    std::vector<std::thread> threads_;
};

}  // namespace filelist
