#include "Cp932Names.h"

#include <windows.h>

#include "Win32FileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/win32/Unique.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The short name of the last name in `path`, as a directory listing gives
// it; empty when the object does not exist or has no short name. Looked up
// in the "\\?\" form, so a path past MAX_PATH has its short names too.
std::u16string ShortNameOf(const std::u16string& path) {
    const std::u16string wide = LongWideForm(path);
    WIN32_FIND_DATAW data;
    UniqueSearch search(FindFirstFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), &data));
    if (!search) return {};
    std::u16string name;
    for (const wchar_t* c = data.cAlternateFileName; *c; ++c) name.push_back(static_cast<char16_t>(*c));
    return name;
}

}  // namespace

bool LosslessCp932(const std::u16string& text, AnsiString& out) {
    out.clear();
    if (text.empty() || text.size() > 0x7FFFFFFF) return false;
    const auto* w = reinterpret_cast<const wchar_t*>(text.data());
    const int wn = static_cast<int>(text.size());
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, w, wn, nullptr, 0, "?", &usedDefault);
    if (n <= 0) return false;
    out.assign(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, w, wn, out.data(), n, "?", &usedDefault);
    return !usedDefault && Cp932ToUtf16(out) == text;
}

bool NameCp932(const std::u16string& longName, const std::u16string& shortName, AnsiString& out) {
    if (LosslessCp932(longName, out)) return true;
    return LosslessCp932(shortName, out);
}

bool UserPathCp932(const std::u16string& path, AnsiString& out) {
    if (LosslessCp932(path, out)) return true;
    // Name by name: only a name code page 932 cannot hold is replaced, so the
    // rest of the path reads as the user chose it.
    out.clear();
    for (std::size_t i = 0; i <= path.size();) {
        std::size_t end = i;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::u16string name = path.substr(i, end - i);
        AnsiString part;
        if (!name.empty() && !LosslessCp932(name, part)) {
            // A wildcard is no name: a search would answer for another object.
            const bool plain = name.find_first_of(u"*?") == std::u16string::npos;
            if (!plain || !NameCp932(name, ShortNameOf(path.substr(0, end)), part)) return false;
        }
        out += part;
        if (end < path.size()) out += static_cast<char>(path[end]);
        i = end + 1;
    }
    return true;
}
