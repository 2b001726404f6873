#include "FileRestore.h"

#include "CompressCrypt.h"
#include "RowPaths.h"
#include "platform/files/FileSystem.h"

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

void ApplyAttributePolicy(ChangeAttributesInfo& info, AttributePolicy policy, char letter, std::uint32_t& word,
                          std::uint32_t bit) {
    bool on = false;
    switch (policy) {
    case RestoreFromList: on = HasAttributeLetter(info.ListAttributes, letter); break;
    case Unchanged: on = (info.FileAttributes & bit) != 0; break;
    case AllOn: on = true; break;
    default: on = false; break;
    }
    if (on) {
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
    if (listType_ == 2) base_ = options.BasePath.empty() ? ListFileFolder(options.ListFile)
                                                         : WithTrailingBackslash(options.BasePath);
}

void RowPathResolver::Resolve(const AnsiString& fileField, AnsiString& path) const {
    if (listType_ == 1) {
        path = fileField;
    } else if (listType_ == 2) {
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

RestoreResult RestoreRow(const OptionSet& options, const RowPathResolver& resolver,
                         const std::vector<AnsiString>& rowFields, AnsiString& path, AnsiString& resultText) {
    ChangeAttributesInfo info;
    const AnsiString& fileField = RowField(rowFields, options.FileColumn);
    resolver.Resolve(fileField, path);
    FileSystem& files = Files();

    // A row without a name (a blank line, a short row) names nothing: in a
    // relative list it would otherwise resolve to the base folder and clear
    // that folder's attributes. An empty path is never looked up either.
    info.FileAttributes = fileField.empty() || path.empty() ? fileattr::Invalid : files.GetAttributes(path);
    if (info.FileAttributes == fileattr::Invalid) {
        resultText.assign("  ");
        resultText += path;
        return NotFound;
    }
    info.ListAttributes = RowField(rowFields, options.AtbColumn);

    std::uint32_t word = info.FileAttributes;
    const AttributesSet& a = *options.Attributes;
    ApplyAttributePolicy(info, a.ReadOnly, 'R', word, fileattr::ReadOnly);
    ApplyAttributePolicy(info, a.Hidden, 'H', word, fileattr::Hidden);
    ApplyAttributePolicy(info, a.System, 'S', word, fileattr::System);
    ApplyAttributePolicy(info, a.Archive, 'A', word, fileattr::Archive);
    ApplyAttributePolicy(info, a.Compressed, 'C', word, fileattr::Compressed);
    ApplyAttributePolicy(info, a.Encrypted, 'E', word, fileattr::Encrypted);
    info.ResultText += "  ";
    info.ResultText += path;

    if (!files.SetAttributes(path, fileattr::Normal)) {
        resultText = std::move(info.ResultText);
        return NotApplied;
    }
    RestoreCompression(path, info, a.Compressed);
    RestoreEncryption(path, info, a.Encrypted);
    files.SetAttributes(path, word);
    resultText = std::move(info.ResultText);

    const std::uint32_t readBack = files.GetAttributes(path);
    // An object left without any attribute reads back as "normal".
    if (readBack == word || (word == 0 && readBack == fileattr::Normal)) return Restored;
    return NotApplied;
}

RestoreResult RestoreFileAttributes(const OptionSet& options, const std::vector<AnsiString>& rowFields,
                                    AnsiString& resultText) {
    AnsiString path;
    return RestoreRow(options, RowPathResolver(options), rowFields, path, resultText);
}
