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
// A restore with an undo list on a local disk, when the user did not say:
// the list takes one row at a time, each before its object's first change
// and none other until that change is known, and beyond two workers they
// only wait for each other there (a scrambled restore of 100,000 rows took
// 0.63-0.69 s with 2 or 3, 1.1 s with 4, 1.4-1.5 s with 8 or 15 and
// 0.87-0.92 s with one).
constexpr unsigned LocalUndoJobs = 2;

// The workers of a run on `path`: `asked` when not 0 (at most MaxJobs),
// else RoundTripJobs where each call on `path` is a round trip, else one
// per core of the machine, or one where the calls of threads do not overlap
// (FileSystem::CallsOverlap).
unsigned Choose(FileSystem& files, const AnsiString& path, unsigned asked);

}  // namespace workers
