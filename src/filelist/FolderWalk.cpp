#include "FolderWalk.h"

#include <stdexcept>

#include "settings/AttributeTable.h"

namespace filelist {

AnsiString MakeRootPath(const AnsiString& folder) {
    if (!folder.empty() && folder.back() == '\\' && ByteType(folder, folder.size() - 1) == ByteKind::Single)
        return folder;
    return folder + '\\';
}

namespace {
// Writes `value` right-aligned into `digits` places, zero-padded.
void PutPadded(char* at, int value, int digits) {
    unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
    for (int i = digits - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}
}  // namespace

void AppendListTime(AnsiString& out, const CalendarTime& t) {
    // Years beyond 9999 (possible in a file time) keep all their digits.
    if (t.Year > 9999) out += IntToStr(t.Year / 10000);
    char text[] = "yyyy/MM/dd HH:mm:ss";
    PutPadded(text, t.Year % 10000, 4);
    PutPadded(text + 5, t.Month, 2);
    PutPadded(text + 8, t.Day, 2);
    PutPadded(text + 11, t.Hour, 2);
    PutPadded(text + 14, t.Minute, 2);
    PutPadded(text + 17, t.Second, 2);
    out.append(text, sizeof text - 1);
}

void AppendAttributeLetters(AnsiString& out, std::uint32_t word) {
    for (const AttributeInfo& a : AttributeTable)
        if (word & a.Bit) out += a.Letter;
}

bool Descends(const DirEntry& entry) {
    if (!(entry.Attributes & fileattr::Directory)) return false;
    if (!(entry.Attributes & ReparsePointAttribute)) return true;
    return entry.ReparseTag != 0 && !(entry.ReparseTag & NameSurrogateTagBit);
}

bool ExcludedEntry(const WalkChoice& choice, const AnsiString& folder, const DirEntry& entry,
                   std::size_t rootPathLength) {
    if (choice.Exclude.empty()) return false;
    const AnsiString below = (folder + entry.Name).substr(rootPathLength);
    return ExcludedByChoice(choice, entry.Name, below, (entry.Attributes & fileattr::Directory) != 0);
}

// One folder being walked: its open search, or its listing read ahead, and
// the entry it delivered last. Its path is the walk's path cut to
// `folderLength` bytes, so a deep tree holds one path, not one per level.
struct FolderWalk::Level {
    std::size_t folderLength = 0;
    std::unique_ptr<DirSearch> search;              // without workers
    std::shared_ptr<FolderReadAhead::Job> listing;  // with workers
    std::deque<FolderReadAhead::Batch> batches;     // taken from them, not all met yet
    std::size_t at = 0;                             // the item of `entry` in the first
    FolderReadAhead::Item* met = nullptr;           // that item: what they found of `entry`
    DirEntry entry;
    bool entryPending = true;  // `entry` has not been handled yet
};

void FolderWalk::AddFolderTree(const AnsiString& rootPath) {
    // A folder that ends in a lone lead byte takes the backslash after it
    // as its second byte: the root path would then name another place, so
    // nothing is read and the folder, as given, counts as unreadable.
    if (rootPath.empty() || ByteType(rootPath, rootPath.size() - 1) != ByteKind::Single) {
        const AnsiString given = rootPath.substr(0, rootPath.empty() ? 0 : rootPath.size() - 1);
        unreadable_.push_back(given);
        events_.FolderUnreadable(given, 0);
        return;
    }
    if (Choice.OneFileSystem) rootVolume_ = files_.VolumeOf(rootPath);
    std::unique_ptr<FolderReadAhead> ahead;
    if (Jobs > 1) {
        ahead = std::make_unique<FolderReadAhead>(files_, Jobs, rootPath, Choice, rootPathLength_, rootVolume_,
                                                  ReadAheadBytes);
        if (ahead->Working()) readAhead_ = ahead.get();
    }
    // Declared after `ahead`, so gone first: the walk never uses workers
    // that are being stopped.
    struct Forget {
        FolderReadAhead*& readAhead;
        ~Forget() { readAhead = nullptr; }
    } forget{readAhead_};
    DirEntry own;
    if (auto search = files_.FindFirst(rootPath + '.', own)) AddEntry(rootPath, own, ".", rootPath);
    AddFolderEntries(rootPath);
    if (readAhead_) peakReadAhead_ = readAhead_->PeakHeldBytes();
}

bool FolderWalk::Enter(const AnsiString& folder, std::vector<Level>& levels,
                       const std::shared_ptr<FolderReadAhead::Job>& ahead) {
    events_.FolderStarted(folder);
    Level level;
    level.folderLength = folder.size();
    bool found = false;
    int failureCode = 0;
    if (readAhead_) {
        level.listing = ahead;
        found = NextEntry(level);
        if (!found) failureCode = readAhead_->FailureCode(level.listing);
    } else {
        files_.ClearFailure();
        level.search = files_.FindFirst(folder + '*', level.entry);
        found = level.search != nullptr;
        if (!found) failureCode = files_.LastFailureCode();
    }
    if (!found) {
        unreadable_.push_back(folder);
        events_.FolderUnreadable(folder, failureCode);
        events_.Breathe();
        return false;
    }
    levels.push_back(std::move(level));
    return true;
}

void FolderWalk::AddFolderEntries(const AnsiString& folder) {
    // Depth first as a recursion would go: a folder's row, then its contents,
    // then the next entry of its parent. The window breathes after every
    // entry (a folder's after its contents) and once more as a search ends.
    AnsiString path = folder;  // the folder of the innermost level
    std::vector<Level> levels;
    if (!Enter(path, levels, readAhead_ ? readAhead_->Root() : nullptr)) return;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (!level.entryPending && !NextEntry(level)) {
            levels.pop_back();  // ends the search
            events_.Breathe();
            if (!levels.empty()) {
                path.resize(levels.back().folderLength);
                events_.Breathe();  // the parent's entry is done
            }
            continue;
        }
        level.entryPending = false;
        const DirEntry& entry = level.entry;
        if (entry.Unrepresentable) {
            // A name without a code page 932 form gets no row: any path made
            // of it would name another object or none.
            unrepresentable_.push_back(path);
            events_.NameUnrepresentable(path, entry.NativeName);
        } else if (entry.Name != "." && entry.Name != ".." && !LeftOutByChoice(path, entry)) {
            AddEntry(path, entry, entry.Name, path + entry.Name);
            bool descends = Descends(entry);
            std::shared_ptr<FolderReadAhead::Job> ahead;
            if (descends) {
                std::uint64_t volume = rootVolume_;
                if (readAhead_) {
                    // What the worker found of this folder, which the
                    // walk without workers finds out here.
                    const FolderReadAhead::Item& met = *level.met;
                    if (!met.Enters) throw std::logic_error("the walk enters a folder its workers would not read");
                    if (met.VolumeFailure) std::rethrow_exception(met.VolumeFailure);
                    if (rootVolume_ != 0) volume = met.Volume;
                    ahead = met.Listing;
                } else if (rootVolume_ != 0) {
                    volume = files_.VolumeOf(path + entry.Name);
                }
                if (volume != rootVolume_) {
                    // A mount point: its row is listed (it is an entry of this
                    // folder), what lies on the other file system is not.
                    ++otherFileSystems_;
                    descends = false;
                }
            }
            if (descends) {
                path += entry.Name;
                path += '\\';
                if (Enter(path, levels, ahead)) continue;  // `level` may have moved: not used again
                path.resize(level.folderLength);
            }
        }
        events_.Breathe();
        if (events_.StopRequested()) {
            stopped_ = true;
            return;
        }
    }
}

bool FolderWalk::NextEntry(Level& level) {
    if (level.search) return level.search->Next(level.entry);
    if (level.met && ++level.at == level.batches.front().Items.size()) {
        level.batches.pop_front();  // what is consumed is freed
        level.at = 0;
        level.met = nullptr;
    }
    if (level.batches.empty() && !readAhead_->Take(level.listing, level.batches, events_)) return false;
    level.met = &level.batches.front().Items[level.at];
    level.entry = std::move(level.met->Entry);
    return true;
}

void FolderWalk::AddEntry(const AnsiString& folder, const DirEntry& entry, const AnsiString& name,
                          const AnsiString& path) {
    if (entry.AttributesUnreadable.empty()) {
        AddEntryRow(folder, entry, name);
        return;
    }
    unreadableEntries_.push_back(path);
    events_.EntryUnreadable(path, entry.AttributesUnreadable);
}

bool FolderWalk::LeftOutByChoice(const AnsiString& folder, const DirEntry& entry) {
    if (!ExcludedEntry(Choice, folder, entry, rootPathLength_)) return false;
    ++excluded_;
    return true;
}

void FolderWalk::AddEntryRow(const AnsiString& folder, const DirEntry& entry) {
    AddEntryRow(folder, entry, entry.Name);
}

void FolderWalk::AddEntryRow(const AnsiString& folder, const DirEntry& entry, const AnsiString& name) {
    // Made whole first, so that the list takes it in one block.
    row_.clear();
    row_ += '"';
    row_ += name;
    row_ += "\",\"";
    if (listType_ == ListKind::Relative) {
        // The path below the root: the full path folder + name without its
        // first rootPathLength bytes.
        const std::size_t cut = rootPathLength_;
        if (cut < folder.size()) {
            row_.append(folder, cut, AnsiString::npos);
            row_ += name;
        } else if (cut - folder.size() < name.size()) {
            row_.append(name, cut - folder.size(), AnsiString::npos);
        }
    } else {
        row_ += folder;
        row_ += name;
    }
    row_ += "\",";
    CalendarTime local;
    if (files_.ToLocalCalendar(entry.LastWriteTime, local)) AppendListTime(row_, local);
    row_ += ',';
    AppendAttributeLetters(row_, entry.Attributes);
    row_ += "\r\n";
    list_.AppendRow(row_);
    ++rows_;
    if (ProgressEvery != 0 && rows_ % ProgressEvery == 0) events_.Progress(rows_, 0);
}

}  // namespace filelist
