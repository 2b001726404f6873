// The check a front end asks before a restore or a verify: what it finds
// wrong, and that a run that can go ahead costs it a few lookups only.

#include <gtest/gtest.h>

#include <string>

#include "platform/files/fake/FakeFileSystem.h"
#include "platform/text/Cp932.h"
#include "restore/RunCheck.h"

namespace {

// The two headers differ only in the title of the second column, relative path or full path, and
// that title tells the check which kind of list it has.
AnsiString Header(bool relative) {
    return (relative ? Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") : Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性")) +
           "\r\n";
}
// Only the path varies between rows. It sits in the second field, under the header's path column.
AnsiString Row(const char* path) { return AnsiString("\"x\",\"") + path + "\",2024/01/02 03:04:05,H\r\n"; }

// One list with its settings and the problem expected. An empty base or convert leaves that
// setting empty.
struct Case {
    const char* name;
    AnsiString list;
    const char* base;     // -b, or ""
    const char* convert;  // OLD>NEW, or ""
    int fileColumn;       // -1: from the header
    bool header;
    RunProblem want;
};

class RunCheckTest : public testing::TestWithParam<Case> {};

// The only data file is C:\data\a.txt while the list lies in C:\lists, so a relative list finds
// its file only when the base is C:\data.
TEST_P(RunCheckTest, FindsWhatIsWrong) {
    const Case& c = GetParam();
    FakeFileSystem fs;
    fs.AddFolder("C:\\lists", 0x10);
    fs.AddFolder("C:\\data", 0x10);
    fs.AddFile("C:\\data\\a.txt", 0x20);
    fs.AddFile("C:\\lists\\l.csv", 0x20, 0, c.list);
    OptionSet options;
    options.BasePath = c.base;
    const std::string convert = c.convert;
    if (!convert.empty()) {
        // Split at the first '>': "D:\old>C:\data" gives the source D:\old and the target C:\data.
        // A text without '>' would land whole in both, so each non-empty case needs one.
        options.SrcPath = convert.substr(0, convert.find('>'));
        options.ConvPath = convert.substr(convert.find('>') + 1);
    }
    options.FileColumn = c.fileColumn;
    options.HasHeader = c.header;
    const RunCheck check = CheckRun(fs, options, "C:\\lists\\l.csv");
    EXPECT_EQ(static_cast<int>(check.Problem), static_cast<int>(c.want));
    // The settings the run gets are not the check's to change.
    EXPECT_EQ(options.ListType, ListKind::Automatic);
    EXPECT_EQ(options.FileColumn, c.fileColumn);
    EXPECT_EQ(options.AtbColumn, -1);
}

const AnsiString Relative = Header(true) + Row(".") + Row("a.txt");
const AnsiString Absolute = Header(false) + Row("D:\\old\\.") + Row("D:\\old\\a.txt");

// A folder's own row never counts as a match: with no base, "." names an existing folder, yet the
// list fails because a.txt is not beside it. A list with nothing but its own row, or no rows,
// passes. A column given without a list type is refused, since the header is then not used to find
// the kind. The case names become test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunCheckTest,
    testing::Values(
        Case{"RelativeUnderItsFolder", Relative, "C:\\data", "", -1, true, RunProblem::None},
        Case{"OwnRowAloneIsNoMatch", Relative, "", "", -1, true, RunProblem::NothingExists},
        Case{"BaseMissing", Relative, "C:\\gone", "", -1, true, RunProblem::BaseMissing},
        Case{"BaseIsAFile", Relative, "C:\\data\\a.txt", "", -1, true, RunProblem::BaseMissing},
        Case{"HeaderOnlyIsFine", Header(true), "C:\\data", "", -1, true, RunProblem::None},
        Case{"OwnRowOnlyIsFine", Header(true) + Row("."), "C:\\data", "", -1, true, RunProblem::None},
        Case{"NoHeaderOfAList", AnsiString("\x7f" "ELF\x02\x01\r\n") + Row("a.txt"), "C:\\data", "", -1, true,
             RunProblem::NotAList},
        Case{"ColumnWithoutKind", Relative, "C:\\data", "", 1, true, RunProblem::NoListType},
        Case{"Empty", AnsiString(), "C:\\data", "", -1, true, RunProblem::Empty},
        Case{"ConversionFound", Absolute, "", "D:\\old>C:\\data", -1, true, RunProblem::None},
        Case{"ConversionUnmatched", Absolute, "", "E:\\old>C:\\data", -1, true, RunProblem::ConversionUnmatched},
        Case{"ConversionToNothing", Absolute, "", "D:\\old>C:\\gone", -1, true, RunProblem::NothingExists},
        Case{"AbsoluteUnconverted", Absolute, "", "", -1, true, RunProblem::NothingExists},
        Case{"HeaderlessRowsOfNothing", AnsiString("garbage,\r\nmore\r\n"), "", "", -1, false,
             RunProblem::NothingExists},
        // A later row that exists is enough: a tree that lost some objects
        // is still the tree the list was made of.
        Case{"OneOfManyExists", Header(true) + Row(".") + Row("gone1") + Row("gone2") + Row("a.txt"),
             "C:\\data", "", -1, true, RunProblem::None}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RunCheck, AListThatCanRunCostsAFewLookups) {
    FakeFileSystem fs;
    AnsiString list = Header(true) + Row(".");
    // All 1000 files exist, so the first of them already settles the answer. Looking up each row
    // would take some 1000 calls, far over the limit of 3 below.
    for (int i = 0; i < 1000; ++i) {
        const AnsiString name = "f" + std::to_string(i);
        fs.AddFile("C:\\data\\" + name, 0x20);
        list += Row(name.c_str());
    }
    fs.AddFile("C:\\lists\\l.csv", 0x20, 0, list);
    OptionSet options;
    options.BasePath = "C:\\data";
    // Switched on only after the files are added, so that the calls counted are those of the
    // check.
    fs.SetRecording(true);
    EXPECT_EQ(CheckRun(fs, options, "C:\\lists\\l.csv").Problem, RunProblem::None);
    EXPECT_LE(fs.Calls({"GetAttributes"}).size(), 3u);
}

TEST(RunCheck, UnreadableListSaysWhy) {
    FakeFileSystem fs;
    fs.AddFolder("C:\\lists\\l.csv", 0x10);  // a folder cannot be read as a list
    OptionSet options;
    const RunCheck check = CheckRun(fs, options, "C:\\lists\\l.csv");
    EXPECT_EQ(check.Problem, RunProblem::CannotRead);
    // The detail has to name the list's path, so that a front end can tell the user which file
    // could not be read.
    EXPECT_NE(check.Detail.find("C:\\lists\\l.csv"), AnsiString::npos) << Cp932ToUtf8(check.Detail);
}

// A folder's own row is a lone "." or a path ending in a backslash and a dot. A name that merely
// starts with a dot, such as ".x", is an ordinary entry.
TEST(RunCheck, FolderOwnRows) {
    EXPECT_TRUE(IsFolderOwnRow("."));
    EXPECT_TRUE(IsFolderOwnRow("D:\\data\\."));
    EXPECT_FALSE(IsFolderOwnRow("a.txt"));
    EXPECT_FALSE(IsFolderOwnRow(".x"));
    // 0x5C as the second byte of a double-byte character is no separator.
    EXPECT_FALSE(IsFolderOwnRow(Sjis("表") + "."));
}

}  // namespace
