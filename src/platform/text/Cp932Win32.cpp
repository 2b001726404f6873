// Windows: always code page 932, whatever the system's ANSI code page.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "Cp932.h"

std::u16string Cp932ToUtf16(const AnsiString& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(932, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::u16string out(static_cast<std::size_t>(n), u'\0');
    MultiByteToWideChar(932, 0, s.data(), static_cast<int>(s.size()), reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

AnsiString Utf16ToCp932(const std::u16string& s) {
    if (s.empty()) return {};
    const auto* w = reinterpret_cast<const wchar_t*>(s.data());
    const int n = WideCharToMultiByte(932, 0, w, static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    AnsiString out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(932, 0, w, static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}
