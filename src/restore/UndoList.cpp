#include "UndoList.h"

#include "engine/ListFormat.h"
#include "platform/text/Errors.h"
#include "settings/AttributeTable.h"

UndoList::UndoList(FileSystem& files, const AnsiString& path) : files_(files), path_(path) {
    if (path.empty()) throw MakeCreateError(path);
    const std::size_t cut = LastDelimiter("\\:", path);  // one-based; 0: the current folder
    if (cut == path.size()) throw MakeCreateError(path);  // names a folder, not a file
    if (cut > 1 && path[cut - 1] == '\\') {
        // "C:\x" lies in "C:\"; "C:\d\x" in "C:\d".
        const AnsiString folder = path.substr(0, (cut >= 2 && path[cut - 2] == ':') ? cut : cut - 1);
        const std::uint32_t attributes = files.GetAttributes(folder);
        if (attributes == fileattr::Invalid || !(attributes & fileattr::Directory)) throw MakeCreateError(path);
    }
    const std::uint32_t existing = files.GetAttributes(path);
    if (existing != fileattr::Invalid && (existing & (fileattr::Directory | fileattr::ReadOnly)))
        throw MakeCreateError(path);
    text_ = listformat::HeaderLine(ListKind::Absolute);
    text_ += "\r\n";
}

void UndoList::Add(const AnsiString& path, std::uint32_t word) {
    const std::size_t cut = LastDelimiter("\\", path);
    text_ += '"';
    text_.append(path, cut, AnsiString::npos);
    text_ += "\",\"";
    text_ += path;
    text_ += "\",,";
    for (const AttributeInfo& a : AttributeTable)
        if (word & a.Bit) text_ += a.Letter;
    text_ += "\r\n";
    ++rows_;
}

void UndoList::Commit() { files_.WriteWholeFile(path_, text_); }
