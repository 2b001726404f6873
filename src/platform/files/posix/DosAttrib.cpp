#include "DosAttrib.h"

#include <stdexcept>

#include "PosixTexts.h"

namespace dosattrib {
namespace {

// Keeps a reference to the bytes, so the string must outlive the reader. A failed read may already
// have moved the position, so reading can't be resumed after one.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}

    // NDR alignment counts from the start of the value.
    bool Align(std::size_t n) {
        // Rounds up to a multiple of n: position 5 with n = 4 gives 8. This can land past the end,
        // so callers must test the result before subtracting the position from the size, which
        // would otherwise wrap around.
        pos_ = (pos_ + n - 1) / n * n;
        return pos_ <= bytes_.size();
    }
    bool U16(std::uint16_t& v) {
        if (!Align(2) || bytes_.size() - pos_ < 2) return false;
        v = static_cast<std::uint16_t>(Byte(0) | Byte(1) << 8);
        pos_ += 2;
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (!Align(4) || bytes_.size() - pos_ < 4) return false;
        v = Byte(0) | Byte(1) << 8 | Byte(2) << 16 | static_cast<std::uint32_t>(Byte(3)) << 24;
        pos_ += 4;
        return true;
    }
    // 64-bit sizes and times are aligned to 4 only (NDR's udlong).
    bool U64(std::uint64_t& v) {
        std::uint32_t low = 0, high = 0;
        if (!U32(low) || !U32(high)) return false;
        v = static_cast<std::uint64_t>(high) << 32 | low;
        return true;
    }
    // A NUL-terminated string; without a NUL it takes the rest, as Samba's
    // reader does.
    std::string Text() {
        const std::size_t nul = bytes_.find('\0', pos_);
        const std::size_t end = nul == std::string::npos ? bytes_.size() : nul;
        std::string text = bytes_.substr(pos_, end - pos_);
        pos_ = nul == std::string::npos ? end : end + 1;
        return text;
    }
    bool AtEnd() const { return pos_ >= bytes_.size(); }

private:
    // Goes through unsigned char because a plain char of 0x80 or more may be negative and would
    // smear its sign bits over the higher bytes.
    std::uint32_t Byte(std::size_t i) const { return static_cast<unsigned char>(bytes_[pos_ + i]); }
    const std::string& bytes_;
    std::size_t pos_ = 0;
};

class Writer {
public:
    void Align(std::size_t n) {
        while (bytes_.size() % n != 0) bytes_ += '\0';
    }
    void U16(std::uint16_t v) {
        Align(2);
        bytes_ += static_cast<char>(v & 0xFF);
        bytes_ += static_cast<char>(v >> 8);
    }
    void U32(std::uint32_t v) {
        Align(4);
        for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void U64(std::uint64_t v) {
        U32(static_cast<std::uint32_t>(v));
        U32(static_cast<std::uint32_t>(v >> 32));
    }
    void Text(const std::string& text) {
        bytes_ += text;
        bytes_ += '\0';
    }
    // Moves the buffer out, so it must be the last call on a writer.
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// "0x%x", without printf's cost on every row of a restore.
std::string Hex(std::uint32_t attributes) {
    // Eight digits hold any 32-bit word. They are collected lowest first and then read backwards;
    // the do loop runs once even for 0, giving "0x0".
    char digits[8];
    std::size_t n = 0;
    do {
        digits[n++] = "0123456789abcdef"[attributes & 0xF];
        attributes >>= 4;
    } while (attributes != 0);
    std::string text = "0x";
    while (n > 0) text += digits[--n];
    return text;
}

// The text a level-3 value starts with: "0x" and the word, zero-padded to
// 2, 3, 6 or 7 digits. Samba takes the word from the structure; Wine reads
// this text (strtol stops at its NUL); ksmbd reads the version right after
// the text aligned to 2 and the level as 32 bits after that, which lands
// where Samba's layout puts it only when the version falls 2 bytes past a
// multiple of 4: texts of 4, 5, 8 or 9 characters. A word of 8 digits
// cannot be written so.
std::string Level3Text(std::uint32_t attributes) {
    std::string text = Hex(attributes);
    const std::size_t digits = text.size() - 2;
    const std::size_t width = digits <= 2 ? 2 : digits == 3 ? 3 : digits <= 6 ? 6 : digits;
    text.insert(2, width - digits, '0');
    return text;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The text as Samba reads it, with the C library's sscanf("%x") (GNU's):
// white space, a sign, "0x", hex digits up to the first other byte; the
// number as strtoul takes it (all ones when it overflows 64 bits, a minus
// negating it), cut to 32 bits. False where sscanf converts nothing: Samba
// then takes whatever its variable held, a word nobody can know.
bool ScanHex(const std::string& text, std::uint32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool number = false;
    if (i < text.size() && text[i] == '0') {
        number = true;
        if (++i < text.size() && (text[i] | 0x20) == 'x') ++i;
    }
    std::uint64_t n = 0;
    bool overflow = false;
    for (; i < text.size() && IsHexDigit(text[i]); ++i) {
        number = true;
        const char c = text[i];
        overflow = overflow || (n >> 60) != 0;
        n = n << 4 | static_cast<std::uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    if (!number) return false;
    if (overflow) n = ~std::uint64_t{0};
    else if (negative) n = 0 - n;
    value = static_cast<std::uint32_t>(n);
    return true;
}

AnsiString Truncated(const std::string& bytes) {
    return posixfiles::Say("the value is cut short (%1 bytes)", {IntToStr(static_cast<long long>(bytes.size()))});
}

bool ReadLevel(Reader& in, Value& v) {
    switch (v.Version) {
    case 1:
        return in.U32(v.Attributes) && in.U32(v.EaSize) && in.U64(v.Size) && in.U64(v.AllocSize) &&
               in.U64(v.CreateTime) && in.U64(v.ChangeTime);
    case 2:
        if (!(in.U32(v.Flags) && in.U32(v.Attributes) && in.U32(v.EaSize) && in.U64(v.Size) &&
              in.U64(v.AllocSize) && in.U64(v.CreateTime) && in.U64(v.ChangeTime) && in.U64(v.WriteTime)))
            return false;
        // Samba's reader wants at least the name's NUL.
        if (in.AtEnd()) return false;
        v.Name = in.Text();
        return true;
    case 3:
        return in.U32(v.ValidFlags) && in.U32(v.Attributes) && in.U32(v.EaSize) && in.U64(v.Size) &&
               in.U64(v.AllocSize) && in.U64(v.CreateTime) && in.U64(v.ChangeTime);
    case 4:
        return in.U32(v.ValidFlags) && in.U32(v.Attributes) && in.U64(v.ITime) && in.U64(v.CreateTime);
    default:  // 5
        return in.U32(v.ValidFlags) && in.U32(v.Attributes) && in.U64(v.CreateTime);
    }
}

}  // namespace

bool Decode(const std::string& bytes, Value& out, AnsiString& why) {
    if (bytes.empty()) {
        why = posixfiles::Say("the value is empty");
        return false;
    }
    if (bytes.size() > MaxBytes) {
        why = posixfiles::Say("Samba reads no value of more than %1 bytes (%2 bytes)",
                             {IntToStr(static_cast<long long>(MaxBytes)), IntToStr(static_cast<long long>(bytes.size()))});
        return false;
    }
    Reader in(bytes);
    const std::string text = in.Text();
    Value v;
    if (in.AtEnd()) {
        // Nothing after the text: the hex text form.
        if (!ScanHex(text, v.Attributes)) {
            why = posixfiles::Say("a text that Samba cannot read as a hexadecimal number");
            return false;
        }
        v.TextNul = text.size() < bytes.size();
        out = v;
        return true;
    }
    std::uint16_t level = 0;
    if (!in.U16(v.Version) || !in.U16(level)) {
        why = Truncated(bytes);
        return false;
    }
    if (v.Version < 1 || v.Version > 5) {
        why = posixfiles::Say("version %1 is an unknown form", {IntToStr(v.Version)});
        return false;
    }
    if (level != v.Version) {
        why = posixfiles::Say("a value of version %1 holds the content of version %2", {IntToStr(v.Version), IntToStr(level)});
        return false;
    }
    if (!in.Align(4) || !ReadLevel(in, v)) {
        why = Truncated(bytes);
        return false;
    }
    out = v;
    return true;
}

std::string Encode(const Value& v) {
    if (v.Version == HexText) return v.TextNul ? Hex(v.Attributes) + '\0' : Hex(v.Attributes);
    if (v.Version < 1 || v.Version > 5) throw std::logic_error("DOSATTRIB version without a layout");
    Writer out;
    if (v.Version <= 2) out.Text(Hex(v.Attributes));
    else if (v.Version == 3 && (v.ValidFlags & ValidAttrib)) out.Text(Level3Text(v.Attributes));
    else out.Text(std::string());
    out.U16(v.Version);
    out.U16(v.Version);
    out.Align(4);
    switch (v.Version) {
    case 1:
        out.U32(v.Attributes), out.U32(v.EaSize), out.U64(v.Size), out.U64(v.AllocSize);
        out.U64(v.CreateTime), out.U64(v.ChangeTime);
        break;
    case 2:
        out.U32(v.Flags), out.U32(v.Attributes), out.U32(v.EaSize), out.U64(v.Size), out.U64(v.AllocSize);
        out.U64(v.CreateTime), out.U64(v.ChangeTime), out.U64(v.WriteTime);
        out.Text(v.Name);
        break;
    case 3:
        out.U32(v.ValidFlags), out.U32(v.Attributes), out.U32(v.EaSize), out.U64(v.Size), out.U64(v.AllocSize);
        out.U64(v.CreateTime), out.U64(v.ChangeTime);
        break;
    case 4:
        out.U32(v.ValidFlags), out.U32(v.Attributes), out.U64(v.ITime), out.U64(v.CreateTime);
        break;
    default:
        out.U32(v.ValidFlags), out.U32(v.Attributes), out.U64(v.CreateTime);
        break;
    }
    return out.Take();
}

Value WithAttributes(Value value, std::uint32_t attributes) {
    value.Attributes = attributes;
    // These versions carry a word telling which fields count, so the new attributes must be marked
    // there; for version 3 the mark also makes Encode write the hex text. Sizes, times and the
    // other flags are kept.
    if (value.Version >= 3 && value.Version <= 5) value.ValidFlags |= ValidAttrib;
    return value;
}

Value Rewritten(const Value& value, std::uint32_t word, std::uint32_t settable, bool regularFile) {
    constexpr std::uint32_t Directory = 0x10;
    std::uint32_t next = (value.Attributes & ~settable) | (word & settable);
    if (regularFile) next &= ~Directory;
    return WithAttributes(value, next);
}

std::string EncodeNew(std::uint32_t attributes, std::uint64_t createTime) {
    Value v;
    v.Version = 3;
    v.ValidFlags = ValidAttrib;
    v.Attributes = attributes;
    v.CreateTime = createTime;
    return Encode(v);
}

}  // namespace dosattrib
