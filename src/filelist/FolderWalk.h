#pragma once
// The recursive folder walk that produces the rows of a file list.
//
// A walk keeps its own list kind and root path length for its whole run:
// the walk dispatches window messages after every entry, and a command that
// runs meanwhile (another list, a restore) may change the main window's
// fields, but never the rows of a list already being made.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FolderReadAhead.h"
#include "engine/RunEvents.h"
#include "platform/files/FileSystem.h"
#include "platform/text/AnsiText.h"
#include "platform/text/TextBlocks.h"
#include "WalkChoice.h"
#include "settings/OptionSet.h"

namespace filelist {

// An entry with a reparse tag. Tags with the name-surrogate bit (symbolic
// links, junctions, mount points) name another place: the walk lists such an
// entry but does not descend into it, as a link back to an ancestor would
// repeat that part of the tree without end. Other tags (cloud-file
// placeholders, deduplicated files) are the folder itself and are walked.
constexpr std::uint32_t ReparsePointAttribute = 0x400;
constexpr std::uint32_t NameSurrogateTagBit = 0x20000000;

// Whether the walk goes into this directory entry. A reparse point whose
// tag is unknown (0) is taken for a link: better one folder left out than a
// loop.
bool Descends(const DirEntry& entry);

// Whether `choice`'s patterns leave out `entry` of `folder`, a folder of the
// walk whose root path is `rootPathLength` bytes long.
bool ExcludedEntry(const WalkChoice& choice, const AnsiString& folder, const DirEntry& entry,
                   std::size_t rootPathLength);

// `folder` with exactly one trailing backslash. A final 0x5C that is the
// second byte of a double-byte character (as in 表 or ソ) is no separator.
AnsiString MakeRootPath(const AnsiString& folder);

// Appends "yyyy/MM/dd HH:mm:ss" (zero-padded, 24-hour clock).
void AppendListTime(AnsiString& out, const CalendarTime& time);

// Appends the letters R H S A C E of the attributes set in `word`.
void AppendAttributeLetters(AnsiString& out, std::uint32_t word);

class FolderWalk {
public:
    // Rows are appended to `list`, each ending with CR LF. In a relative
    // list a row's path is its full path without the first `rootPathLength`
    // bytes. `events` hears Progress after every `ProgressEvery` rows and
    // Breathe after every entry.
    FolderWalk(FileSystem& files, RunEvents& events, ListKind listType, std::size_t rootPathLength, TextBlocks& list)
        : files_(files), events_(events), listType_(listType), rootPathLength_(rootPathLength), list_(list) {}

    std::size_t ProgressEvery = 1000;
    // What the user chose to leave out (record's --exclude and -x).
    WalkChoice Choice;
    // Workers that read folders ahead of AddFolderTree (FolderReadAhead);
    // 1, or services without workers (NewWorker nullptr): none, and the
    // walk calls the file services itself, in its own order. The rows and
    // the events are the same either way.
    unsigned Jobs = 1;
    // About how many bytes the entries read ahead and not yet taken may hold:
    // some 40,000 entries, enough to keep the workers ahead of the walk.
    std::size_t ReadAheadBytes = 4u << 20;

    // The root folder's own row ("."), then everything below it.
    void AddFolderTree(const AnsiString& rootPath);
    // Rows of every entry of `folder` (ending with "\") and, depth first,
    // of everything below it, at any depth. The folders are held on a list
    // of open searches, not on the call stack, so a tree as deep as the
    // platform's longest path (32,767 characters) cannot exhaust it.
    void AddFolderEntries(const AnsiString& folder);
    void AddEntryRow(const AnsiString& folder, const DirEntry& entry);
    void AddEntryRow(const AnsiString& folder, const DirEntry& entry, const AnsiString& name);
    // The entry's row, or, when its attributes could not be read, the entry
    // named as left out; `path` is its full path.
    void AddEntry(const AnsiString& folder, const DirEntry& entry, const AnsiString& name, const AnsiString& path);

    std::size_t Rows() const { return rows_; }
    // The front end asked the walk to stop (RunEvents::StopRequested); the
    // rows so far are kept, nothing after them was read.
    bool Stopped() const { return stopped_; }
    // Folders that could not be read, in the order the walk met them.
    const std::vector<AnsiString>& UnreadableFolders() const { return unreadable_; }
    // Entries left out because their attributes could not be read (full
    // paths; a folder among them was still walked).
    const std::vector<AnsiString>& UnreadableEntries() const { return unreadableEntries_; }
    // For every entry left out because its name has no code page 932 form:
    // the folder that holds it.
    const std::vector<AnsiString>& UnrepresentableIn() const { return unrepresentable_; }
    // Entries left out by Choice's patterns (a folder counts once, with
    // nothing below it read), and folders of other file systems not entered.
    std::size_t ExcludedEntries() const { return excluded_; }
    std::size_t OtherFileSystems() const { return otherFileSystems_; }
    // The most bytes that entries read ahead held at once (0 without
    // workers).
    std::size_t PeakReadAheadBytes() const { return peakReadAhead_; }

private:
    struct Level;
    // Starts the search of `folder`, or takes its listing `ahead` from the
    // workers; false (and the folder counted as unreadable) when it cannot
    // be read.
    bool Enter(const AnsiString& folder, std::vector<Level>& levels, const std::shared_ptr<FolderReadAhead::Job>& ahead);
    // The next entry of the level's search or listing into its `entry`;
    // false at the end.
    bool NextEntry(Level& level);
    // True, and counted, when Choice's patterns leave the entry out.
    bool LeftOutByChoice(const AnsiString& folder, const DirEntry& entry);

    FileSystem& files_;
    RunEvents& events_;
    const ListKind listType_;
    const std::size_t rootPathLength_;
    TextBlocks& list_;
    AnsiString row_;  // the row being made; its buffer serves every row
    std::size_t rows_ = 0;
    bool stopped_ = false;
    std::uint64_t rootVolume_ = 0;  // with Choice.OneFileSystem; 0: not known
    std::size_t excluded_ = 0;
    std::size_t otherFileSystems_ = 0;
    FolderReadAhead* readAhead_ = nullptr;  // during AddFolderTree, when workers read
    std::size_t peakReadAhead_ = 0;
    std::vector<AnsiString> unreadable_;
    std::vector<AnsiString> unrepresentable_;
    std::vector<AnsiString> unreadableEntries_;
};

}  // namespace filelist
