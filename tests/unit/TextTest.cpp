#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstdio>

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

// One character through iconv; false when it is no character of `from`
// (unassigned codes) or has none in `to`.
bool ConvertOne(const char* to, const char* from, const std::string& in, std::string& out) {
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char buffer[16];
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
    iconv_close(cd);
    out.assign(buffer, static_cast<std::size_t>(outPtr - buffer));
    return ok;
}

// Every double-byte code of code page 932 against its Unicode upper case:
// iconv "CP932" to UTF-16, towupper in a UTF-8 locale, back to CP932. A
// character whose upper case is not in the code page stays as it is.
TEST(AnsiUpperCaseTest, FoldsEveryDoubleByteLetterAsUnicodeDoes) {
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(utf8, static_cast<locale_t>(nullptr)) << "no C.UTF-8 locale";
    int folded = 0, mismatches = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLeadByte932(static_cast<unsigned char>(lead))) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const AnsiString code{static_cast<char>(lead), static_cast<char>(trail)};
            AnsiString expected = code;
            std::string utf16, back;
            if (ConvertOne("UTF-16LE", "CP932", code, utf16) && utf16.size() == 2) {
                const auto c = static_cast<wint_t>(static_cast<unsigned char>(utf16[0]) |
                                                   (static_cast<unsigned char>(utf16[1]) << 8));
                const wint_t upper = towupper_l(c, utf8);
                const std::string upperUtf16{static_cast<char>(upper & 0xFF), static_cast<char>(upper >> 8)};
                if (upper != c && ConvertOne("CP932", "UTF-16LE", upperUtf16, back)) {
                    ASSERT_EQ(back.size(), 2u) << "upper case of a double-byte character is not double-byte";
                    expected = back;
                    ++folded;
                }
            }
            // Inside a text, so that the letters around it show positions carry over.
            const AnsiString got = AnsiUpperCase("a" + code + "\\b");
            if (got != "A" + expected + "\\B" && ++mismatches <= 10) {
                char shown[64];
                std::snprintf(shown, sizeof shown, "%02X%02X: expected %02X%02X", lead, trail,
                              static_cast<unsigned char>(expected[0]), static_cast<unsigned char>(expected[1]));
                ADD_FAILURE() << shown;
            }
        }
    }
    freelocale(utf8);
    EXPECT_EQ(mismatches, 0);
    // Full-width Latin, Greek, Cyrillic, and the small Roman numerals twice.
    EXPECT_EQ(folded, 26 + 24 + 33 + 10 + 10);
}

TEST(AnsiUpperCaseTest, ComparesFullWidthLettersIgnoringCase) {
    EXPECT_EQ(AnsiUpperCase(Sjis("d:\\ｏｌｄ\\Ωω")), Sjis("D:\\ＯＬＤ\\ΩΩ"));
    EXPECT_TRUE(SameText(Sjis("ｐａｔｈ"), Sjis("ＰＡＴＨ")));
    // Cyrillic ы folds to Ы, 0x84 0x5C: a trail byte 0x5C that must not be
    // taken for a backslash after upper-casing either.
    const AnsiString yeru = AnsiUpperCase(Sjis("ы"));
    EXPECT_EQ(yeru, "\x84\x5C");
    EXPECT_EQ(AnsiPos("\\", yeru), 0u);
    // Half of a character (a lone lead byte at the end) is left alone.
    EXPECT_EQ(AnsiUpperCase("a\x82"), "A\x82");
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
