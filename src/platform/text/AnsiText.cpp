/*
 * Walks code page 932 strings from byte 0, one character at a time by CharLen, so that a trail
 * byte equal to a backslash or a letter is not taken for one. Searching, folding, cutting and
 * filling in placeholders rest on that walk, directly or through ByteType, while number parsing
 * reads plain bytes. Only StrToInt turns a failure into an exception.
 */
#include "AnsiText.h"

#include <cctype>
#include <climits>

#include "Errors.h"

// `index` must lie inside `s`, since the byte there is read unchecked. In 0x83 0x5C 0x41, index 1
// is the Trail of the pair begun at 0, index 2 a Single.
ByteKind ByteType(const AnsiString& s, std::size_t index) {
    std::size_t i = 0;
    while (i < index) {
        if (IsLeadByte932(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
            if (i + 1 == index) return ByteKind::Trail;
            i += 2;
        } else {
            ++i;
        }
    }
    return IsLeadByte932(static_cast<unsigned char>(s[index])) ? ByteKind::Lead : ByteKind::Single;
}

std::size_t AnsiPos(const AnsiString& sub, const AnsiString& s) {
    if (sub.empty() || sub.size() > s.size()) return 0;
    const std::size_t last = s.size() - sub.size();
    for (std::size_t i = 0; i <= last; i += CharLen(s, i)) {
        if (s.compare(i, sub.size(), sub) == 0) return i + 1;
    }
    return 0;
}

std::size_t FindChar(const AnsiString& s, char ch, std::size_t from) {
    // Walk from the start so that `from` itself need not be a boundary we trust.
    std::size_t i = 0;
    while (i < s.size()) {
        // A `from` in the middle of a pair is passed over: in 0x83 0x5C 0x5C, a backslash sought
        // from 1 is found at 2.
        if (i >= from && s[i] == ch) return i;
        i += CharLen(s, i);
    }
    return AnsiString::npos;
}

std::size_t LastDelimiter(const AnsiString& delimiters, const AnsiString& s) {
    std::size_t found = 0;
    // Runs forward to the end, later hits replacing earlier ones, because a backward scan could
    // not tell a trail byte.
    for (std::size_t i = 0; i < s.size(); i += CharLen(s, i)) {
        if (CharLen(s, i) == 1 && delimiters.find(s[i]) != AnsiString::npos) found = i + 1;
    }
    return found;
}

bool EndsWithChar(const AnsiString& s, char ch) {
    if (s.empty() || s.back() != ch) return false;
    // The scan is paid for only when the last byte matches; it rejects a text ending in 0x83 0x5C
    // when `ch` is a backslash.
    return ByteType(s, s.size() - 1) == ByteKind::Single;
}

namespace {
// The double-byte lower-case letters of code page 932 whose upper case is
// in the code page too: code - first + upper. Cyrillic skips trail byte
// 0x7F; the small Roman numerals have two codes each (NEC-selected and IBM
// rows), both folding to the one row of capitals.
struct CaseRange {
    std::uint16_t first, last, upper;
};
constexpr CaseRange kDoubleByteCases[] = {
    {0x8281, 0x829A, 0x8260},  // full-width a-z
    {0x83BF, 0x83D6, 0x839F},  // Greek
    {0x8470, 0x847E, 0x8440},  // Cyrillic a-n
    {0x8480, 0x8491, 0x844F},  // Cyrillic o-ya
    {0xEEEF, 0xEEF8, 0x8754},  // small Roman numerals i-x
    {0xFA40, 0xFA49, 0x8754},
};

std::uint16_t UpperDoubleByte(std::uint16_t code) {
    for (const CaseRange& r : kDoubleByteCases) {
        // For example 0x847E gives 0x844E and 0x8480 gives 0x844F, so the two Cyrillic rows join
        // without a gap.
        if (code >= r.first && code <= r.last) return static_cast<std::uint16_t>(code - r.first + r.upper);
    }
    return code;
}
}  // namespace

AnsiString AnsiUpperCase(const AnsiString& s) {
    AnsiString out = s;
    for (std::size_t i = 0; i < out.size(); i += CharLen(out, i)) {
        if (CharLen(out, i) == 2) {
            const auto code = static_cast<std::uint16_t>((static_cast<unsigned char>(out[i]) << 8) |
                                                         static_cast<unsigned char>(out[i + 1]));
            const std::uint16_t upper = UpperDoubleByte(code);
            // The new first byte is a lead byte too, so the loop's CharLen still steps over the
            // whole pair.
            out[i] = static_cast<char>(upper >> 8);
            out[i + 1] = static_cast<char>(upper & 0xFF);
        } else if (out[i] >= 'a' && out[i] <= 'z') {
            out[i] = static_cast<char>(out[i] - 'a' + 'A');
        }
    }
    return out;
}

bool SameText(const AnsiString& a, const AnsiString& b) {
    // Letters of double-byte characters' second bytes are not letters: compare
    // the upper-cased texts, which leave those bytes alone.
    return a.size() == b.size() && AnsiUpperCase(a) == AnsiUpperCase(b);
}

// `value` is written only on success; a blank after the digits is a failure.
bool TryStrToInt(const AnsiString& s, std::int32_t& value) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches an empty or blank text and a bare sign or hex prefix, which have no digit.
    if (i >= s.size()) return false;
    unsigned long long magnitude = 0;
    for (; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so the 64-bit product cannot overflow, however long the text.
        if (magnitude > 0xFFFFFFFFull) return false;
    }
    if (base == 10) {
        // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is
        // refused.
        const unsigned long long limit = negative ? 2147483648ull : 2147483647ull;
        if (magnitude > limit) return false;
        value = negative ? static_cast<std::int32_t>(-static_cast<long long>(magnitude))
                         : static_cast<std::int32_t>(magnitude);
    } else {
        // Hex literals cover the whole 32-bit pattern, as the platform's does.
        const auto bits = static_cast<std::uint32_t>(magnitude);
        const auto v = static_cast<std::int32_t>(bits);
        // "$FFFFFFFF" gives -1; a minus negates the pattern modulo 2^32, so "-$FFFFFFFF" gives 1.
        value = negative ? static_cast<std::int32_t>(0u - bits) : v;
    }
    return true;
}

