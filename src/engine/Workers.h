#pragma once
// How many workers a run uses. A worker is a thread with file services of
// its own (FileSystem::NewWorker); the run's result never depends on how
// many there are.

#include "platform/files/FileSystem.h"

namespace workers {

// What a user may ask for: one is the sequential run; more than this only
// adds threads that wait.
constexpr unsigned MaxJobs = 256;
// Where each call is a round trip: enough requests in flight to hide the
// wait, few enough that a server is not swamped by one client.
constexpr unsigned RoundTripJobs = 16;

// The workers of a run on `path`: `asked` when not 0 (at most MaxJobs),
// else RoundTripJobs where each call on `path` is a round trip, else one
// per core of the machine, or one where the calls of threads do not overlap
// (FileSystem::CallsOverlap).
unsigned Choose(FileSystem& files, const AnsiString& path, unsigned asked);

}  // namespace workers
