#pragma once
// The restore run: reads a list and restores each row, telling the front
// end one log line per row. What the user sees at the end (a summary box,
// a closed window, an exit code) is the front end's to decide.

#include "engine/RunEvents.h"
#include "platform/files/FileSystem.h"
#include "settings/OptionSet.h"

struct RestoreOutcome {
    // False when the list file could not be read; nothing was done then,
    // and ErrorPlace / ErrorMessage say what failed.
    bool ListRead = false;
    AnsiString ErrorPlace;
    AnsiString ErrorMessage;
    int Rows = 0;
    int OkCount = 0;
    int NgCount = 0;
};

// Restores from `listFile` with `options`, which the run completes with the
// list kind and columns it detected (a rerun sees them). A list without any
// line throws the list index error, before any row event.
RestoreOutcome RunRestore(FileSystem& files, OptionSet& options, const AnsiString& listFile, RunEvents& events);
