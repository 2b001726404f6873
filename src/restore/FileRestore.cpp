#include "FileRestore.h"

#include "CompressCrypt.h"
#include "RowPaths.h"
#include "UndoList.h"
#include "platform/files/FileSystem.h"
#include "settings/AttributeTable.h"

bool HasAttributeLetter(const AnsiString& attributes, char letter) {
    const char lower = static_cast<char>(letter - 'A' + 'a');
    // One walk over the characters: a letter that is the second byte of a
    // double-byte character does not count.
    for (std::size_t i = 0; i < attributes.size();) {
        const char c = attributes[i];
        if (IsLeadByte932(static_cast<unsigned char>(c)) && i + 1 < attributes.size()) {
            i += 2;
            continue;
        }
        if (c == letter || c == lower) return true;
        ++i;
    }
    return false;
}

bool WantedOn(AttributePolicy policy, const ChangeAttributesInfo& info, char letter, std::uint32_t bit) {
    switch (policy) {
    case AttributePolicy::RestoreFromList: return HasAttributeLetter(info.ListAttributes, letter);
    case AttributePolicy::Unchanged: return (info.FileAttributes & bit) != 0;
    case AttributePolicy::AllOn: return true;
    default: return false;
    }
}

void ApplyAttributePolicy(ChangeAttributesInfo& info, AttributePolicy policy, char letter, std::uint32_t& word,
                          std::uint32_t bit) {
    if (WantedOn(policy, info, letter, bit)) {
        // "Normal" is valid only alone: it goes before any bit is set.
        if (word == fileattr::Normal) word = 0;
        word |= bit;
        info.ResultText += letter;
    } else {
        word &= ~bit;
        info.ResultText += '_';
    }
}

AnsiString WithTrailingBackslash(const AnsiString& text) {
    return EndsWithChar(text, '\\') ? text : text + '\\';
}

AnsiString ListFileFolder(const AnsiString& listFile) {
    const std::size_t end = LastDelimiter("\\:", listFile);  // one-based
    if (end == 0) return AnsiString();
    AnsiString folder = listFile.substr(0, end);
    if (folder.back() == '\\' && end > 1) {
        const std::size_t prev = end - 2;
        const bool prevIsDelimiter = ByteType(listFile, prev) == ByteKind::Single &&
                                     (listFile[prev] == '\\' || listFile[prev] == ':');
        // A root ("C:\", "\\") keeps its backslash; a folder loses it here and
        // gets exactly one back below.
        if (!prevIsDelimiter) folder.pop_back();
    }
    // "C:a.csv" lies in the current folder of drive C: "C:" + row stays
    // relative to it, where "C:\" + row would name the drive's root.
    if (folder.back() == ':') return folder;
    return WithTrailingBackslash(folder);
}

RowPathResolver::RowPathResolver(const OptionSet& options)
    : listType_(options.ListType),
      srcUpper_(AnsiUpperCase(options.SrcPath)),
      srcLength_(options.SrcPath.size()),
      convPath_(options.ConvPath) {
    if (listType_ == ListKind::Relative) base_ = options.BasePath.empty() ? ListFileFolder(options.ListFile)
                                                         : WithTrailingBackslash(options.BasePath);
}

void RowPathResolver::Resolve(const AnsiString& fileField, AnsiString& path) const {
    if (listType_ == ListKind::Absolute) {
        path = fileField;
    } else if (listType_ == ListKind::Relative) {
        path.assign(base_);
        path += fileField;
    } else {
        path.clear();
    }
    if (srcLength_ != 0) {
        // Upper-casing keeps every byte in place, so positions carry over.
        const std::size_t pos = AnsiPos(srcUpper_, AnsiUpperCase(path));
        if (pos != 0) path.replace(pos - 1, srcLength_, convPath_);
    }
    const std::size_t n = path.size();
    if (n > 2 && path[n - 1] == '.' && path[n - 2] == '\\' && ByteType(path, n - 2) == ByteKind::Single) {
        // "C:\." is the drive's root; "C:" alone would be the drive's current folder.
        path.resize(path[n - 3] == ':' ? n - 1 : n - 2);
    }
}

AnsiString ResolveRowPath(const OptionSet& options, const AnsiString& fileField) {
    AnsiString path;
    RowPathResolver(options).Resolve(fileField, path);
    return path;
}

const AnsiString& RowField(const std::vector<AnsiString>& rowFields, std::int32_t column) {
    static const AnsiString empty;
    if (column < 0 || static_cast<std::size_t>(column) >= rowFields.size()) return empty;
    return rowFields[static_cast<std::size_t>(column)];
}

