#pragma once
// Whether a restore or a verify of a list can mean anything, found out
// before the run changes or reports anything. A front end that refuses such
// a run asks this first; the window runs as its user started it.
//
// It costs a few lookups, not a pass over the tree: the rows are read until
// one names an object that exists (and, with a conversion, one path holds
// its OLD). Only a run that is refused reads its list through.

#include "platform/files/FileSystem.h"
#include "settings/OptionSet.h"

enum class RunProblem {
    None,
    CannotRead,           // the list cannot be opened or read; Detail: the failure's message
    Empty,                // the list has no line at all
    NotAList,             // a header was expected, and the first line is no list's header
    NoListType,           // a path column was given with a header that names none: relative or absolute?
    BaseMissing,          // the base folder given is no folder; Detail: that folder
    ConversionUnmatched,  // no row's path holds the conversion's OLD
    NothingExists,        // rows other than the folder's own, and not one names an object that exists
};

struct RunCheck {
    RunProblem Problem = RunProblem::None;
    AnsiString Detail;
    // For NothingExists: whether the rows are relative, and then the folder
    // they were looked for under (else the path of the first of them).
    bool Relative = false;
    AnsiString LookedIn;
};

// `options` as the run will get them; they are not changed (the list's
// columns are worked out on a copy).
RunCheck CheckRun(FileSystem& files, const OptionSet& options, const AnsiString& listFile);

// The folder's own row of a list: "." in a relative list, "<folder>\." in
// an absolute one. It names the folder the list is applied to, which exists
// whichever folder that is.
bool IsFolderOwnRow(const AnsiString& fileField);
