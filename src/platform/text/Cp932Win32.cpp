// Windows: always code page 932, whatever the system's ANSI code page.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "Cp932.h"

namespace {

// The first call only measures and the second fills the buffer. Lengths are passed explicitly, so
// no terminator is counted and zero bytes inside the text are converted too. Empty text returns
// early because the API treats a zero length as an error; any failure gives an empty result.
std::wstring ToWide(UINT codePage, const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

// Measures and fills like ToWide, with `size` counted in UTF-16 units.
std::string FromWide(UINT codePage, const wchar_t* w, std::size_t size) {
    if (size == 0) return {};
    const int n = WideCharToMultiByte(codePage, 0, w, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(codePage, 0, w, static_cast<int>(size), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

std::u16string Cp932ToUtf16(const AnsiString& s) {
    const std::wstring w = ToWide(932, s);
    // wchar_t is 16 bits on Windows, so copying unit by unit keeps surrogate pairs intact.
    return std::u16string(w.begin(), w.end());
}

AnsiString Utf16ToCp932(const std::u16string& s) {
    return FromWide(932, reinterpret_cast<const wchar_t*>(s.data()), s.size());
}

AnsiString Utf8ToCp932(const std::string& utf8) {
    const std::wstring w = ToWide(CP_UTF8, utf8);
    // The API converts only to or from UTF-16, hence the detour.
    return FromWide(932, w.data(), w.size());
}

std::string Cp932ToUtf8(const AnsiString& s) {
    const std::wstring w = ToWide(932, s);
    return FromWide(CP_UTF8, w.data(), w.size());
}
