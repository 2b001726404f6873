/*
 * Converts paths and entry names between code page 932 and UTF-8, refusing whatever has no exact
 * form on the other side. Both directions run through Convert, on two iconv descriptors that live
 * as long as the object. Going to Linux, separators are changed while the path is still code page
 * 932, since only there can a 0x5C trail byte be told from a real one; coming back, a name is
 * accepted only if it converts to the same bytes again.
 */
#include "NativeNames.h"

#include <cerrno>
#include <stdexcept>

#include "PosixTexts.h"
#include "platform/text/Cp932.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// True when every byte is ASCII: code page 932 and UTF-8 agree there.
bool IsAscii(const std::string& s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

NativeNames::NativeNames()
    : toUtf8_(iconv_open("UTF-8", "CP932")), toCp932_(iconv_open("CP932", "UTF-8")) {
    if (!toUtf8_ || !toCp932_) throw std::runtime_error("iconv has no CP932 converter");
}

bool NativeNames::Convert(iconv_t cd, const std::string& in, std::string& out) {
    // The descriptor is reused, so state left by an earlier, perhaps failed, conversion is cleared
    // first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(in.size() * 3 + 8);  // a half-width kana byte becomes 3 bytes of UTF-8
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    // A count of inexact conversions is not -1 and passes here; ToListName finds those by
    // converting back. The second call flushes what iconv still holds.
    const bool done = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) &&
                      iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1);
    out.resize(out.size() - dstLeft);
    return done && srcLeft == 0;
}

bool NativeNames::ToNativePath(const AnsiString& path, std::string& native, AnsiString& why) {
    if (path.empty()) {
        why = posixfiles::Say("the path is empty");
        return false;
    }
    if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
        why = posixfiles::Say("a path with a drive letter does not exist on Linux");
        return false;
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        why = posixfiles::Say("UNC and device paths do not exist on Linux");
        return false;
    }
    // In place in `native`, whose buffer a caller reuses: a path is
    // converted for every attribute call.
    native.assign(path);
    bool ascii = true;
    for (std::size_t i = 0; i < native.size(); ++i) {
        const char c = native[i];
        if (c == '\0') {
            why = posixfiles::Say("the path holds a 0 byte");
            return false;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            if (IsLeadByte932(static_cast<unsigned char>(c))) ++i;  // its trail byte may be 0x5C
        } else if (c == '\\') {
            native[i] = '/';
        }
    }
    if (ascii) return true;
    // Convert resizes its output before it reads its input, so the two must be separate strings.
    const AnsiString slashed = std::move(native);
    if (!Convert(toUtf8_.get(), slashed, native)) {
        why = posixfiles::Say("the path holds bytes that do not read as code page 932 characters");
        return false;
    }
    return true;
}

bool NativeNames::ToListName(const std::string& name, AnsiString& out) {
    if (IsAscii(name)) {
        out = name;
    } else {
        std::string back;
        // A false return can leave `out` partly filled, so callers must not use it then.
        if (!Convert(toCp932_.get(), name, out) || !Convert(toUtf8_.get(), out, back) || back != name) return false;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        // A pair is skipped whole, or its 0x5C trail byte would be refused as a separator.
        if (IsLeadByte932(c) && i + 1 < out.size()) {
            ++i;
            continue;
        }
        if (c < 0x20 || c == '\\' || c == '"') return false;
    }
    return !out.empty();
}
