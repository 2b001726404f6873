// libFuzzer target over the user.DOSATTRIB codec of the Linux file services.
// Byte 0 says whether the object is a regular file (bit 0); bytes 1 to 4
// are the word a write asks for, bytes 5 to 12 a creation time (both
// little-endian); the rest is the value as found on disk.
// - A value Decode refuses leaves the output as it was and says why: the
//   services have nothing to rewrite it from.
// - A text value is taken exactly when the C library's sscanf("%x"), which
//   Samba reads it with, finds a number, and as that number.
// - A value it takes, written back with the same word or with the word the
//   write asks for, parses back to the same fields, unless the rewrite is
//   more than Samba reads (the services then refuse to write it); a file's
//   rewrite has no folder bit; levels 3 and 4 stay readable by ksmbd and
//   levels 1 to 3 by Wine.
// - A new value is level 3 and read by Samba's rules, ksmbd and Wine.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PeerReaders.h"
#include "platform/files/posix/DosAttrib.h"

namespace {

using dosattrib::Value;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool Same(const Value& a, const Value& b) {
    return a.Version == b.Version && a.Attributes == b.Attributes && a.TextNul == b.TextNul && a.Flags == b.Flags &&
           a.ValidFlags == b.ValidFlags && a.EaSize == b.EaSize && a.Size == b.Size && a.AllocSize == b.AllocSize &&
           a.CreateTime == b.CreateTime && a.ChangeTime == b.ChangeTime && a.WriteTime == b.WriteTime &&
           a.ITime == b.ITime && a.Name == b.Name;
}

std::uint64_t Little(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

// The bytes of `value` written back parse to it again, and the readers of
// the other programs see its word where they read its version.
void CheckWrittenBack(const Value& value) {
    const std::string bytes = dosattrib::Encode(value);
    Value back;
    AnsiString why;
    if (bytes.size() > dosattrib::MaxBytes) {
        Check(!dosattrib::Decode(bytes, back, why), "a rewrite longer than Samba reads was taken");
        return;
    }
    Check(dosattrib::Decode(bytes, back, why), "a rewrite does not parse");
    Check(Same(back, value), "a rewrite parses to other fields");
    const bool level3Text = value.Version == 3 && (value.ValidFlags & dosattrib::ValidAttrib);
    if (value.Version == 4 || (value.Version == 3 && (!level3Text || value.Attributes <= 0xFFFFFFF))) {
        const peers::KsmbdView k = peers::KsmbdReads(bytes);
        Check(k.read && k.version == value.Version && k.attributes == value.Attributes &&
                  k.createTime == value.CreateTime,
              "ksmbd misreads a level 3 or 4");
    }
    const bool textHoldsWord = value.Version == dosattrib::HexText || value.Version <= 2 || level3Text;
    if (textHoldsWord && bytes.size() <= 64)
        Check(peers::WineReads(bytes) == static_cast<long>(value.Attributes & 0x6), "Wine misreads the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 13) return 0;
    const bool regularFile = data[0] & 1;
    const auto word = static_cast<std::uint32_t>(Little(data + 1, 4));
    const std::uint64_t createTime = Little(data + 5, 8);
    const std::string bytes(reinterpret_cast<const char*>(data + 13), size - 13);

    Value sentinel;
    sentinel.Attributes = 0x5A5A5A5A;
    sentinel.Name = "sentinel";
    Value value = sentinel;
    AnsiString why;
    const bool taken = dosattrib::Decode(bytes, value, why);

    // A text with at most a closing NUL is Samba's sscanf("%x") case.
    const std::size_t nul = bytes.find('\0');
    if (nul == std::string::npos || nul + 1 == bytes.size()) {
        const std::string text = bytes.substr(0, nul);
        unsigned scanned = 0;
        const bool number = std::sscanf(text.c_str(), "%x", &scanned) == 1;
        Check(taken == (number && !bytes.empty() && bytes.size() <= dosattrib::MaxBytes),
              "a text taken where sscanf finds no number, or the other way");
        if (taken) Check(value.Version == dosattrib::HexText && value.Attributes == scanned, "text read otherwise");
    }

    if (!taken) {
        Check(!why.empty(), "refused without a reason");
        Check(Same(value, sentinel), "a refused value changed the output");
    } else {
        Check(!bytes.empty() && bytes.size() <= dosattrib::MaxBytes, "a value Samba cannot read was taken");
        CheckWrittenBack(value);
        const Value next = dosattrib::Rewritten(value, word, 0x27, regularFile);
        Check((next.Attributes & 0x27) == (word & 0x27), "the write lost bits it was asked for");
        Check((next.Attributes & ~0x37u) == (value.Attributes & ~0x37u), "the write changed bits it was not asked for");
        Check(regularFile ? !(next.Attributes & 0x10) : (next.Attributes & 0x10) == (value.Attributes & 0x10),
              "a file's rewrite keeps the folder bit, or a folder's loses it");
        CheckWrittenBack(next);
    }

    const std::string fresh = dosattrib::EncodeNew(word & 0x27, createTime);
    Value made;
    Check(dosattrib::Decode(fresh, made, why), "a new value does not parse");
    Check(made.Version == 3 && made.Attributes == (word & 0x27) && made.ValidFlags == dosattrib::ValidAttrib &&
              made.CreateTime == createTime,
          "a new value parses to other fields");
    CheckWrittenBack(made);
    return 0;
}
