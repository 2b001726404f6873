#pragma once
// Conversion between code page 932 bytes and UTF-16 / UTF-8, done
// explicitly with code page 932 whatever the system's ANSI code page is.
// On Windows: MultiByteToWideChar/WideCharToMultiByte(932); on Linux: iconv
// "CP932" (not "SHIFT_JIS": 0x81 0x60 must become U+FF5E). Characters that
// do not convert become '?'.

#include <cstddef>
#include <string>

#include "AnsiText.h"

std::u16string Cp932ToUtf16(const AnsiString& s);
AnsiString Utf16ToCp932(const std::u16string& s);

// Code page 932 bytes of UTF-8 text, and back.
AnsiString Utf8ToCp932(const std::string& utf8);
std::string Cp932ToUtf8(const AnsiString& s);

namespace cp932detail {
// The converted text of `utf8` (up to its first NUL), converted once and
// kept for the life of the program.
const AnsiString& CachedLiteral(const char* utf8, std::size_t capacity);
}  // namespace cp932detail

// Code page 932 bytes of a UTF-8 literal: every Japanese literal of the
// program goes through this (sources are UTF-8). The result stays valid for
// the life of the program. Only arrays are taken, never a `const char*`, so
// that the cache cannot grow with run-time texts: those go through
// Utf8ToCp932. The cache is keyed by the text, not by its address, so even
// a constant array rebuilt at the same address converts afresh.
template <std::size_t N>
const AnsiString& Sjis(const char (&utf8)[N]) {
    return cp932detail::CachedLiteral(utf8, N);
}
// A writable buffer is no literal.
template <std::size_t N>
const AnsiString& Sjis(char (&utf8)[N]) = delete;
