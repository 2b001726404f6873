// Windows: the string tables of kovira-cli.exe (made from po/*.po by
// cmake/PoToRc.cmake: id n is the n-th message, in English and in Japanese),
// and FormatMessage in the same language.
#include <windows.h>

#include <map>
#include <string>

#include "Catalogue.h"
#include "platform/text/Cp932.h"

namespace {

const LANGID English = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const LANGID Japanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
bool translated = false;
// English message (code page 932 = ASCII) -> its Japanese text.
std::map<std::string, AnsiString> texts;

// String `id` of the table in `language`, read from its block of sixteen
// counted strings (LoadString would take the thread's language instead).
bool TableString(UINT id, LANGID language, std::u16string& out) {
    HRSRC found = FindResourceExW(nullptr, reinterpret_cast<LPCWSTR>(RT_STRING),
                                  MAKEINTRESOURCEW(id / 16 + 1), language);
    if (!found) return false;
    HGLOBAL loaded = LoadResource(nullptr, found);
    const auto* p = static_cast<const WCHAR*>(loaded ? LockResource(loaded) : nullptr);
    if (!p) return false;
    for (UINT i = 0; i < id % 16; ++i) p += 1 + *p;
    out.assign(reinterpret_cast<const char16_t*>(p + 1), *p);
    return *p != 0;
}

}  // namespace

void StartCatalogue() {
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_JAPANESE) return;
    std::u16string en, ja;
    for (UINT id = 1; TableString(id, English, en); ++id)
        if (TableString(id, Japanese, ja)) texts[Utf16ToCp932(en)] = Utf16ToCp932(ja);
    translated = !texts.empty();
}

AnsiString Translate(const char* english) {
    if (!translated) return english;
    const auto found = texts.find(english);
    return found == texts.end() ? AnsiString(english) : found->second;
}

AnsiString SystemReason(int code) {
    WCHAR* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code), translated ? Japanese : English,
                                   reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (n == 0 || !text) return "error " + IntToStr(code);
    std::u16string reason(reinterpret_cast<const char16_t*>(text), n);
    LocalFree(text);
    // Without its line end and final full stop, as strerror's texts are.
    while (!reason.empty() && (reason.back() == u'\r' || reason.back() == u'\n' || reason.back() == u' ' ||
                               reason.back() == u'.' || reason.back() == u'\u3002'))
        reason.pop_back();
    return Utf16ToCp932(reason);
}
