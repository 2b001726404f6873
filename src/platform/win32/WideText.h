#pragma once
// Code page 932 bytes <-> the UTF-16 of the W functions. Always 932, so
// paths and Japanese texts behave the same whatever the system's ANSI code
// page is.

#include <cstddef>
#include <cwchar>
#include <string>

#include "platform/text/Cp932.h"

inline std::wstring Wide(const AnsiString& s) {
    const std::u16string u = Cp932ToUtf16(s);
    return std::wstring(u.begin(), u.end());
}

inline AnsiString Narrow(const wchar_t* s, std::size_t length) {
    return Utf16ToCp932(std::u16string(s, s + length));
}

inline AnsiString Narrow(const std::wstring& s) { return Narrow(s.data(), s.size()); }

// A NUL-terminated text the system filled in.
inline AnsiString NarrowZ(const wchar_t* s) { return Narrow(s, std::wcslen(s)); }
