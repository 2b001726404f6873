/*
 * Checks how a command line is cut into arguments: blanks and tabs separate, double quotes group
 * and are removed, and a backslash is an ordinary character, so a path may end in one just before
 * a closing quote. A table of short lines covers the quoting rules, and a second test tries lines
 * of 32,000 characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/CommandLine.h"

namespace {

using Args = std::vector<std::u16string>;

struct SplitCase {
    const char* name;
    std::u16string line;
    Args arguments;
};

// In ThreeQuotes the first two quotes make an empty argument and the third opens a stretch that
// adds nothing to it.
const SplitCase kSplitCases[] = {
    {"BlanksSeparate", u"a \"b c\" d", {u"a", u"b c", u"d"}},
    {"BackslashBeforeClosingQuote", u"kovira.exe list.csv /b:\"D:\\x y\\\" /q",
     {u"kovira.exe", u"list.csv", u"/b:D:\\x y\\", u"/q"}},
    {"QuotedPathAlone", u"\"C:\\a b\\l.csv\"", {u"C:\\a b\\l.csv"}},
    {"QuotedProgramPath", u"\"C:\\Program Files\\k.exe\" l.csv", {u"C:\\Program Files\\k.exe", u"l.csv"}},
    {"EmptyQuotesAlone", u"\"\"", {u""}},
    {"EmptyQuotesKeepPositions", u"k.exe \"\" /q", {u"k.exe", u"", u"/q"}},
    {"QuotesInsideAnArgument", u"/c:\"C:\\a b\">D:\\x", {u"/c:C:\\a b>D:\\x"}},
    {"AdjacentQuotedStretches", u"\"a\"\" b\"c", {u"a bc"}},
    {"BackslashDoesNotEscapeAQuote", u"a\\\"b c\" d", {u"a\\b c", u"d"}},
    {"DoubledBackslashesStay", u"\\\\server\\share\\ x", {u"\\\\server\\share\\", u"x"}},
    {"UnclosedQuoteRunsToTheEnd", u"a \"b  c  ", {u"a", u"b  c  "}},
    {"ThreeQuotes", u"x \"\"\"", {u"x", u""}},
    {"TabsAreBlanks", u"a\tb\t\t\"c\td\"", {u"a", u"b", u"c\td"}},
    {"OuterBlanksDropped", u" \t a  b \t ", {u"a", u"b"}},
    {"EmptyLine", u"", {}},
    {"BlanksOnly", u" \t  ", {}},
    {"Japanese", u"l.csv /b:\"D:\\\u8868 \u30BD\\\"", {u"l.csv", u"/b:D:\\\u8868 \u30BD\\"}},
};

TEST(SplitCommandLineTest, BlanksSeparateQuotesGroupBackslashIsPlain) {
    for (const SplitCase& c : kSplitCases) EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.name;
}

TEST(SplitCommandLineTest, LongLines) {
    // 32,000 characters: the longest command line Windows passes.
    const std::u16string one(32000, u'x');
    EXPECT_EQ(SplitCommandLine(one), Args{one});

    // 16,000 characters of quotes and blanks, then 16,000 of y: without a blank outside the quotes
    // it stays one argument of 31,998.
    std::u16string quoted = u"\"" + std::u16string(15998, u' ') + u"\"";
    quoted += std::u16string(32000 - quoted.size(), u'y');
    EXPECT_EQ(SplitCommandLine(quoted), Args{std::u16string(15998, u' ') + std::u16string(16000, u'y')});

    std::u16string many;
    // Each piece is a letter and a separator, blank and tab in turn: 16,000 pieces fill the 32,000
    // characters.
    for (int i = 0; i < 16000; ++i) many += (i % 2) ? u"b\t" : u"a ";
    const Args parts = SplitCommandLine(many);
    ASSERT_EQ(parts.size(), 16000u);
    for (std::size_t i = 0; i < parts.size(); ++i)
        ASSERT_EQ(parts[i], (i % 2) ? u"b" : u"a") << "argument " << i;

    // An unclosed quote at the start takes the whole rest, blanks included.
    const std::u16string open = u"\"" + std::u16string(31999, u' ');
    EXPECT_EQ(SplitCommandLine(open), Args{std::u16string(31999, u' ')});
}

}  // namespace
