#pragma once
// The restore run: reads a list and restores each row, telling the front
// end one log line per row. What the user sees at the end (a summary box,
// a closed window, an exit code) is the front end's to decide.

#include "engine/RunEvents.h"
#include "platform/files/FileSystem.h"
#include "settings/OptionSet.h"

// The outcome of a restore or a verify run. In a verify run OK counts the
// rows that match, NG those that differ or whose object is not found.
struct RestoreOutcome {
    // False when the list file could not be read; nothing was done then,
    // and ErrorPlace / ErrorMessage say what failed.
    bool ListRead = false;
    AnsiString ErrorPlace;
    AnsiString ErrorMessage;
    int Rows = 0;
    int OkCount = 0;
    int NgCount = 0;
    int NotFoundCount = 0;  // of the NG rows, those whose object could not be read
    // The undo list's full path and the objects written into it (a restore
    // asked for one).
    AnsiString UndoFile;
    std::size_t UndoRows = 0;
    // The front end asked the run to stop (RunEvents::StopRequested): the
    // rows after the last one counted were not read, and the undo list
    // holds every object changed so far.
    bool Stopped = false;
};

// Restores from `listFile` with `options`, which the run completes with the
// list kind and columns it detected (a rerun sees them). A list without any
// line throws the list index error, before any row event.
//
// With an `undoFile` (or options.UndoAsked), every object the run changes
// is written into that list (UndoList.h) with its attributes before the
// change. The list is made before anything changes, under a name that must
// not exist (EFCreateError, saying why, when it cannot be made there), and
// holds each row before its object changes, also when the run stops on an
// error.
RestoreOutcome RunRestore(FileSystem& files, OptionSet& options, const AnsiString& listFile, RunEvents& events,
                          const AnsiString& undoFile = AnsiString());

// The same reading of the list and of every object as a restore, compared
// with what each object has now. Nothing is written.
RestoreOutcome RunVerify(FileSystem& files, OptionSet& options, const AnsiString& listFile, RunEvents& events);
