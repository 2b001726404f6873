#include "Workers.h"

#include <algorithm>
#include <thread>

namespace workers {

unsigned Choose(FileSystem& files, const AnsiString& path, unsigned asked) {
    if (asked != 0) return std::min(asked, MaxJobs);
    if (files.RoundTrips(path)) return RoundTripJobs;
    if (!files.CallsOverlap(path)) return 1;
    // 0 when the machine cannot tell: one worker, the sequential run.
    return std::clamp(std::thread::hardware_concurrency(), 1u, MaxJobs);
}

}  // namespace workers