std::int32_t StrToInt(const AnsiString& s) {
    std::int32_t value = 0;
    if (!TryStrToInt(s, value)) throw MakeConvertError(s);
    return value;
}

AnsiString IntToStr(long long value) { return std::to_string(value); }

AnsiString CutToBytes(const AnsiString& s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    std::size_t end = maxBytes;
    // Only the last kept byte can be half a character: 0x41 0x83 0x5C cut to 2 bytes becomes 0x41
    // alone.
    if (end > 0 && ByteType(s, end - 1) == ByteKind::Lead) --end;
    return s.substr(0, end);
}

// `arg` is not searched itself, so a path containing "%s" survives; without a placeholder `arg` is
// dropped.
AnsiString FormatOne(const AnsiString& pattern, const AnsiString& arg) {
    for (std::size_t i = 0; i + 1 < pattern.size(); i += CharLen(pattern, i)) {
        if (pattern[i] == '%' && (pattern[i + 1] == 's' || pattern[i + 1] == 'd'))
            return pattern.substr(0, i) + arg + pattern.substr(i + 2);
    }
    return pattern;
}

AnsiString WithArguments(const AnsiString& pattern, std::initializer_list<AnsiString> args) {
    AnsiString out;
    out.reserve(pattern.size() + 32);
    for (std::size_t i = 0; i < pattern.size(); i += CharLen(pattern, i)) {
        const std::size_t n = CharLen(pattern, i);
        if (n == 1 && pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const std::size_t k = static_cast<std::size_t>(pattern[i + 1] - '1');
            // "%1" is argument 0; with two arguments "%3" falls through and is copied as text.
            if (k < args.size()) {
                out += *(args.begin() + k);
                ++i;
                continue;
            }
        }
        out.append(pattern, i, n);
    }
    return out;
}
