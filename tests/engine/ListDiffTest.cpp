/*
 * Compares two attribute lists and checks the text of the differences, and that lists which do not
 * fit together are refused with an exception. Tests put the lists into a fake file system under
 * two fixed paths, and the Diff helper reads them through DiffLists and formats each result as one
 * line.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "platform/text/Errors.h"
#include "restore/ListDiff.h"

namespace {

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
    fs.AddFile("C:\\new.csv", 0, 0,
               Relative() + "\".\",\".\",,\r\n\"a\",\"a\",,ar\r\n\"c\",\"c\",,AC\r\n\"n\",\"d\\n\",,S\r\n\r\n");
    // a is missing here because RA and ar mean the same set: neither case nor order of the letters
    // counts. The blank last line of the new list gives no row. In the output each attribute has a
    // fixed column, with an underscore where it is not set.
    EXPECT_EQ(Diff(fs), (std::vector<AnsiString>{"- _H____  d\\b", "~ ___A__ -> ___AC_  c", "+ __S___  d\\n"}));
}

TEST(ListDiffTest, SameListsAgree) {
    FakeFileSystem fs;
    const AnsiString list = Absolute() + "\"a\",\"C:\\a\",2020/01/01 00:00:00,RA\r\n";
    fs.AddFile("C:\\old.csv", 0, 0, list);
    fs.AddFile("C:\\new.csv", 0, 0, list);
    EXPECT_TRUE(Diff(fs).empty());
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
            ADD_FAILURE() << c.name;
        } catch (const Exception& e) {
            EXPECT_NE(e.Message.find(c.reason), AnsiString::npos) << c.name << ": " << e.Message;
        }
    }
    FakeFileSystem fs;
    // Neither list exists in this fresh file system.
    EXPECT_THROW(Diff(fs), EFOpenError);
}

}  // namespace
