#include "UndoList.h"

#include "engine/ListFormat.h"
#include "platform/text/Errors.h"
#include "settings/AttributeTable.h"

UndoList::UndoList(FileSystem& files, const AnsiString& path) {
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
    file_ = files.BeginFile(path);
    file_->Append(listformat::HeaderLine(ListKind::Absolute) + "\r\n");
}

void UndoList::Add(const AnsiString& path, std::uint32_t word) {
    const std::size_t cut = LastDelimiter("\\", path);
    row_.assign(1, '"');
    row_.append(path, cut, AnsiString::npos);
    row_ += "\",\"";
    row_ += path;
    row_ += "\",,";
    for (const AttributeInfo& a : AttributeTable)
        if (word & a.Bit) row_ += a.Letter;
    row_ += "\r\n";
    beforeLast_ = file_->Size();
    file_->Append(row_);
    ++rows_;
}

void UndoList::WithdrawLast() {
    try {
        file_->CutTo(beforeLast_);
        --rows_;
    } catch (const Exception&) {
        // The row stays: it gives the object the attributes it still has,
        // which harms nothing, where stopping the run here would.
    }
}

void UndoList::Commit() { file_->PutInPlace(); }
