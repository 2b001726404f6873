/*
 * Writes two restore lists as CSV bytes into a fake file system, compares them and checks the
 * differences as formatted text. Most tests go through a helper that gathers the returned lines;
 * the duplicates test uses the callback form, which also returns a count. A list is its header
 * line plus rows of name, path, time and letters, and the header tells which kind of list it is.
 * Old and new rows are paired by path, and input that cannot be paired must end in an exception.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineTestSupport.h"
#include "platform/text/Errors.h"
#include "restore/ListDiff.h"

namespace {

// The two headers differ in the title of the second column alone, relative path against full path;
// mixing them gives the "different kinds" refusal below.
AnsiString Relative() { return Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n"; }
AnsiString Absolute() { return Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n"; }

std::vector<AnsiString> Diff(FakeFileSystem& fs) {
    std::vector<AnsiString> out;
    for (const ListDiffLine& line : DiffLists(fs, "C:\\old.csv", "C:\\new.csv")) out.push_back(FormatDiffLine(line));
    return out;
}

TEST(ListDiffTest, AddedRemovedAndChangedRowsInListOrder) {
    FakeFileSystem fs;
    fs.AddFile("C:\\old.csv", 0, 0,
               Relative() + "\".\",\".\",,\r\n\"a\",\"a\",,RA\r\n\"b\",\"d\\b\",,H\r\n\"c\",\"c\",,A\r\n");
    // Row a has "ar" here and "RA" in the old list and gives no line, so neither the order nor the
    // case of the letters counts. The blank last line gives none either.
    fs.AddFile("C:\\new.csv", 0, 0,
               Relative() + "\".\",\".\",,\r\n\"a\",\"a\",,ar\r\n\"c\",\"c\",,AC\r\n\"n\",\"d\\n\",,S\r\n\r\n");
    EXPECT_EQ(Diff(fs), (std::vector<AnsiString>{"- _H____  d\\b", "~ ___A__ -> ___AC_  c", "+ __S___  d\\n"}));
}

TEST(ListDiffTest, SameListsAgree) {
    FakeFileSystem fs;
    const AnsiString list = Absolute() + "\"a\",\"C:\\a\",2020/01/01 00:00:00,RA\r\n";
    fs.AddFile("C:\\old.csv", 0, 0, list);
    fs.AddFile("C:\\new.csv", 0, 0, list);
    EXPECT_TRUE(Diff(fs).empty());
}

// A path with more than one row is said as such, never as a difference:
// its last row is compared, as a restore leaves the object as that row says.
TEST(ListDiffTest, DuplicatePathsAreReportedAndTheLastRowCounts) {
    // Path a stands first with H and last with RA, so RA is what counts: against a new list with H
    // it would differ, against AR it agrees.
    const AnsiString twice = Relative() + "\"a\",\"a\",,H\r\n\"b\",\"b\",,\r\n\"a\",\"a\",,RA\r\n";
    const struct {
        const char* name;
        AnsiString oldBytes, newBytes;
        std::vector<AnsiString> lines;
    } cases[] = {
        {"a list against itself", twice, twice, {"! 2 rows in OLD  a", "! 2 rows in NEW  a"}},
        {"the last row of the old list", twice, Relative() + "\"a\",\"a\",,AR\r\n\"b\",\"b\",,\r\n",
         {"! 2 rows in OLD  a"}},
        {"the last row of the new list", Relative() + "\"a\",\"a\",,H\r\n\"b\",\"b\",,\r\n", twice,
         {"~ _H____ -> R__A__  a", "! 2 rows in NEW  a"}},
        {"added twice", Relative(), Relative() + "\"n\",\"n\",,S\r\n\"n\",\"n\",,H\r\n\"n\",\"n\",,R\r\n",
         {"+ R_____  n", "! 3 rows in NEW  n"}},
    };
    for (const auto& c : cases) {
        FakeFileSystem fs;
        fs.AddFile("C:\\old.csv", 0, 0, c.oldBytes);
        fs.AddFile("C:\\new.csv", 0, 0, c.newBytes);
        std::vector<AnsiString> lines;
        const std::size_t differences = DiffLists(fs, "C:\\old.csv", "C:\\new.csv", [&](const ListDiffLine& line) {
            lines.push_back(FormatDiffLine(line));
        });
        EXPECT_EQ(lines, c.lines) << c.name;
        // The returned count leaves out the "!" notes: "the last row of the new list" hands over
        // two lines but returns 1.
        EXPECT_EQ(differences, static_cast<std::size_t>(std::count_if(c.lines.begin(), c.lines.end(), [](const AnsiString& l) {
                                   return l[0] != '!';
                               })))
            << c.name;
    }
}

// Lists of many pieces: every row paired, and a list that changes while it
// is read is refused.
TEST(ListDiffTest, LargeListsAreReadInPieces) {
    FakeFileSystem fs;
    AnsiString before = Absolute(), after = Absolute();
    for (int i = 0; i < 20000; ++i) {
        const AnsiString row = "\"f\",\"C:\\data\\folder " + IntToStr(i) + "\\file.txt\",2020/01/01 00:00:00,";
        before += row + "A\r\n";
        // Rows 0, 1000, up to 19000 gain an R, which makes 20 differences; the second of them is
        // folder 1000.
        after += row + (i % 1000 == 0 ? "RA\r\n" : "A\r\n");
    }
    fs.AddFile("C:\\old.csv", 0, 0, before);
    fs.AddFile("C:\\new.csv", 0, 0, after);
    // Guards the test itself: the list must span several pieces of 256 KB. It has about 1.17
    // million bytes against the 786,432 asked for.
    ASSERT_GT(before.size(), 3u * 256 * 1024);
    const std::vector<ListDiffLine> lines = DiffLists(fs, "C:\\old.csv", "C:\\new.csv");
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(FormatDiffLine(lines[1]), "~ ___A__ -> R__A__  C:\\data\\folder 1000\\file.txt");
    EXPECT_TRUE(DiffLists(fs, "C:\\old.csv", "C:\\old.csv").empty());
}

TEST(ListDiffTest, ListsThatCannotBePairedAreRefused) {
    const struct {
        const char* name;
        AnsiString oldBytes, newBytes;
        const char* reason;
    } cases[] = {
        {"kinds differ", Relative(), Absolute(), "different kinds"},
        {"no header", Relative(), "\"a\",\"C:\\a\",,R\r\n", "no header"},
        {"empty", "", Relative(), "empty"},
    };
    for (const auto& c : cases) {
        FakeFileSystem fs;
        fs.AddFile("C:\\old.csv", 0, 0, c.oldBytes);
        fs.AddFile("C:\\new.csv", 0, 0, c.newBytes);
        try {
            Diff(fs);
            // Reached when no exception came, so a list accepted by mistake fails the case.
            ADD_FAILURE() << c.name;
        } catch (const Exception& e) {
            EXPECT_NE(e.Message.find(c.reason), AnsiString::npos) << c.name << ": " << e.Message;
        }
    }
    FakeFileSystem fs;
    // Here neither list exists, which is an open error and not one of the refusals above.
    EXPECT_THROW(Diff(fs), EFOpenError);
}

}  // namespace
