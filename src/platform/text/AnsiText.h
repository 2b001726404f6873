#pragma once
// Byte strings in code page 932 and the helpers that work on them.
// Every text inside Kovira (list lines, paths, settings, messages) is an
// AnsiString holding code page 932 bytes; conversion happens only at the
// platform boundary (Cp932.h).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

using AnsiString = std::string;

// Lead bytes of code page 932. Trail bytes (0x40-0x7E, 0x80-0xFC) overlap
// ASCII, so a byte can only be classified from the start of its string.
inline bool IsLeadByte932(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Length in bytes (1 or 2) of the character that starts at `i` of `s`; a
// lead byte at the very end counts as one.
inline std::size_t CharLen(std::string_view s, std::size_t i) {
    return (IsLeadByte932(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

enum class ByteKind { Single, Lead, Trail };

// Class of the byte at zero-based `index`, scanning from the start of `s`.
ByteKind ByteType(const AnsiString& s, std::size_t index);

// One-based position of the first occurrence of `sub` in `s` that begins
// on a character boundary; 0 when there is none (or `sub` is empty).
std::size_t AnsiPos(const AnsiString& sub, const AnsiString& s);

// Zero-based byte offset of the first `ch` at a character boundary in `s`
// at or after `from`, or npos. `ch` must be a single-byte character.
std::size_t FindChar(const AnsiString& s, char ch, std::size_t from = 0);

// One-based position of the last byte of `s` that is one of `delimiters`
// and is a single-byte character (never a trail byte); 0 when none.
std::size_t LastDelimiter(const AnsiString& delimiters, const AnsiString& s);

// True when the last character of `s` is the single-byte character `ch`
// (a trail byte equal to `ch` does not count).
bool EndsWithChar(const AnsiString& s, char ch);

// The platform's ANSI upper-casing under code page 932: ASCII letters, and
// the double-byte full-width Latin, Greek and Cyrillic letters and small
// Roman numerals. Every upper case has as many bytes as its lower case, so
// byte positions carry over from the result to `s`.
AnsiString AnsiUpperCase(const AnsiString& s);

// Equal after AnsiUpperCase: letter case ignored as the platform folds it.
bool SameText(const AnsiString& a, const AnsiString& b);

// The platform's text-to-integer conversion: optional leading blanks, an
// optional sign, then decimal digits, or "$"/"0x"/"0X" and hex digits.
// Anything else (including an empty text or overflow of 32 bits) throws
// EConvertError "'%s' は整数ではありません".
std::int32_t StrToInt(const AnsiString& s);
bool TryStrToInt(const AnsiString& s, std::int32_t& value);

AnsiString IntToStr(long long value);

// Cuts `s` to at most `maxBytes` bytes without leaving a lone lead byte.
AnsiString CutToBytes(const AnsiString& s, std::size_t maxBytes);

// Replaces the first "%s" or "%d" in `pattern` with `arg`.
AnsiString FormatOne(const AnsiString& pattern, const AnsiString& arg);

// `pattern` with each %1 ... %9 replaced by its argument (one without an
// argument stays as it is): the form of the catalogues' messages, whose
// translations may put the arguments in another order.
AnsiString WithArguments(const AnsiString& pattern, std::initializer_list<AnsiString> args);
