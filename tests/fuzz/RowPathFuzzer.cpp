// libFuzzer target over the resolution of a row's path: base folder, prefix
// conversion, and the removal of a final "\.". The first byte picks the
// list type (bits 0-1); the rest is the base folder, the list file, the
// prefix, its replacement and the row's field, separated by NUL bytes.
// The result must be what those rules give, the prefix must be found only
// at a character start, and text that is well-formed code page 932 must
// come out well-formed: no double-byte character split, no trail byte left
// to be read as a backslash.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "restore/FileRestore.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Character starts in code page 932, walked from the front; one more
// entry for the end of the text, which is a start too.
std::vector<bool> Starts(const AnsiString& s) {
    std::vector<bool> start(s.size() + 1, false);
    std::size_t i = 0;
    while (i < s.size()) {
        start[i] = true;
        i += (IsLeadByte932(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
    }
    start[s.size()] = true;
    return start;
}

bool IsTrail932(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Every lead byte is followed by a trail byte.
bool WellFormed(const AnsiString& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!IsLeadByte932(static_cast<unsigned char>(s[i]))) continue;
        if (i + 1 == s.size() || !IsTrail932(static_cast<unsigned char>(s[i + 1]))) return false;
        ++i;
    }
    return true;
}

bool EndsWithBackslash(const AnsiString& s) {
    const std::vector<bool> start = Starts(s);
    return !s.empty() && s.back() == '\\' && start[s.size() - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int listType = data[0] & 0x3;
    const AnsiString rest(reinterpret_cast<const char*>(data + 1), size - 1);
    AnsiString part[5];  // base, list file, prefix, replacement, field
    std::size_t from = 0;
    for (int k = 0; k < 5 && from <= rest.size(); ++k) {
        std::size_t end = k == 4 ? AnsiString::npos : rest.find('\0', from);
        if (end == AnsiString::npos) end = rest.size();
        part[k] = rest.substr(from, end - from);
        from = end + 1;
    }
    const AnsiString &basePath = part[0], &listFile = part[1], &srcPath = part[2], &convPath = part[3],
                     &field = part[4];

    OptionSet options;
    options.ListType = static_cast<decltype(options.ListType)>(listType);
    options.BasePath = basePath;
    options.ListFile = listFile;
    options.SrcPath = srcPath;
    options.ConvPath = convPath;
    const AnsiString got = ResolveRowPath(options, field);

    // The base of a relative list: the base folder or the list's folder,
    // either ending in a backslash of its own (or a drive's colon).
    const AnsiString folder = ListFileFolder(listFile);
    Check(folder.compare(0, folder.size() - (folder.empty() ? 0 : 1), listFile, 0,
                         folder.size() - (folder.empty() ? 0 : 1)) == 0,
          "list folder is not the list file's start");
    Check(folder.empty() || EndsWithBackslash(folder) || folder.back() == ':', "list folder ends elsewhere");
    const AnsiString withBackslash = WithTrailingBackslash(basePath);
    // A lone lead byte at the end takes the appended backslash as its trail
    // byte; the switches and the dialog never give such a text.
    if (WellFormed(basePath)) Check(EndsWithBackslash(withBackslash), "base without a final backslash");
    Check(withBackslash == basePath || withBackslash == basePath + "\\", "base changed beyond its backslash");

    AnsiString path;
    if (listType == 1) path = field;
    else if (listType == 2) path = (basePath.empty() ? folder : withBackslash) + field;

    if (!srcPath.empty()) {
        // The first character start where the prefix stands, letter case
        // ignored; the text around it keeps its own case.
        const std::vector<bool> start = Starts(path);
        const AnsiString wanted = AnsiUpperCase(srcPath);
        const AnsiString upper = AnsiUpperCase(path);
        Check(upper.size() == path.size() && Starts(upper) == start, "upper-casing moved a character");
        for (std::size_t i = 0; i + srcPath.size() <= path.size(); ++i) {
            if (!start[i] || upper.compare(i, wanted.size(), wanted) != 0) continue;
            if (WellFormed(srcPath) && WellFormed(path))
                Check(start[i + srcPath.size()], "prefix match ends inside a character");
            path = path.substr(0, i) + convPath + path.substr(i + srcPath.size());
            break;
        }
    }

    const std::size_t n = path.size();
    if (n > 2 && path[n - 1] == '.' && path[n - 2] == '\\' && Starts(path)[n - 2])
        path.resize(path[n - 3] == ':' ? n - 1 : n - 2);

    Check(got == path, "resolved path differs from the rules");
    if (WellFormed(basePath) && WellFormed(listFile) && WellFormed(srcPath) && WellFormed(convPath) &&
        WellFormed(field))
        Check(WellFormed(got), "well-formed text came out split");
    return 0;
}
