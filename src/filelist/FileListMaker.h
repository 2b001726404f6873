#pragma once
// List creation: walks a folder and saves its file list.

#include <cstddef>
#include <vector>

#include "WalkChoice.h"
#include "engine/RunEvents.h"
#include "platform/files/FileSystem.h"
#include "platform/text/TextBlocks.h"
#include "settings/OptionSet.h"

struct FileListOutcome {
    // The saved bytes, header included, in blocks a row never straddles: a
    // log can show them without a copy (move them into a shared_ptr).
    TextBlocks List;
    std::size_t Rows = 0;  // rows below the header
    // Folders the walk could not read (nothing below them is listed).
    std::vector<AnsiString> UnreadableFolders;
    // Entries left out because their attributes could not be read.
    std::size_t UnreadableEntries = 0;
    // Entries left out because code page 932 cannot hold their names.
    std::size_t UnrepresentableNames = 0;
    // The front end asked the walk to stop: the list is incomplete and was
    // not saved, so no half-made list takes the file's name.
    bool Stopped = false;
    // Left out by the walk's choice (WalkChoice): entries its patterns
    // matched, and folders on other file systems that were not entered.
    std::size_t ExcludedEntries = 0;
    std::size_t OtherFileSystems = 0;
};

// Walks `folder` and saves its list of `kind` (Relative or Absolute) as
// `listFile`. Save failures propagate as exceptions, and nothing is saved.
// `blockBytes` is the size of the list's blocks; `jobs` the workers asked
// for (workers::Choose; 0: the walk chooses).
FileListOutcome CreateFileList(FileSystem& files, RunEvents& events, ListKind kind, const AnsiString& folder,
                               const AnsiString& listFile,
                               std::size_t blockBytes = TextBlocks::DefaultBlockBytes,
                               const WalkChoice& choice = WalkChoice(), unsigned jobs = 0);
