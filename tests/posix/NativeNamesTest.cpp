// Paths of a list to Linux paths, and names on disk to list names: the
// 0x5C trail byte, code page 932 against its look-alikes, and what can
// never name the right object.

#include <gtest/gtest.h>

#include "PosixTestSupport.h"
#include "platform/files/posix/NativeNames.h"

namespace posixtest {
namespace {

struct PathCase {
    const char* name;
    // Written as raw bytes where it matters: in "\x95\x5C\\x" the first 0x5C belongs to the
    // character 表 and only the second one separates.
    AnsiString path;  // code page 932
    const char* native;  // UTF-8; nullptr: no Linux path
};

// Twelve half-width kana are 12 bytes here but 36 in UTF-8, so the result can be three times as
// long as the input. The zero byte row needs its explicit length 3, or the path would be just "a".
const PathCase pathCases[] = {
    {"RootRelativeIsAbsolute", "\\srv\\data\\a.txt", "/srv/data/a.txt"},
    {"RelativeStaysRelative", "a\\b.txt", "a/b.txt"},
    {"SlashIsASeparatorToo", "\\srv/data", "/srv/data"},
    {"TrailByte5CIsNoSeparator", "\\d\\\x95\x5C\\x", "/d/表/x"},
    {"TrailByte5CAtTheEnd", "\\d\\\x83\x5C", "/d/ソ"},
    {"WaveDashIsFullwidthTilde", "\x81\x60", "～"},
    {"HalfWidthKanaGrowsThreeTimes", "\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1",
     "ｱｱｱｱｱｱｱｱｱｱｱｱ"},
    {"Empty", "", nullptr},
    {"DriveAbsolute", "D:\\x", nullptr},
    {"DriveRelative", "C:a.txt", nullptr},
    {"Unc", "\\\\srv\\share\\a", nullptr},
    {"LongPathPrefix", "\\\\?\\C:\\x", nullptr},
    {"ZeroByte", AnsiString("a\0b", 3), nullptr},
    {"LoneLeadByteAtTheEnd", "a\x81", nullptr},
    {"LeadByteWithoutValidTrail", "\x81\x20", nullptr},
};

TEST(NativeNamesPath, ListPathsToLinuxPaths) {
    NativeNames names;
    for (const PathCase& c : pathCases) {
        // Preset so that a call which reports success without writing its output fails the
        // comparison below.
        std::string native = "unchanged";
        AnsiString why;
        const bool ok = names.ToNativePath(c.path, native, why);
        if (c.native) {
            EXPECT_TRUE(ok) << c.name << ": " << Show(why);
            EXPECT_EQ(native, c.native) << c.name;
        } else {
            EXPECT_FALSE(ok) << c.name << " gave " << native;
            // Each refusal has to come with a reason, though its wording is left open here.
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
}

struct NameCase {
    const char* name;
    std::string onDisk;  // UTF-8 bytes as stored
    // Cp932 turns it into the list's bytes before the comparison.
    const char* listName;  // UTF-8 of the expected code page 932 name; nullptr: unrepresentable
};

// A name is refused when its list form would lead elsewhere: 〜 would read back as ～, and the
// backslash in "a\b" would be taken for a separator. The double quote and the line break are
// refused although code page 932 has both.
const NameCase nameCases[] = {
    {"Ascii", "a.txt", "a.txt"},
    {"Japanese", "日本語のファイル.txt", "日本語のファイル.txt"},
    {"TrailByte5C", "表", "表"},
    {"FullwidthTilde", "～", "～"},
    {"HalfWidthKana", "ｱｲｳ", "ｱｲｳ"},
    {"NecSpecial", "①Ⅱ", "①Ⅱ"},
    {"AccentNotInCodePage932", "café", nullptr},
    {"YenSignWouldBecomeBackslash", "¥.txt", nullptr},
    {"WaveDashReadsBackAsTilde", "〜", nullptr},
    {"MinusSignReadsBackAsFullwidthHyphen", "−", nullptr},
    {"DoubleVerticalLineReadsBackAsParallel", "‖", nullptr},
    {"Emoji", "😀", nullptr},
    {"BackslashInsideALinuxName", "a\\b", nullptr},
    {"DoubleQuote", "say\"hi\"", nullptr},
    {"LineBreak", "two\nlines", nullptr},
    {"NotUtf8", "\xff\xfe", nullptr},
};

TEST(NativeNamesName, NamesOnDiskToListNames) {
    NativeNames names;
    for (const NameCase& c : nameCases) {
        AnsiString out;
        const bool ok = names.ToListName(c.onDisk, out);
        if (c.listName) {
            EXPECT_TRUE(ok) << c.name;
            EXPECT_EQ(out, Cp932(c.listName)) << c.name;
        } else {
            EXPECT_FALSE(ok) << c.name << " gave " << Show(out);
        }
    }
}

// Sends each accepted name back through ToNativePath and expects the very bytes found on disk; 表
// becomes 0x95 0x5C and must return as one name, not be split at the 0x5C.
TEST(NativeNamesName, EveryListNameLeadsBackToItsEntry) {
    NativeNames names;
    for (const NameCase& c : nameCases) {
        AnsiString listName;
        // Refused names have no way back to test; NamesOnDiskToListNames checks that the right
        // ones are refused.
        if (!names.ToListName(c.onDisk, listName)) continue;
        std::string native;
        AnsiString why;
        ASSERT_TRUE(names.ToNativePath("\\d\\" + listName, native, why)) << c.name;
        EXPECT_EQ(native, "/d/" + c.onDisk) << c.name;
    }
}

}  // namespace
}  // namespace posixtest
