#include <gtest/gtest.h>

#include "platform/text/AnsiText.h"
#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"
#include "platform/ui/Forms.h"

namespace {

struct IntCase {
    const char* name;
    const char* text;
    bool ok;
    std::int32_t value;
};

const IntCase kIntCases[] = {
    {"Decimal", "42", true, 42},
    {"LeadingBlanks", "   7", true, 7},
    {"PlusSign", "+3", true, 3},
    {"MinusSign", "-12", true, -12},
    {"DollarHex", "$1F", true, 31},
    {"ZeroXHex", "0x10", true, 16},
    {"UpperZeroXHex", "0XfF", true, 255},
    {"NegativeHex", "-$10", true, -16},
    {"HexFullPattern", "$FFFFFFFF", true, -1},
    {"Min", "-2147483648", true, INT32_MIN},
    {"Max", "2147483647", true, INT32_MAX},
    {"Overflow", "2147483648", false, 0},
    {"HexOverflow", "$100000000", false, 0},
    {"Empty", "", false, 0},
    {"BlanksOnly", "  ", false, 0},
    {"SignOnly", "-", false, 0},
    {"DollarOnly", "$", false, 0},
    {"TrailingBlank", "1 ", false, 0},
    {"Letters", "abc", false, 0},
    {"HexWithoutPrefix", "1F", false, 0},
    {"LoneLeadByte", "1\x81", false, 0},
};

TEST(StrToIntTest, FollowsThePlatformConversion) {
    for (const IntCase& c : kIntCases) {
        std::int32_t v = 0;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.name;
        } else {
            try {
                StrToInt(c.text);
                ADD_FAILURE() << c.name << " converted";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message, "'" + AnsiString(c.text) + "'" + Sjis(" は整数ではありません")) << c.name;
            }
        }
    }
}

TEST(MultiByteSearchTest, NeverMatchesOnATrailByte) {
    // "表" is 0x95 0x5C: its second byte is a backslash in ASCII.
    const AnsiString hyo = Sjis("表");
    ASSERT_EQ(hyo, "\x95\x5C");
    EXPECT_EQ(AnsiPos("\\", hyo), 0u);
    EXPECT_EQ(AnsiPos("\\", hyo + "\\"), 3u);
    EXPECT_EQ(LastDelimiter("\\:", "C:\\" + hyo), 3u);
    EXPECT_FALSE(EndsWithChar("C:\\" + hyo, '\\'));
    EXPECT_TRUE(EndsWithChar(hyo + "\\", '\\'));
    EXPECT_EQ(ByteType("a" + hyo, 2), ByteKind::Trail);
    EXPECT_EQ(ByteType("a" + hyo, 1), ByteKind::Lead);
    EXPECT_EQ(ByteType("a" + hyo, 0), ByteKind::Single);
    // A lone lead byte at the end is not a character start for what follows.
    EXPECT_EQ(AnsiPos("x", "\x81"), 0u);
    EXPECT_EQ(AnsiUpperCase("ab" + hyo + "c"), "AB" + hyo + "C");
    EXPECT_TRUE(SameText("M:a", "m:A"));
    EXPECT_FALSE(SameText("\x82\xA0", "\x82\x80"));
    // 0x82 0x61 and 0x82 0x41 are two different characters, not a letter pair.
    EXPECT_FALSE(SameText("\x82\x61", "\x82\x41"));
}

TEST(CutToBytesTest, NeverLeavesALoneLeadByte) {
    const AnsiString s = "ab" + Sjis("表");
    EXPECT_EQ(CutToBytes(s, 3), "ab");
    EXPECT_EQ(CutToBytes(s, 4), s);
    EXPECT_EQ(CutToBytes(s, 10), s);
}

TEST(Cp932Test, UsesCodePage932NotShiftJis) {
    EXPECT_EQ(Cp932ToUtf16("\x81\x60"), std::u16string(1, u'\uFF5E'));
    EXPECT_EQ(Utf16ToCp932(u"\uFF5E"), "\x81\x60");
    EXPECT_EQ(Sjis("ファイル名（相対パス）").size(), 22u);
    EXPECT_EQ(Cp932ToUtf8(Sjis("属性")), "属性");
    // Bytes that are no character do not stop the conversion.
    EXPECT_FALSE(Cp932ToUtf16("a\x81").empty());
}

TEST(ErrorBoxTextTest, AppendsFullStopAfterCharactersSortingAfterIt) {
    struct Case { const char* name; AnsiString message; AnsiString shown; };
    const Case cases[] = {
        {"Japanese", Sjis("'x' は整数ではありません"), Sjis("'x' は整数ではありません.")},
        {"Letter", "abc", "abc."},
        {"FullStop", "abc.", "abc."},
        {"Comma", "abc,", "abc,"},
        {"Blank", "abc ", "abc "},
        {"Empty", "", ""},
        {"TrailByteBelowFullStop", "\x81\x20", "\x81\x20."},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.name;
}

}  // namespace
