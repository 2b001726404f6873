#pragma once
// How the two other programs that share user.DOSATTRIB values read them,
// as their sources have it, for the codec's tests and its fuzz target:
// ksmbd, the kernel's SMB server, cannot run here; Wine's own reading is
// tried for real by the interop tier.

#include <cstdint>
#include <cstdlib>
#include <string>

namespace peers {

// ksmbd (fs/smb/server/ndr.c, ndr_decode_dos_attr): the text up to its NUL,
// the offset aligned to 2, a 16-bit version (3 or 4, nothing else), the
// same as 32 bits, then flags and attr, for 4 itime and create_time, for 3
// ea_size, size, alloc_size, create_time and change_time: nothing aligned.
struct KsmbdView {
    bool read = false;
    std::uint16_t version = 0;
    std::uint32_t attributes = 0;
    std::uint64_t createTime = 0;
};

inline KsmbdView KsmbdReads(const std::string& b) {
    KsmbdView view;
    if (b.empty()) return view;
    std::size_t at = 0;
    while (at < b.size() && b[at] != '\0') ++at;
    at = (at + 2) & ~std::size_t{1};
    const auto take = [&](std::size_t n, std::uint64_t& v) {
        if (at + n > b.size()) return false;
        v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
        at += n;
        return true;
    };
    std::uint64_t version = 0, again = 0, flags = 0, attributes = 0, skip = 0, create = 0;
    if (!take(2, version) || (version != 3 && version != 4) || !take(4, again) || again != version ||
        !take(4, flags) || !take(4, attributes))
        return view;
    const bool rest = version == 4 ? take(8, skip) && take(8, create)
                                   : take(4, skip) && take(8, skip) && take(8, skip) && take(8, create) && take(8, skip);
    if (!rest) return view;
    view.read = true;
    view.version = static_cast<std::uint16_t>(version);
    view.attributes = static_cast<std::uint32_t>(attributes);
    view.createTime = create;
    return view;
}

// Wine (dlls/ntdll/unix/file.c, parse_samba_dos_attrib_data): at most 64
// bytes are asked for; the text must start "0x" and strtol must end at the
// text's end, its NUL; H and S are taken from it. -1: nothing read.
inline long WineReads(const std::string& b) {
    if (b.size() > 64 || b.size() <= 2 || b[0] != '0' || b[1] != 'x') return -1;
    const std::string text(b.c_str());
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 16);
    return *end ? -1 : value & 0x6;
}

}  // namespace peers
