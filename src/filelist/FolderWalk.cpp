#include "FolderWalk.h"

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

void FolderWalk::AddFolderTree(const AnsiString& rootPath) {
    const AnsiString pattern = rootPath + '.';
    if (pattern.size() <= MaxAnsiPathBytes) {
        DirEntry own;
        if (auto search = files_.FindFirst(pattern, own)) AddEntryRow(rootPath, own, ".");
    }
    AddFolderEntries(rootPath);
}

void FolderWalk::AddFolderEntries(const AnsiString& folder) {
    const AnsiString pattern = folder + '*';
    std::unique_ptr<DirSearch> search;
    DirEntry entry;
    events_.FolderStarted(folder);
    if (pattern.size() <= MaxAnsiPathBytes) search = files_.FindFirst(pattern, entry);
    if (!search) {
        unreadable_.push_back(folder);
        events_.FolderUnreadable(folder);
        events_.Breathe();
        return;
    }
    do {
        // A name without a code page 932 form gets no row: any path made of
        // it would name another object or none.
        if (entry.Unrepresentable) {
            unrepresentable_.push_back(folder);
            events_.NameUnrepresentable(folder, entry.NativeName);
        } else if (entry.Name != "." && entry.Name != "..") {
            AddEntryRow(folder, entry);
            if ((entry.Attributes & fileattr::Directory) && !(entry.Attributes & ReparsePointAttribute))
                AddFolderEntries(folder + entry.Name + '\\');
        }
        events_.Breathe();
    } while (search->Next(entry));
    search.reset();
    events_.Breathe();
}

void FolderWalk::AddEntryRow(const AnsiString& folder, const DirEntry& entry) {
    AddEntryRow(folder, entry, entry.Name);
}

void FolderWalk::AddEntryRow(const AnsiString& folder, const DirEntry& entry, const AnsiString& name) {
    list_ += '"';
    list_ += name;
    list_ += "\",\"";
    if (listType_ == ListKind::Relative) {
        // The path below the root: the full path folder + name without its
        // first rootPathLength bytes.
        const std::size_t cut = rootPathLength_;
        if (cut < folder.size()) {
            list_.append(folder, cut, AnsiString::npos);
            list_ += name;
        } else if (cut - folder.size() < name.size()) {
            list_.append(name, cut - folder.size(), AnsiString::npos);
        }
    } else {
        list_ += folder;
        list_ += name;
    }
    list_ += "\",";
    CalendarTime local;
    if (files_.ToLocalCalendar(entry.LastWriteTime, local)) AppendListTime(list_, local);
    list_ += ',';
    AppendAttributeLetters(list_, entry.Attributes);
    list_ += "\r\n";
    ++rows_;
    if (ProgressEvery != 0 && rows_ % ProgressEvery == 0) events_.Progress(rows_, 0);
}

}  // namespace filelist
