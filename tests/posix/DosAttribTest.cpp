// The user.DOSATTRIB codec on the bytes Samba, Wine and smbclient write.
// The binary rows are laid out field by field as Samba's NDR places them;
// level 5 and 4 and the two level-3 layouts were read back by a real smbd
// (allinfo) when these rows were made.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "PeerReaders.h"
#include "PosixTestSupport.h"
#include "platform/files/posix/DosAttrib.h"

namespace posixtest {
namespace {

using dosattrib::Value;

// smbclient's "setmode v.txt +hs": level 5, H S, creation time.
const char* const smbclientLevel5 =
    "00" "00" "0500" "0500" "0000" "11000000" "06000000" "56ddaf69108ddd01";

struct DecodeCase {
    const char* name;
    // A std::string with its own length, because many of these values hold zero bytes. A literal
    // with a NUL inside needs the length spelled out, as in std::string("0x22\0", 5), or it would
    // end at the NUL.
    std::string bytes;
    // Plain hex text carries no version number, so Decode reports HexText for it; the binary rows
    // expect the number stored behind their text.
    std::uint16_t version;
    std::uint32_t attributes;
    std::uint64_t createTime;
    // False where Decode accepts more than Encode writes: "0X7" comes back with a small x, and the
    // "zz" after a complete level 5 structure is dropped.
    bool canonical;  // written back unchanged, byte for byte
};

const DecodeCase decodeCases[] = {
    {"WineHexText", "0x2", dosattrib::HexText, 0x2, 0, true},
    {"HexTextWithNul", std::string("0x22\0", 5), dosattrib::HexText, 0x22, 0, true},
    {"HexTextUpperX", "0X7", dosattrib::HexText, 0x7, 0, false},
    // Samba reads the text with sscanf("%x").
    {"HexTextWithoutPrefix", "22", dosattrib::HexText, 0x22, 0, false},
    {"HexTextWithASpaceAfterIt", "0x22 ", dosattrib::HexText, 0x22, 0, false},
    {"HexTextWithALineFeed", "0x22\n", dosattrib::HexText, 0x22, 0, false},
    {"HexTextWithJunkAfterIt", "0x2g", dosattrib::HexText, 0x2, 0, false},
    {"HexTextTooLongIsCut", "0x123456789", dosattrib::HexText, 0x23456789, 0, false},
    {"Level1", Hex("3078323000" "00" "0100" "0100" "0000" "20000000" "00000000" "0500000000000000"
                   "0010000000000000" "0400000000000000" "0500000000000000"),
     1, 0x20, 4, true},
    {"Level2", Hex("30783100" "0200" "0200" "00000000" "01000000" "00000000" "0000000000000000"
                   "0000000000000000" "0900000000000000" "0000000000000000" "0000000000000000" "6e00"),
     2, 0x1, 9, true},
    // The text "0x2\0" puts the version at 4 and the structure at 8 (a
    // rewrite pads the text to "0x02", for ksmbd) ...
    {"Level3ShortText", Hex("30783200" "0300" "0300" "01000000" "02000000" "00000000" "0000000000000000"
                            "0000000000000000" "01000000000000d0" "0000000000000000"),
     3, 0x2, 0xd000000000000001, false},
    // ... "0x22\0" the version at 6, the level at 8, the structure at 12.
    {"Level3LongText", Hex("3078323200" "00" "0300" "0300" "0000" "01000000" "22000000" "00000000"
                           "0000000000000000" "0000000000000000" "0000000000000000" "0000000000000000"),
     3, 0x22, 0, true},
    {"Level4", Hex("00" "00" "0400" "0400" "0000" "11000000" "07000000" "0200000000000000" "0300000000000000"), 4,
     0x7, 3, true},
    {"Level5FromSmbclient", Hex(smbclientLevel5), 5, 0x6, 0x01dd8d1069afdd56, true},
    {"Level5WithBytesAfterIt", Hex(smbclientLevel5) + "zz", 5, 0x6, 0x01dd8d1069afdd56, false},
};

TEST(DosAttribDecode, EveryFormSambaAndWineWrite) {
    for (const DecodeCase& c : decodeCases) {
        Value v;
        AnsiString why;
        // An ASSERT, since the checks below mean nothing on a v that was not filled. It ends the
        // whole test, so the rows after a failing one are not tried.
        ASSERT_TRUE(dosattrib::Decode(c.bytes, v, why)) << c.name << ": " << Show(why);
        EXPECT_EQ(v.Version, c.version) << c.name;
        EXPECT_EQ(v.Attributes, c.attributes) << c.name;
        EXPECT_EQ(v.CreateTime, c.createTime) << c.name;
        if (c.canonical) {
            // Encode sees only the decoded Value, so equal bytes show that no field or terminator
            // was lost on the way. Both sides are compared as hex to keep zero bytes readable in a
            // failure message.
            EXPECT_EQ(ToHex(dosattrib::Encode(v)), ToHex(c.bytes)) << c.name;
        }
    }
}

const std::string& BytesOf(const std::string& name) {
    for (const DecodeCase& c : decodeCases)
        if (c.name == name) return c.bytes;
    throw std::logic_error("no decode case " + name);
}

TEST(DosAttribDecode, FieldsOfTheLevelsAreKept) {
    Value v;
    AnsiString why;
    ASSERT_TRUE(dosattrib::Decode(BytesOf("Level1"), v, why));
    EXPECT_EQ(v.Size, 5u);
    EXPECT_EQ(v.AllocSize, 0x1000u);
    EXPECT_EQ(v.ChangeTime, 5u);
    ASSERT_TRUE(dosattrib::Decode(BytesOf("Level2"), v, why));
    EXPECT_EQ(v.Name, "n");
    ASSERT_TRUE(dosattrib::Decode(BytesOf("Level4"), v, why));
    EXPECT_EQ(v.ITime, 2u);
    EXPECT_EQ(v.ValidFlags, dosattrib::ValidAttrib | dosattrib::ValidCreateTime);
    ASSERT_TRUE(dosattrib::Decode(std::string("0x22\0", 5), v, why));
    EXPECT_TRUE(v.TextNul);
}

struct RefusedCase {
    const char* name;
    std::string bytes;
    // Must occur somewhere in the message, so the wording around it may change. A byte count in it
    // is the length of the whole value, not the offset where reading stopped.
    const char* reasonPart;  // UTF-8
};

const RefusedCase refusedCases[] = {
    {"Empty", "", "empty"},
    {"OnlyNul", std::string("\0", 1), "hexadecimal"},
    {"Blank", " \t\n", "hexadecimal"},
    {"SignAlone", "-", "hexadecimal"},
    {"NoDigit", "x5", "hexadecimal"},
    {"TextThenNulInTheMiddle", std::string("0x2\0zz", 6), "cut short"},
    {"Level2WithoutItsNamesNul",
     Hex("30783100" "0200" "0200" "00000000" "01000000" "00000000" "0000000000000000" "0000000000000000"
         "0900000000000000" "0000000000000000" "0000000000000000"),
     "cut short"},
    {"Over256Bytes", Hex(smbclientLevel5) + std::string(233, '\0'), "256 bytes"},
    {"NulThenOneByte", std::string("0x22\0\1", 6), "cut short (6 bytes)"},
    {"Level5CutInItsWord", Hex(smbclientLevel5).substr(0, 14), "cut short (14 bytes)"},
    {"Level5CutInItsTime", Hex(smbclientLevel5).substr(0, 20), "cut short (20 bytes)"},
    {"Level3CutAfterItsLevel", Hex("30783200" "0300" "0300"), "cut short"},
    {"UnknownVersion7", Hex("00" "00" "0700" "0700" "0000" "11000000" "06000000" "0000000000000000"), "version 7 is"},
    {"VersionZero", Hex("00" "00" "0000" "0000" "0000" "11000000"), "version 0 is"},
    {"BinaryFFFF", Hex("00" "00" "ffff" "ffff" "0000" "06000000"), "version 65535 is"},
    {"LevelOtherThanVersion", Hex("00" "00" "0500" "0400" "0000" "11000000" "06000000" "0000000000000000"),
     "content of version 4"},
};

TEST(DosAttribDecode, RefusesWhatIsNoFormWithAReason) {
    for (const RefusedCase& c : refusedCases) {
        Value v;
        // A marker to show that a refused value leaves the caller's output as it was, even when
        // Decode fails halfway through the structure.
        v.Attributes = 0x5A5A;
        AnsiString why;
        EXPECT_FALSE(dosattrib::Decode(c.bytes, v, why)) << c.name;
        EXPECT_NE(Show(why).find(c.reasonPart), std::string::npos) << c.name << ": " << Show(why);
        EXPECT_EQ(v.Attributes, 0x5A5Au) << c.name << ": the output was changed";
    }
}

// The hex text is read exactly as the C library's sscanf("%x") reads it,
// which is how Samba reads it.
TEST(DosAttribDecode, HexTextIsReadAsSscanfReadsIt) {
    const char* const texts[] = {
        "0x22", "22", "0x22 ", "0x22\n", " \t\v\f\r0x3", "0X7", "+0x5", "-0x5", "-1", "-22", "0x", "0xg", "00x5",
        "0x-5", "0x 5", "0", "-0x", "fffffffff", "0x123456789", "0x1ffffffffffffffff", "-ffffffffffffffffff",
        "0000000000000000000000000000022", "-", "+", "x5", " ", "\xa05", "\x80",
    };
    for (const char* text : texts) {
        unsigned expected = 0;
        const bool scanned = std::sscanf(text, "%x", &expected) == 1;
        Value v;
        AnsiString why;
        EXPECT_EQ(dosattrib::Decode(text, v, why), scanned) << "[" << text << "]";
        if (scanned) {
            EXPECT_EQ(v.Attributes, expected) << "[" << text << "]";
        }
    }
}

// Every length from 0 to 300 bytes of a level-5 value and what follows it:
// too short is truncated, from the whole value to 256 bytes it reads (the
// rest ignored, as Samba ignores it), beyond that Samba reads nothing.
TEST(DosAttribDecode, EveryLengthUpTo300Bytes) {
    const std::string full = Hex(smbclientLevel5) + std::string(300, '\x5a');
    for (std::size_t n = 0; n <= 300; ++n) {
        Value v;
        AnsiString why;
        const bool read = dosattrib::Decode(full.substr(0, n), v, why);
        EXPECT_EQ(read, n >= 24 && n <= dosattrib::MaxBytes) << n << " bytes: " << Show(why);
        if (read) {
            EXPECT_EQ(v.Attributes, 0x6u) << n;
        }
    }
}

// Levels 3 to 5 carry the word whether their valid_flags say so or not (as
// Samba reads them); a rewrite marks it valid.
TEST(DosAttribDecode, TheWordIsReadWithItsFlagSetOrUnset) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"Level3Unset", Hex("00" "00" "0300" "0300" "0000" "00000000" "22000000" "00000000" "0000000000000000"
                            "0000000000000000" "0000000000000000" "0000000000000000")},
        {"Level3Set", Hex("3078323200" "00" "0300" "0300" "0000" "01000000" "22000000" "00000000"
                          "0000000000000000" "0000000000000000" "0000000000000000" "0000000000000000")},
        {"Level4Unset", Hex("00" "00" "0400" "0400" "0000" "00000000" "22000000" "0000000000000000" "0000000000000000")},
        {"Level4Set", Hex("00" "00" "0400" "0400" "0000" "11000000" "22000000" "0000000000000000" "0000000000000000")},
        {"Level5Unset", Hex("00" "00" "0500" "0500" "0000" "00000000" "22000000" "0000000000000000")},
        {"Level5Set", Hex("00" "00" "0500" "0500" "0000" "11000000" "22000000" "0000000000000000")},
    };
    for (const auto& c : cases) {
        Value v;
        AnsiString why;
        ASSERT_TRUE(dosattrib::Decode(c.bytes, v, why)) << c.name << ": " << Show(why);
        EXPECT_EQ(v.Attributes, 0x22u) << c.name;
        Value back;
        ASSERT_TRUE(dosattrib::Decode(dosattrib::Encode(dosattrib::WithAttributes(v, 0x3)), back, why)) << c.name;
        EXPECT_EQ(back.Attributes, 0x3u) << c.name;
        EXPECT_TRUE(back.ValidFlags & dosattrib::ValidAttrib) << c.name;
        EXPECT_EQ(back.ValidFlags & ~dosattrib::ValidAttrib, v.ValidFlags & ~dosattrib::ValidAttrib) << c.name;
    }
}

