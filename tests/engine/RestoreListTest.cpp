/*
 * Checks how a list file becomes lines, fields and column settings. Text is cut into lines either
 * whole, through LoadList and ListLines, or piece by piece through ListStream, and both ways must
 * agree. A line is then split into fields under quoting rules that respect double-byte characters,
 * and the first line settles the list type and the file and attribute columns. Those columns in
 * turn bound how many fields of each later row are split at all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "restore/ListReader.h"

using restoretest::RestoreFixture;

namespace {

using Lines = std::vector<AnsiString>;

// The bytes of a list file and the lines expected from them. An empty lines vector means no line
// at all, which differs from one empty line.
struct LoadCase {
    const char* name;
    AnsiString bytes;
    Lines lines;
};

class ListLoadTest : public RestoreFixture {};

TEST_F(ListLoadTest, CutsLinesAtEveryKindOfBreakAndStopsAtZeroByte) {
    // A break ends a line, so a final one opens no further line: a, CR LF, b, CR LF gives two
    // lines, while a lone LF gives one empty line. CR followed by LF is one break, but LF followed
    // by CR is two. Texts with a zero byte need their length spelled out, as a plain literal would
    // end at that byte.
    const LoadCase cases[] = {
        {"empty file", "", {}},
        {"one line without break", "a", {"a"}},
        {"CR LF, final break adds no line", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR and lone LF", "a\rb\nc", {"a", "b", "c"}},
        {"blank line in the middle", "a\n\nb", {"a", "", "b"}},
        {"only a break", "\n", {""}},
        {"blank line before the final break", "a\r\n\r\n", {"a", ""}},
        {"LF CR is two breaks", "a\n\r", {"a", ""}},
        {"final lone CR", "a\r", {"a"}},
        {"zero byte ends the text", AnsiString("a\0b\nc", 5), {"a"}},
        {"zero byte first", AnsiString("\0abc\n", 5), {}},
        {"double-byte text kept as bytes", Sjis("表,属性") + "\r\n", {Sjis("表,属性")}},
    };
    for (const auto& c : cases) {
        fs.AddFile("C:\\l.csv", 0, 0, c.bytes);
        const ListLines list = LoadList(fs, "C:\\l.csv");
        EXPECT_EQ(list.All(), c.lines) << c.name;
        EXPECT_EQ(list.Empty(), c.lines.empty()) << c.name;
    }
}

// The run reads the list in pieces; whatever the piece size, it must see
// the lines the whole text has, also where a CR LF or a double-byte
// character is split between two pieces, and a line far longer than one.
TEST_F(ListLoadTest, StreamInPiecesSeesTheLinesOfTheWholeText) {
    // The last text has lines of 100000 and 70000 bytes, so a line spans many pieces of 64 bytes,
    // while a piece of 1 << 20 bytes takes the whole text at once.
    std::vector<AnsiString> texts = {
        "", "a", "a\r\nb\r\n", "a\rb\nc", "a\n\nb", "\n", "a\r\n\r\n", "a\n\r", "a\r", "\r\r\n\r",
        AnsiString("a\0b\nc", 5), AnsiString("\0abc\n", 5), AnsiString("ab\r\ncd\0\r\n", 9),
        Sjis("表,属性") + "\r\n" + Sjis("ソ\\能") + "\r\n",
        AnsiString(100000, 'x') + "\r\n" + AnsiString(3, 'y') + "\r" + AnsiString(70000, 'z'),
    };
    for (const AnsiString& text : texts) {
        // ListLines works on the complete text and serves as the reference; the stream must give
        // the same lines.
        const Lines whole = ListLines(text).All();
        const auto filled = static_cast<std::size_t>(
            std::count_if(whole.begin(), whole.end(), [](const AnsiString& l) { return !l.empty(); }));
        fs.AddFile("C:\\l.csv", 0, 0, text);
        // With a piece of one byte, every CR LF and every double-byte character is split, which
        // forces the stream to carry state from one piece to the next.
        for (const std::size_t piece : {1, 2, 3, 5, 64, 1 << 20}) {
            ListStream stream(fs, "C:\\l.csv", piece);
            const std::string shown = text.substr(0, 20) + " / piece " + std::to_string(piece);
            // The count is taken before the first Next, and the loop below must still start at the
            // first line, so counting may not use up the stream.
            EXPECT_EQ(stream.CountFilledLines(), filled) << shown;
            Lines seen;
            // Each view is copied into a string of its own before the next call, so the comparison
            // does not rest on memory the stream may reuse.
            std::string_view line;
            while (stream.Next(line)) seen.emplace_back(line);
            EXPECT_EQ(seen, whole) << shown;
            EXPECT_FALSE(stream.Next(line)) << shown << ": a line after the end";
        }
    }
}

TEST_F(ListLoadTest, MissingOrLockedFileFailsWithTheOpenMessage) {
    fs.AddFile("C:\\locked.csv", 0, 0, "x");
    fs.Lock("C:\\locked.csv");
    for (const char* path : {"C:\\missing.csv", "C:\\locked.csv"}) {
        try {
            LoadList(fs, path);
            // A load that returns normally would skip the handler and pass unnoticed without this
            // failure.
            ADD_FAILURE() << path << " loaded";
        } catch (const EFOpenError& e) {
            // Catching by hand allows the message to be compared as well as the type.
            EXPECT_EQ(e.Message, FormatOne(Sjis("ファイル %s は開けません"), path));
        }
        // The stream has to fail while it is being constructed, before any line is asked for.
        EXPECT_THROW(ListStream(fs, path), EFOpenError) << path;
    }
}

// One line to split. The limit also picks the overload: 0 returns a vector of its own size,
// another value fills a vector of exactly that many fields.
struct SplitCase {
    const char* name;
    AnsiString line;
    std::size_t limit;  // 0: the first line, every field
    Lines fields;
};

TEST(ListSplitTest, QuotingRules) {
    // An opening quote is closed by a quote followed by a comma. If no such pair follows, the
    // quote is dropped and the field ends at the next comma. The last field has no comma after it,
    // so it loses its opening quote and its last character, whatever that is: x,"RA gives R. In
    // x,"a,b" no pair is found, so the field is cut to a, and the rest, b", starts without a quote
    // and keeps the one at its end.
    const SplitCase cases[] = {
        {"row as written", "\"a.txt\",\"sub\\a.txt\",2024/01/02 03:04:05,RA", 0,
         {"a.txt", "sub\\a.txt", "2024/01/02 03:04:05", "RA"}},
        {"comma inside quotes", "\"x,y.txt\",R", 0, {"x,y.txt", "R"}},
        {"doubled quote stays doubled", "\"a\"\"b\",R", 0, {"a\"\"b", "R"}},
        {"opening quote without closing pair", "\"abc,def", 0, {"abc", "def"}},
        {"quote then text before the comma", "\"a\"x,b", 0, {"a\"x", "b"}},
        {"trailing comma gives empty last field", "a,", 0, {"a", ""}},
        {"empty line is one empty field", "", 0, {""}},
        {"only commas", ",,", 0, {"", "", ""}},
        {"last field quote without closing", "x,\"RA", 0, {"x", "R"}},
        {"last field quoted", "x,\"R\"", 0, {"x", "R"}},
        {"last field a lone quote", "x,\"", 0, {"x", ""}},
        {"quote inside unquoted field is ordinary", "a,b\"c,d", 0, {"a", "b\"c", "d"}},
        {"spaces are kept", " a , b ", 0, {" a ", " b "}},
        {"quoted last field with comma is cut", "x,\"a,b\"", 0, {"x", "a", "b\""}},
        {"double-byte last character goes whole", "x,\"" + Sjis("表"), 0, {"x", ""}},
        {"double-byte quoted last field", "x,\"" + Sjis("表") + "\"", 0, {"x", Sjis("表")}},
        {"comma after a lead byte is its second byte", "\x81,a,b", 0, {"\x81,a", "b"}},
        {"0x5C trail bytes are plain text", Sjis("ソ\\表") + ",R", 0, {Sjis("ソ\\表"), "R"}},
        {"row limited to field count", "a,b,c,d", 2, {"a", "b"}},
        {"limit ends the quoted field at its pair", "\"a\",\"b\",c", 2, {"a", "b"}},
        {"short row empties the rest", "a", 3, {"a", "", ""}},
        {"empty row", "", 2, {"", ""}},
        {"row of exactly the limit", "a,\"R\"", 2, {"a", "R"}},
    };
    for (const auto& c : cases) {
        if (c.limit == 0) {
            EXPECT_EQ(SplitListLine(c.line), c.fields) << c.name;
        } else {
            // A previous longer row must not show through a short one.
            std::vector<AnsiString> fields(c.limit, "previous");
            SplitListLine(c.line, c.limit, fields);
            EXPECT_EQ(fields, c.fields) << c.name;
        }
    }
}

TEST(ListSplitTest, RowsSplitIntoOneVectorShowNothingOfTheRowsBefore) {
    // Each row clears only what the row before it filled: the result must be
    // what a fresh split of that row alone gives.
    const AnsiString rows[] = {"a,b,c,d", "x", "", "p,q", "\"1,2\",3,4,5,6", "\"long\",\"row\",\"R\"", "z"};
    std::vector<AnsiString> reused(4);
    std::size_t filled = 0;
    for (const AnsiString& row : rows) {
        // The count from one row tells the next how many leading fields may hold old text. After
        // a,b,c,d it is 4, so the row x has to empty the other three.
        filled = SplitListLine(row, reused.size(), reused, filled);
        std::vector<AnsiString> fresh(4, "stale");
        // Without a count, nothing is known about the vector, so every stale field has to be
        // overwritten or emptied.
        const std::size_t taken = SplitListLine(row, fresh.size(), fresh);
        EXPECT_EQ(reused, fresh) << row;
        EXPECT_EQ(filled, taken) << row;
    }
}

TEST(ListSplitTest, RowsAreSplitNoFurtherThanTheHighestColumnRead) {
    const struct {
        const char* name;
        int fieldCount;
        std::int32_t fileColumn, atbColumn;
        std::size_t fields;
    } cases[] = {
        {"the usual header", 4, 1, 3, 4},
        {"a header of a million fields", 1000000, 1, 3, 4},
        {"a column beyond the header reads empty, as before", 4, 1, 9, 4},
        {"columns before the end", 10, 0, 1, 2},
        {"highest column of 32 bits", 5, 0x7FFFFFFF, 0, 5},
        {"no column read", 4, -1, -1, 0},
    };
    for (const auto& c : cases) {
        OptionSet options;
        options.FileColumn = c.fileColumn;
        options.AtbColumn = c.atbColumn;
        EXPECT_EQ(RowFieldsToSplit(c.fieldCount, options), c.fields) << c.name;
    }
}

TEST(ListSplitTest, LongLineWithManyQuotedFieldsSplitsCompletely) {
    AnsiString line;
    // Each field opens with a quote that has no closing pair anywhere in the line. Searching to
    // the end of the line again for each of them would make the work grow with the square of the
    // field count.
    for (int i = 0; i < 20000; ++i) line += "\"f" + std::to_string(i) + ",";
    const Lines fields = SplitListLine(line);
    // The comma after the last of the 20000 fields adds an empty one.
    ASSERT_EQ(fields.size(), 20001u);
    EXPECT_EQ(fields[0], "f0");
    EXPECT_EQ(fields[19999], "f19999");
    EXPECT_EQ(fields[20000], "");
}

// A first line with the settings before and after it is examined. List type 0 and columns of -1
// stand for not set.
struct HeaderCase {
    const char* name;
    AnsiString firstLine;
    bool hasHeader;
    int listType, fileColumn, atbColumn;  // set before the run
    int fieldCount, wantListType, wantFileColumn, wantAtbColumn;
};

TEST(ListHeaderTest, DetectsListTypeAndColumns) {
    const AnsiString relative = Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性");
    const AnsiString full = Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性");
    const AnsiString absolute = Sjis("ファイル名,ファイル名（絶対パス）,更新日時,属性");
    // A recognised name field settles type and file column, and attribute titles count from there
    // on, the last one winning. An attribute title in front of the name is passed over, so the
    // column falls back to 1. If the file column was set beforehand, the type stays 0 and an
    // attribute title at index 0 does count. Where no name field is recognised, the columns end at
    // 0 and 1.
    const HeaderCase cases[] = {
        {"relative header", relative, true, 0, -1, -1, 4, 2, 1, 3},
        {"full-path header", full, true, 0, -1, -1, 4, 1, 1, 3},
        {"absolute-path header", absolute, true, 0, -1, -1, 4, 1, 1, 3},
        {"relative header with absolute type set", relative, true, 1, -1, -1, 4, 1, 0, 1},
        {"absolute header with relative type set", full, true, 2, -1, -1, 4, 2, 0, 1},
        {"attribute field before the name is not seen", Sjis("属性,ファイル名（フルパス）"), true, 0, -1, -1, 2, 1, 1, 1},
        {"first name field wins, last attribute wins",
         Sjis("ファイル名（相対パス）,属性,ファイル名（フルパス）,属性"), true, 0, -1, -1, 4, 2, 0, 3},
        {"header attribute overrides a set column", relative, true, 0, -1, 7, 4, 2, 1, 3},
        {"set file column: header sets no type", relative, true, 0, 2, -1, 4, 0, 2, 3},
        {"set file column sees an attribute before it", Sjis("属性,x"), true, 0, 1, -1, 2, 0, 1, 0},
        {"unrecognised header leaves type 0", "Name,Path,Attr", true, 0, -1, -1, 3, 0, 0, 1},
        {"names compare whole: trailing space", Sjis("ファイル名（相対パス） ,属性"), true, 0, -1, -1, 2, 0, 0, 1},
        {"quoted header fields are unquoted first", "\"" + Sjis("ファイル名（相対パス）") + "\"," + Sjis("属性"), true,
         0, -1, -1, 2, 2, 0, 1},
        {"empty first line", "", true, 0, -1, -1, 1, 0, 0, 1},
        {"no header: data line", "C:\\a.txt,RA", false, 0, -1, -1, 2, 1, 0, 1},
        {"no header: attribute title still counts", Sjis("属性,x,y"), false, 0, -1, -1, 3, 1, 0, 0},
        {"no header: set values are kept", "a,b,c", false, 2, 2, 0, 3, 2, 2, 0},
    };
    for (const auto& c : cases) {
        OptionSet o;
        o.HasHeader = c.hasHeader;
        o.ListType = static_cast<ListKind>(c.listType);
        o.FileColumn = c.fileColumn;
        o.AtbColumn = c.atbColumn;
        // The defaults go in before the line is examined. Without a header an unset type ends as
        // 1, while values already set survive.
        ApplyNoHeaderDefaults(o);
        const int count = ExamineFirstLine(c.firstLine, o);
        EXPECT_EQ(count, c.fieldCount) << c.name;
        EXPECT_EQ(static_cast<int>(o.ListType), c.wantListType) << c.name;
        EXPECT_EQ(o.FileColumn, c.wantFileColumn) << c.name;
        EXPECT_EQ(o.AtbColumn, c.wantAtbColumn) << c.name;
    }
}

}  // namespace

namespace {

// The counts must match the walk over the lines without relying on it. LF, CR, CR LF, then a blank
// and x makes four lines with one filled; a line holding just a blank or a tab counts as filled.
TEST(ListLinesCountTest, CountsTheLinesACursorWalks) {
    const struct {
        const char* name;
        AnsiString text;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n"},        {"no final break", "a\r\nb"},  {"lone CR", "a\rb\r"},
        {"lone LF", "a\nb\n\n"},        {"CR then CR LF", "a\r\r\nb"}, {"one empty line", "\r\n"},
        {"empty", ""},                  {"mixed", "\n\r\r\n x"},   {"blanks are bytes", " \r\n\r\n\t"},
    };
    for (const auto& c : cases) {
        const ListLines lines(c.text);
        const std::vector<AnsiString> all = lines.All();
        EXPECT_EQ(lines.LineCount(), all.size()) << c.name;
        const auto filled = std::count_if(all.begin(), all.end(), [](const AnsiString& l) { return !l.empty(); });
        EXPECT_EQ(lines.FilledLineCount(), static_cast<std::size_t>(filled)) << c.name;
    }
}

}  // namespace
