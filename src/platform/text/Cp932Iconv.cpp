// Linux: iconv with "CP932" (glibc's table matches Windows' code page 932).
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "Cp932.h"

namespace {

// How one encoding is read and written where iconv cannot go on.
struct Encoding {
    const char* Name;
    std::string_view Question;               // '?' in this encoding
    std::size_t (*CharSize)(const char* p, std::size_t left);  // bytes of the character at p
};

std::size_t OneByte(const char*, std::size_t) { return 1; }
std::size_t OneUnit16(const char*, std::size_t left) { return left < 2 ? left : 2; }
// A UTF-8 sequence: its first byte and the continuation bytes after it.
std::size_t Utf8Sequence(const char* p, std::size_t left) {
    std::size_t n = 1;
    while (n < left && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) ++n;
    return n;
}

// Constants, made before any code runs: literals of other files' static
// objects are converted before this file's dynamic initializers would run.
constexpr Encoding Cp932{"CP932", "?", &OneByte};
constexpr Encoding Utf8{"UTF-8", "?", &Utf8Sequence};
constexpr Encoding Utf16{"UTF-16LE", std::string_view("?\0", 2), &OneUnit16};

std::string Convert(const Encoding& to, const Encoding& from, const char* data, std::size_t size) {
    if (size == 0) return {};
    iconv_t cd = iconv_open(to.Name, from.Name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    // Any of these encodings takes at most 4 bytes per input byte.
    std::vector<char> out(size * 4 + 16);
    char* in = const_cast<char*>(data);
    std::size_t inLeft = size;
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG || outLeft < to.Question.size()) break;  // cannot happen with the size above
        // An invalid, incomplete or unmappable character: '?' in its place,
        // as the Windows conversion substitutes rather than failing.
        outPtr = std::copy(to.Question.begin(), to.Question.end(), outPtr);
        outLeft -= to.Question.size();
        const std::size_t skip = from.CharSize(in, inLeft);
        in += skip;
        inLeft -= skip;
    }
    iconv_close(cd);
    return std::string(out.data(), static_cast<std::size_t>(outPtr - out.data()));
}

// Bytes below 0x80 are the same characters in code page 932 and UTF-8
// (glibc's CP932 keeps 0x5C and 0x7E as ASCII): such texts, every path of
// most lists, need no converter.
bool IsAscii(const std::string& s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::u16string Cp932ToUtf16(const AnsiString& s) {
    const std::string bytes = Convert(Utf16, Cp932, s.data(), s.size());
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return out;
}

AnsiString Utf16ToCp932(const std::u16string& s) {
    std::string bytes(s.size() * 2, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) {
        bytes[2 * i] = static_cast<char>(s[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(s[i] >> 8);
    }
    return Convert(Cp932, Utf16, bytes.data(), bytes.size());
}

AnsiString Utf8ToCp932(const std::string& utf8) {
    return IsAscii(utf8) ? utf8 : Convert(Cp932, Utf8, utf8.data(), utf8.size());
}

std::string Cp932ToUtf8(const AnsiString& s) { return IsAscii(s) ? s : Convert(Utf8, Cp932, s.data(), s.size()); }
