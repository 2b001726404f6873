#pragma once
// The recursive folder walk that produces the rows of a file list.
//
// A walk keeps its own list kind and root path length for its whole run:
// the walk dispatches window messages after every entry, and a command that
// runs meanwhile (another list, a restore) may change the main window's
// fields, but never the rows of a list already being made.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/files/FileSystem.h"
#include "platform/text/AnsiText.h"

namespace filelist {

// List kinds, as OptionSet::ListType holds them.
constexpr std::int32_t AbsoluteList = 1;
constexpr std::int32_t RelativeList = 2;

// A reparse point (folder link, junction, mount point). The walk lists such
// an entry but does not descend into it: a link back to an ancestor would
// otherwise repeat that part of the tree until the path limit stops it.
constexpr std::uint32_t ReparsePointAttribute = 0x400;

// ANSI path limit (MAX_PATH 260 including the terminating NUL): a search
// pattern longer than this cannot be searched.
constexpr std::size_t MaxPatternBytes = 259;

// The header line (without CR LF) of a list of the given kind.
const AnsiString& ListHeader(std::int32_t listType);

// `folder` with exactly one trailing backslash. A final 0x5C that is the
// second byte of a double-byte character (as in 表 or ソ) is no separator.
AnsiString MakeRootPath(const AnsiString& folder);

// Appends "yyyy/MM/dd HH:mm:ss" (zero-padded, 24-hour clock).
void AppendListTime(AnsiString& out, const CalendarTime& time);

// Appends the letters R H S A C E of the attributes set in `word`.
void AppendAttributeLetters(AnsiString& out, std::uint32_t word);

class FolderWalk {
public:
    // Rows are appended to `list`, each ending with CR LF.
    FolderWalk(std::int32_t listType, std::int32_t rootPathLength, AnsiString& list)
        : listType_(listType), rootPathLength_(rootPathLength), list_(list) {}

    // Called after every `ProgressEvery` rows with the number of rows so far.
    std::function<void(std::size_t rows)> OnProgress;
    std::size_t ProgressEvery = 1000;

    // The root folder's own row ("."), then everything below it.
    void AddFolderTree(const AnsiString& rootPath);
    // Rows of every entry of `folder` (ending with "\") and, depth first,
    // of everything below it.
    void AddFolderEntries(const AnsiString& folder);
    void AddEntryRow(const AnsiString& folder, const DirEntry& entry);
    void AddEntryRow(const AnsiString& folder, const DirEntry& entry, const AnsiString& name);

    std::size_t Rows() const { return rows_; }

private:
    const std::int32_t listType_;
    const std::int32_t rootPathLength_;
    AnsiString& list_;
    std::size_t rows_ = 0;
};

}  // namespace filelist
