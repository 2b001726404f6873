/*
 * Checks the code page 932 conversions against fixed spellings of the same text, running each
 * table row through four functions between bytes, UTF-16 and UTF-8, and separately compares what
 * Sjis makes of a Japanese literal with its expected bytes.
 */
#include <gtest/gtest.h>

#include "platform/text/Cp932.h"

namespace {

// Bytes of code page 932 against the UTF-16 that Windows' table gives them;
// the rows are where Shift_JIS tables and careless conversions go wrong.
struct Case {
    const char* name;
    AnsiString bytes;
    std::u16string utf16;
    std::string utf8;
};

// A row must convert back to the very bytes it started from, so a character whose reverse
// conversion picks other bytes cannot stand here. 0x95 0x5C is one character, U+8868, though 0x5C
// alone is a backslash.
const Case cases[] = {
    {"wave dash is the full-width tilde", "\x81\x60", u"\uFF5E", "\xEF\xBD\x9E"},
    {"double-byte minus", "\x81\x7C", u"\uFF0D", "\xEF\xBC\x8D"},
    {"trail byte 0x5C", "\x95\x5C", u"\u8868", "表"},
    {"katakana so, trail byte 0x5C", "\x83\x5C", u"\u30BD", "ソ"},
    {"half-width katakana", "\xB1", u"\uFF71", "ｱ"},
    {"NEC circled digit", "\x87\x40", u"\u2460", "①"},
    {"backslash stays a backslash", "a\\b", u"a\\b", "a\\b"},
    {"yen sign is not 0x5C", "\x81\x8F", u"\uFFE5", "￥"},
    {"mixed", "C:\\\x93\xFA\x96\x7B\\x.txt", u"C:\\\u65E5\u672C\\x.txt", "C:\\日本\\x.txt"},
};

TEST(Cp932ConversionTest, BothDirectionsFollowCodePage932) {
    for (const Case& c : cases) {
        EXPECT_EQ(Cp932ToUtf16(c.bytes), c.utf16) << c.name;
        EXPECT_EQ(Utf16ToCp932(c.utf16), c.bytes) << c.name;
        EXPECT_EQ(Cp932ToUtf8(c.bytes), c.utf8) << c.name;
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.bytes) << c.name;
    }
}

TEST(Cp932ConversionTest, JapaneseLiteralsBecomeCp932Bytes) {
    // Eleven full-width characters of two bytes each, so 22 bytes are expected.
    EXPECT_EQ(Sjis("ファイル名（相対パス）"),
              "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x81\x69\x91\x8A\x91\xCE\x83\x70\x83\x58\x81\x6A");
}

}  // namespace