bool RowRestorer::Plan(const std::vector<AnsiString>& rowFields, ChangeAttributesInfo& info, std::uint32_t& word,
                       RowResult& row) {
    const AnsiString& fileField = RowField(rowFields, options_.FileColumn);
    row.Status = RowStatus::NotFound;
    row.Wanted = row.Found = 0;
    row.ListedPath = fileField;
    // A row without a name (a short row, an empty field) names nothing: in a
    // relative list it would otherwise resolve to the base folder and clear
    // that folder's attributes. Its log line shows the empty name it has.
    if (fileField.empty()) {
        row.Path = std::string_view();
        return false;
    }
    AnsiString& path = path_;
    resolver_.Resolve(fileField, path);
    row.Path = path;
    // An empty path is never looked up either.
    info.FileAttributes = path.empty() ? fileattr::Invalid : files_.GetAttributes(path);
    if (info.FileAttributes == fileattr::Invalid) return false;
    info.ListAttributes = RowField(rowFields, options_.AtbColumn);
    info.ResultText.clear();

    word = info.FileAttributes;
    const AttributesSet& policies = *options_.Attributes;
    for (const AttributeInfo& a : AttributeTable) ApplyAttributePolicy(info, policies.*a.Policy, a.Letter, word, a.Bit);
    row.Wanted = word & ListedAttributeBits;
    row.Found = info.FileAttributes & ListedAttributeBits;
    return true;
}

void RowRestorer::Resolve(const std::vector<AnsiString>& rowFields, AnsiString& path) const {
    const AnsiString& fileField = RowField(rowFields, options_.FileColumn);
    if (fileField.empty()) path.clear();
    else resolver_.Resolve(fileField, path);
}

void RowRestorer::TakeFailure(RowResult& row) {
    row.Failure = files_.LastFailure();
    row.FailureCode = files_.LastFailureCode();
}

RestoreResult RowRestorer::Restore(const std::vector<AnsiString>& rowFields, RowResult& row,
                                   const UndoList::Identity* identity) {
    files_.ClearFailure();
    const RestoreResult result = Change(rowFields, row, identity);
    TakeFailure(row);
    return result;
}

RestoreResult RowRestorer::Change(const std::vector<AnsiString>& rowFields, RowResult& row,
                                  const UndoList::Identity* identity) {
    ChangeAttributesInfo& info = info_;
    std::uint32_t word = 0;
    row.Verify = false;
    if (!Plan(rowFields, info, word, row)) return NotFound;
    const AnsiString& path = path_;

    // Already right, compressed and encrypted states included (they are bits
    // of the same reading): nothing is written, so the object's change time
    // and the volume's change journal stay as they were.
    if (info.FileAttributes == word) {
        row.Status = RowStatus::Ok;
        return Restored;
    }

    row.Status = RowStatus::Differs;
    // The undo row goes to the disk before the first change, so that no
    // object can change without it.
    UndoList::Pending undoRow;
    if (undo_) undoRow = undo_->Add(files_, path, info.FileAttributes, identity);
    if (!files_.SetAttributes(path, fileattr::Normal)) {
        undoRow.Withdraw();  // nothing changed
        return NotApplied;
    }
    undoRow = UndoList::Pending();  // the object has changed: its row stays
    const AttributesSet& policies = *options_.Attributes;
    RestoreCompression(files_, events_, path, info, policies.Compressed);
    RestoreEncryption(files_, events_, path, info, policies.Encrypted);
    files_.SetAttributes(path, word);

    const std::uint32_t readBack = files_.GetAttributes(path);
    row.Found = readBack == fileattr::Invalid ? 0 : readBack & ListedAttributeBits;
    // An object left without any attribute reads back as "normal".
    if (readBack == word || (word == 0 && readBack == fileattr::Normal)) {
        row.Status = RowStatus::Ok;
        return Restored;
    }
    return NotApplied;
}

VerifyResult RowRestorer::Verify(const std::vector<AnsiString>& rowFields, RowResult& row) {
    ChangeAttributesInfo& info = info_;
    std::uint32_t word = 0;
    row.Verify = true;
    files_.ClearFailure();
    const bool found = Plan(rowFields, info, word, row);
    TakeFailure(row);
    if (!found) return VerifyResult::NotFound;
    const bool matches = row.Wanted == row.Found;
    row.Status = matches ? RowStatus::Ok : RowStatus::Differs;
    return matches ? VerifyResult::Matches : VerifyResult::Differs;
}

namespace {
// A row run by `run`, and its log text (after the prefix) in `text`.
template <class Run>
auto WithRowText(Run run, AnsiString& text) {
    RowResult row;
    const auto result = run(row);
    text.clear();
    AppendRowText(row, text);
    return result;
}
}  // namespace

RestoreResult RowRestorer::Restore(const std::vector<AnsiString>& rowFields, AnsiString& resultText) {
    return WithRowText([&](RowResult& row) { return Restore(rowFields, row); }, resultText);
}

VerifyResult RowRestorer::Verify(const std::vector<AnsiString>& rowFields, AnsiString& resultText) {
    return WithRowText([&](RowResult& row) { return Verify(rowFields, row); }, resultText);
}

RestoreResult RestoreFileAttributes(FileSystem& files, RunEvents& events, const OptionSet& options,
                                    const std::vector<AnsiString>& rowFields, AnsiString& resultText) {
    return RowRestorer(files, events, options).Restore(rowFields, resultText);
}
