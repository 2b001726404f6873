#pragma once
// Conversion between code page 932 bytes and UTF-16 / UTF-8, done
// explicitly with code page 932 whatever the system's ANSI code page is.
// On Windows: MultiByteToWideChar/WideCharToMultiByte(932); on Linux: iconv
// "CP932" (not "SHIFT_JIS": 0x81 0x60 must become U+FF5E).

#include <string>

#include "AnsiText.h"

std::u16string Cp932ToUtf16(const AnsiString& s);
AnsiString Utf16ToCp932(const std::u16string& s);

// Code page 932 bytes of a UTF-8 text. Every Japanese literal of the
// program goes through this (sources are UTF-8); results are cached, so
// the returned reference stays valid for the life of the program.
const AnsiString& Sjis(const char* utf8);

// UTF-8 of code page 932 bytes, for tests and diagnostics.
std::string Cp932ToUtf8(const AnsiString& s);