struct RewriteCase {
    const char* name;
    std::string before;
    std::uint32_t attributes;
    std::string after;
};

// The new word replaces the old one and is not merged with it: 0x7 with 0x1 gives 0x1. Where the
// valid flags lack the bit for the word, it is set, so 0x10 becomes 0x11. In the level 1 row the
// text shrinks from "0x20\0" and a pad byte to "0x3\0", which moves the version from offset 6 to 4
// and the structure from 12 to 8.
const RewriteCase rewriteCases[] = {
    {"Level5KeepsVersionFlagsAndCreationTime", Hex(smbclientLevel5), 0x21,
     Hex("00" "00" "0500" "0500" "0000" "11000000" "21000000" "56ddaf69108ddd01")},
    {"Level4KeepsITimeAndCreationTime",
     Hex("00" "00" "0400" "0400" "0000" "10000000" "07000000" "0200000000000000" "0300000000000000"), 0x1,
     Hex("00" "00" "0400" "0400" "0000" "11000000" "01000000" "0200000000000000" "0300000000000000")},
    // The word becomes valid, so its text appears and moves the rest by 4.
    {"Level3WithoutValidWordGainsText",
     Hex("00" "00" "0300" "0300" "0000" "10000000" "20000000" "00000000" "0000000000000000" "0000000000000000"
         "0700000000000000" "0800000000000000"),
     0x21,
     Hex("3078323100" "00" "0300" "0300" "0000" "11000000" "21000000" "00000000" "0000000000000000"
         "0000000000000000" "0700000000000000" "0800000000000000")},
    {"Level1TextFollowsTheWord",
     Hex("3078323000" "00" "0100" "0100" "0000" "20000000" "00000000" "0500000000000000" "0010000000000000"
         "0400000000000000" "0500000000000000"),
     0x3,
     Hex("30783300" "0100" "0100" "03000000" "00000000" "0500000000000000" "0010000000000000" "0400000000000000"
         "0500000000000000")},
    {"HexTextKeepsItsNul", std::string("0x22\0", 5), 0x3, std::string("0x3\0", 4)},
    {"HexTextWithoutNul", "0x2", 0x6, "0x6"},
};

