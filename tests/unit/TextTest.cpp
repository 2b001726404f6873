#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstdio>

#include <string>
#include <type_traits>
#include <utility>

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

// UTF-8 texts against their code page 932 bytes, both ways.
struct Utf8Case {
    const char* name;
    std::string utf8;
    AnsiString cp932;
};

const Utf8Case kUtf8Cases[] = {
    {"ASCII path", "C:\\a b\\x.txt", "C:\\a b\\x.txt"},
    {"full-width tilde is 0x81 0x60", "\xEF\xBD\x9E", "\x81\x60"},
    {"trail byte 0x5C", "表", "\x95\x5C"},
    {"half-width katakana", "ｻﾎﾟｰﾄ", "\xBB\xCE\xDF\xB0\xC4"},
    {"NEC circled digit", "①", "\x87\x40"},
    {"full-width yen sign", "￥", "\x81\x8F"},
    {"mixed", "ファイル名（相対パス）", "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x81\x69\x91\x8A\x91\xCE\x83\x70\x83\x58\x81\x6A"},
    {"empty", "", ""},
};

TEST(Cp932Test, Utf8TextsConvertBothWays) {
    for (const Utf8Case& c : kUtf8Cases) {
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.name;
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.name;
    }
}

TEST(Cp932Test, WhatCodePage932CannotHoldBecomesOneQuestionMarkEach) {
    EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x98\x80" "b\xC3\xA9"), "a?b?");  // an emoji, then é
    EXPECT_EQ(Utf8ToCp932("x\xE8y"), "x?y");  // a UTF-8 sequence cut short
    EXPECT_EQ(Cp932ToUtf8("x\xA0y"), "x?y");  // 0xA0 is no character of code page 932
}

// Whether Sjis accepts an argument of type T.
template <class T, class = void>
struct SjisTakes : std::false_type {};
template <class T>
struct SjisTakes<T, std::void_t<decltype(Sjis(std::declval<T>()))>> : std::true_type {};

// Sjis keeps its results for the life of the program. A pointer or a
// writable buffer can hold another text at the same address on the next
// call: neither compiles, run-time texts go through Utf8ToCp932.
static_assert(SjisTakes<const char (&)[7]>::value, "a literal is taken");
static_assert(!SjisTakes<const char*>::value, "a pointer is no literal");
static_assert(!SjisTakes<char (&)[7]>::value, "a writable buffer is no literal");
static_assert(!SjisTakes<const std::string&>::value, "a string is no literal");

// A constant array built from run-time bytes: the same address on every
// call, each time with the caller's text.
__attribute__((noinline)) AnsiString SjisOfLocalArray(const std::string& utf8) {
    const char text[] = {utf8[0], utf8[1], utf8[2], '\0'};
    return Sjis(text);
}

TEST(Cp932Test, TheSameAddressWithAnotherTextGivesThatTextsBytes) {
    EXPECT_EQ(SjisOfLocalArray("表"), "\x95\x5C");
    EXPECT_EQ(SjisOfLocalArray("属"), "\x91\xAE");
    EXPECT_EQ(SjisOfLocalArray("表"), "\x95\x5C");

    std::string buffer = "表";
    const AnsiString first = Utf8ToCp932(buffer);
    buffer = "属";
    EXPECT_EQ(first, "\x95\x5C");
    EXPECT_EQ(Utf8ToCp932(buffer), "\x91\xAE");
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
