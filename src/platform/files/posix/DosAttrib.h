#pragma once
// Samba's DOS attribute value (the extended attribute user.DOSATTRIB), read
// and written without Samba's libraries. The forms found on disk:
//
// - Hex text, "0x22", with or without a closing NUL: what Wine writes (H and
//   S only, no NUL) and old Samba wrote; Samba still reads it (its level
//   0xFFFF) with sscanf("%x"), so "22", " 0x22" and "0x22\n" are H A for
//   it too, and so they are read here.
// - NDR, little-endian: a NUL-terminated ASCII hex text ("0x22" for levels
//   1 to 3, empty from level 4 on), then uint16 version and uint16 level
//   (the same number), each aligned to 2, then the level's structure aligned
//   to 4, every 32- and 64-bit field aligned to 4:
//     1  attrib, ea_size, size, alloc_size, create_time, change_time
//     2  flags, attrib, ea_size, size, alloc_size, create_time, change_time,
//        write_time, name (UTF-8, NUL-terminated)
//     3  valid_flags, attrib, ea_size, size, alloc_size, create_time,
//        change_time
//     4  valid_flags, attrib, itime, create_time
//     5  valid_flags, attrib, create_time
//   smbd of Samba 4.x writes level 5: 00 00 05 00 05 00 00 00 11 00 00 00
//   06 00 00 00 + creation time for H S.
//
// Bytes after the structure are ignored, as Samba ignores them.

#include <cstdint>
#include <string>

#include "platform/text/AnsiText.h"

namespace dosattrib {

// Samba reads at most this many bytes of the value; a longer one it cannot
// read at all.
constexpr std::size_t MaxBytes = 256;
// Version of the hex text form.
constexpr std::uint16_t HexText = 0xFFFF;
// valid_flags bits of levels 3 to 5.
constexpr std::uint32_t ValidAttrib = 0x1;
constexpr std::uint32_t ValidCreateTime = 0x10;

// A decoded value: the version and every field of its level (the others
// stay zero), so that writing it back keeps what the level holds.
struct Value {
    std::uint16_t Version = HexText;
    std::uint32_t Attributes = 0;
    bool TextNul = false;          // HexText: the text ended with a NUL
    std::uint32_t Flags = 0;       // 2
    std::uint32_t ValidFlags = 0;  // 3, 4, 5
    std::uint32_t EaSize = 0;      // 1, 2, 3
    std::uint64_t Size = 0;        // 1, 2, 3
    std::uint64_t AllocSize = 0;   // 1, 2, 3
    std::uint64_t CreateTime = 0;  // 1 to 5 (FILETIME)
    std::uint64_t ChangeTime = 0;  // 1, 2, 3
    std::uint64_t WriteTime = 0;   // 2
    std::uint64_t ITime = 0;       // 4
    std::string Name;              // 2
};

// Decodes `bytes` as Samba does. False, with the reason in code page 932 in
// `why`, where Samba cannot read them: empty, over MaxBytes, a text in
// which sscanf("%x") finds no number, truncated (a level 2 without its
// name's NUL too), the version 0xFFFF in binary, a level other than the
// version, or a version Samba does not define. Never a guessed value.
bool Decode(const std::string& bytes, Value& out, AnsiString& why);

// The bytes of `value` in its own form and version. The hex text of levels
// 1 to 3 is made from the attribute word, as Samba makes it; that of level 3
// zero-padded so that ksmbd finds the version where Samba put it.
std::string Encode(const Value& value);

// `value` with another attribute word; levels 3 to 5 mark it valid.
Value WithAttributes(Value value, std::uint32_t attributes);

// What a write gives `value`: the bits `settable` names from `word`, the
// others kept, except that a regular file's value loses the folder bit
// 0x10, as Samba's own write takes it off (Samba would go on showing the
// file as a folder).
Value Rewritten(const Value& value, std::uint32_t word, std::uint32_t settable, bool regularFile);

// What an object that has no value gets: level 3, the one form that Samba
// (levels 1 to 5 and the text), ksmbd (levels 3 and 4 only) and Wine (the
// text before the first NUL only, so levels 1 to 3) all read. Its text is
// laid out for ksmbd's reader (Encode). `createTime` goes into the
// creation time without the flag that would make it valid: Samba then keeps
// working the creation time out for itself, as it did without a value,
// while ksmbd, which takes the field as it is, sees the time it would have
// taken itself (the file's birth time, else its change time).
std::string EncodeNew(std::uint32_t attributes, std::uint64_t createTime);

}  // namespace dosattrib