// Runs the path of an attribute change on an existing value: Decode, WithAttributes, Encode.
// Comparing the whole result catches a lost time or size as well as a wrong word.
TEST(DosAttribEncode, ReadModifyWriteKeepsTheVersionAndTheOtherFields) {
    for (const RewriteCase& c : rewriteCases) {
        Value v;
        AnsiString why;
        ASSERT_TRUE(dosattrib::Decode(c.before, v, why)) << c.name << ": " << Show(why);
        EXPECT_EQ(ToHex(dosattrib::Encode(dosattrib::WithAttributes(v, c.attributes))), ToHex(c.after)) << c.name;
    }
}

// A new value is level 3: Samba reads it, ksmbd reads levels 3 and 4 only,
// Wine only the text in front. Its creation time is not marked valid, so
// Samba goes on working it out itself; ksmbd takes it as it is.
TEST(DosAttribEncode, NewValuesAreLevel3ThatSambaKsmbdAndWineRead) {
    EXPECT_EQ(ToHex(dosattrib::EncodeNew(0x22, 0x0102030405060708)),
              "3078323200" "00" "0300" "0300" "0000" "01000000" "22000000" "00000000" "0000000000000000"
              "0000000000000000" "0807060504030201" "0000000000000000");
    EXPECT_EQ(ToHex(dosattrib::EncodeNew(0x2, 0).substr(0, 6)), "307830320000") << "0x02: ksmbd's layout";
    for (const std::uint32_t word : {0x1u, 0x2u, 0x4u, 0x6u, 0x20u, 0x21u, 0x27u}) {
        const std::string bytes = dosattrib::EncodeNew(word, 0x01dd8d1069afdd56);
        Value v;
        AnsiString why;
        ASSERT_TRUE(dosattrib::Decode(bytes, v, why)) << word << ": " << Show(why);
        EXPECT_EQ(v.Version, 3u);
        EXPECT_EQ(v.Attributes, word);
        EXPECT_EQ(v.ValidFlags, dosattrib::ValidAttrib) << word;
        const peers::KsmbdView k = peers::KsmbdReads(bytes);
        EXPECT_TRUE(k.read) << word;
        EXPECT_EQ(k.attributes, word);
        EXPECT_EQ(k.createTime, 0x01dd8d1069afdd56u) << word;
        EXPECT_EQ(peers::WineReads(bytes), static_cast<long>(word & 0x6)) << word;
    }
}

