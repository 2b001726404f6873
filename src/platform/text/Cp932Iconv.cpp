// Linux: iconv with "CP932" (glibc's table matches Windows' code page 932).
#include <iconv.h>

#include <cerrno>
#include <vector>

#include "Cp932.h"

namespace {
std::string Convert(const char* to, const char* from, const char* data, std::size_t size, std::size_t unit) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::vector<char> out(size * 4 + 16);
    char* in = const_cast<char*>(data);
    std::size_t inLeft = size;
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) break;  // cannot happen with the size above
        // Invalid or incomplete sequence: emit '?' and skip one input unit, as the
        // Windows conversion substitutes rather than failing.
        if (outLeft < 2) break;
        if (unit == 1) { *outPtr++ = '?'; --outLeft; }
        else { *outPtr++ = '?'; *outPtr++ = 0; outLeft -= 2; }
        in += unit;
        inLeft -= unit;
    }
    iconv_close(cd);
    return std::string(out.data(), static_cast<std::size_t>(outPtr - out.data()));
}
}  // namespace

std::u16string Cp932ToUtf16(const AnsiString& s) {
    std::string bytes = Convert("UTF-16LE", "CP932", s.data(), s.size(), 1);
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) | (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return out;
}

AnsiString Utf16ToCp932(const std::u16string& s) {
    std::string bytes(s.size() * 2, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) {
        bytes[2 * i] = static_cast<char>(s[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(s[i] >> 8);
    }
    return Convert("CP932", "UTF-16LE", bytes.data(), bytes.size(), 2);
}