// Rewrites of levels 3 and 4 are read by ksmbd at every width of the word
// but eight hex digits, which no level-3 layout can give it.
TEST(DosAttribEncode, Level3And4RewritesAreReadByKsmbd) {
    const std::string level3 = Hex("30783200" "0300" "0300" "01000000" "02000000" "00000000" "0000000000000000"
                                   "0000000000000000" "0900000000000000" "0000000000000000");
    const std::string level4 =
        Hex("00" "00" "0400" "0400" "0000" "11000000" "07000000" "0200000000000000" "0300000000000000");
    for (const std::string& before : {level3, level4}) {
        Value v;
        AnsiString why;
        ASSERT_TRUE(dosattrib::Decode(before, v, why));
        for (const std::uint32_t word : {0x1u, 0x21u, 0x121u, 0x1021u, 0x10021u, 0x100021u, 0x1000021u, 0x10000021u}) {
            const std::string bytes = dosattrib::Encode(dosattrib::WithAttributes(v, word));
            Value back;
            ASSERT_TRUE(dosattrib::Decode(bytes, back, why)) << word;
            EXPECT_EQ(back.Attributes, word);
            EXPECT_EQ(back.CreateTime, v.CreateTime);
            const peers::KsmbdView k = peers::KsmbdReads(bytes);
            const bool eightDigits = v.Version == 3 && word > 0xFFFFFFF;
            EXPECT_EQ(k.read && k.attributes == word && k.createTime == v.CreateTime, !eightDigits)
                << "level " << v.Version << " word " << std::hex << word;
        }
    }
}

}  // namespace
}  // namespace posixtest
