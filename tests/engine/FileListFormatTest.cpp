// The bytes of the lists that the walk writes: header, quoting, paths of
// both kinds, times, attribute letters, and the order of the rows.

#include "EngineTestSupport.h"

namespace filelisttest {
namespace {

// The folder and the file have different times, so a row that took its time from the wrong entry
// would show.
void MemoTree(FakeFileSystem& fs) {
    fs.AddFolder("D:\\work", 0, FileTimeOf(2002, 2, 1, 9, 15, 0));
    fs.AddFile("D:\\work\\memo.txt", fileattr::Hidden | fileattr::Archive, FileTimeOf(2002, 2, 3, 4, 56, 24));
}

// doc is added before z.txt, so the expected rows put the contents of doc between the two: a
// folder is walked as soon as its own row is written. The comma in a,b.txt would break the row
// into five fields if names were not quoted.
void NestedTree(FakeFileSystem& fs) {
    fs.AddFolder("D:\\work", 0, FileTimeOf(2002, 2, 1, 9, 15, 0));
    fs.AddFolder("D:\\work\\doc", 0, FileTimeOf(2002, 2, 2, 10, 0, 0));
    fs.AddFile("D:\\work\\doc\\a,b.txt", fileattr::ReadOnly, FileTimeOf(2002, 1, 30, 23, 59, 59));
    fs.AddFile("D:\\work\\z.txt", fileattr::Archive, FileTimeOf(2002, 2, 3, 8, 0, 1));
}

// filterIndex chooses the kind of list the run makes, 1 for relative and 2 for absolute, while
// relative chooses just the header expected. The two must agree in a new case. rows holds what
// follows the header.
struct FormatCase {
    const char* name;
    void (*tree)(FakeFileSystem&);
    const char* folder;
    int filterIndex;
    bool relative;
    const char* rows;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the bytes of the
// struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

const FormatCase formatCases[] = {
    {"RelativeOneFile", MemoTree, "D:\\work", 1, true,
     "\".\",\".\",2002/02/01 09:15:00,\r\n"
     "\"memo.txt\",\"memo.txt\",2002/02/03 04:56:24,HA\r\n"},
    {"AbsoluteOneFile", MemoTree, "D:\\work", 2, false,
     "\".\",\"D:\\work\\.\",2002/02/01 09:15:00,\r\n"
     "\"memo.txt\",\"D:\\work\\memo.txt\",2002/02/03 04:56:24,HA\r\n"},
    {"RelativeNestedWithCommaName", NestedTree, "D:\\work", 1, true,
     "\".\",\".\",2002/02/01 09:15:00,\r\n"
     "\"doc\",\"doc\",2002/02/02 10:00:00,\r\n"
     "\"a,b.txt\",\"doc\\a,b.txt\",2002/01/30 23:59:59,R\r\n"
     "\"z.txt\",\"z.txt\",2002/02/03 08:00:01,A\r\n"},
    {"AbsoluteNestedWithCommaName", NestedTree, "D:\\work\\", 2, false,
     "\".\",\"D:\\work\\.\",2002/02/01 09:15:00,\r\n"
     "\"doc\",\"D:\\work\\doc\",2002/02/02 10:00:00,\r\n"
     "\"a,b.txt\",\"D:\\work\\doc\\a,b.txt\",2002/01/30 23:59:59,R\r\n"
     "\"z.txt\",\"D:\\work\\z.txt\",2002/02/03 08:00:01,A\r\n"},
};

// FileListFixture is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second testing::Test base.
class FormatTest : public FileListFixture, public testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, WritesTheWorkedExampleByteForByte) {
    const FormatCase& c = GetParam();
    c.tree(fs);
    const AnsiString expected = (c.relative ? RelativeHeader() : AbsoluteHeader()) + c.rows;
    EXPECT_EQ(MakeAndRead(c.folder, c.filterIndex), expected);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(FileList, FormatTest, testing::ValuesIn(formatCases),
                         [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

using FileListFormat = FileListFixture;

TEST_F(FileListFormat, HeaderLinesAre47BytesWithoutBom) {
    // The 49 bytes are the 47 of the header text and two for CR LF.
    EXPECT_EQ(RelativeHeader().size(), 49u);
    EXPECT_EQ(AbsoluteHeader().size(), 49u);
    fs.AddFolder("D:\\e");
    const AnsiString list = MakeAndRead("D:\\e");
    // Stops here on a short list, so that a cut-off header is reported as such.
    ASSERT_GE(list.size(), 49u);
    // Comparing from byte 0 also rules out a byte order mark in front.
    EXPECT_EQ(list.substr(0, 49), RelativeHeader());
    // Full-width parentheses 0x81 0x69 / 0x81 0x6A, not ASCII ones.
    EXPECT_EQ(list.find('('), AnsiString::npos);
    EXPECT_NE(list.find("\x81\x69"), AnsiString::npos);
}

TEST_F(FileListFormat, SameListWithOrWithoutTrailingBackslash) {
    NestedTree(fs);
    // Both kinds are compared because the absolute list shows the root path in its rows and the
    // relative list does not.
    for (int filter : {1, 2}) {
        const AnsiString plain = MakeAndRead("D:\\work", filter);
        const AnsiString slashed = MakeAndRead("D:\\work\\", filter);
        EXPECT_EQ(plain, slashed) << "filter " << filter;
    }
}

TEST_F(FileListFormat, DriveRootKeepsItsOneBackslashAndHasNoDotRow) {
    fs.AddFile("C:\\x.txt", fileattr::Archive, FileTimeOf(2010, 5, 6, 7, 8, 9));
    fs.AddFolder("C:\\d", fileattr::Hidden, FileTimeOf(2011, 1, 2, 3, 4, 5));
    fs.AddFile("C:\\d\\y.txt", 0, FileTimeOf(2012, 12, 31, 23, 0, 0));

    // y.txt has no attribute bits, so its last field is empty but the comma before it stays.
    EXPECT_EQ(MakeAndRead("C:\\", 1), RelativeHeader() +
                                          "\"x.txt\",\"x.txt\",2010/05/06 07:08:09,A\r\n"
                                          "\"d\",\"d\",2011/01/02 03:04:05,H\r\n"
                                          "\"y.txt\",\"d\\y.txt\",2012/12/31 23:00:00,\r\n");
    EXPECT_EQ(MakeAndRead("C:\\", 2), AbsoluteHeader() +
                                          "\"x.txt\",\"C:\\x.txt\",2010/05/06 07:08:09,A\r\n"
                                          "\"d\",\"C:\\d\",2011/01/02 03:04:05,H\r\n"
                                          "\"y.txt\",\"C:\\d\\y.txt\",2012/12/31 23:00:00,\r\n");
}

// Folder names whose last character has 0x5C as its second byte: the root
// path gets its own backslash, and paths below have exactly one after it.
struct TrailCase {
    const char* name;
    const char* utf8Folder;  // under D:\ ; ends with a character whose second byte is 0x5C
};

void PrintTo(const TrailCase& c, std::ostream* os) { *os << c.name; }

// ソ is 0x83 0x5C. In aソ a single-byte letter comes first, so the lead byte sits at an odd offset
// and reading the name in fixed pairs would go wrong.
const TrailCase trailCases[] = {
    {"Hyo", "表"},
    {"So", "ソ"},
    {"MixedSo", "aソ"},
};

class TrailByteTest : public FileListFixture, public testing::WithParamInterface<TrailCase> {};

TEST_P(TrailByteTest, RootEndingInTrailByte5CGetsItsOwnBackslash) {
    const AnsiString folderName = Utf8ToCp932(GetParam().utf8Folder);
    // Guards the test data: a folder name without the 0x5C ending would pass the checks below
    // without testing anything.
    ASSERT_EQ(folderName.back(), '\\');
    const AnsiString folder = "D:\\" + folderName;
    const std::uint64_t t = FileTimeOf(2020, 1, 1);
    fs.AddFolder(folder, 0, t);
    // The subfolder ends in 0x5C as well, so the join is tested at the root and again one level
    // down.
    fs.AddFolder(folder + "\\" + Sjis("ソ"), 0, t);
    fs.AddFile(folder + "\\" + Sjis("ソ") + "\\b.txt", 0, t);

    const AnsiString relative = MakeAndRead(folder, 1);
    EXPECT_EQ(relative, RelativeHeader() + "\".\",\".\",2020/01/01 00:00:00,\r\n" +
                            "\"" + Sjis("ソ") + "\",\"" + Sjis("ソ") + "\",2020/01/01 00:00:00,\r\n" +
                            "\"b.txt\",\"" + Sjis("ソ") + "\\b.txt\",2020/01/01 00:00:00,\r\n");

    // For 表 the dot row's path ends in the bytes 0x95 0x5C 0x5C 0x2E: the character, the separator
    // and the dot. Taking the trail byte for a separator would lose one 0x5C.
    const AnsiString absolute = MakeAndRead(folder, 2);
    EXPECT_EQ(absolute, AbsoluteHeader() + "\".\",\"" + folder + "\\.\",2020/01/01 00:00:00,\r\n" +
                            "\"" + Sjis("ソ") + "\",\"" + folder + "\\" + Sjis("ソ") +
                            "\",2020/01/01 00:00:00,\r\n" + "\"b.txt\",\"" + folder + "\\" + Sjis("ソ") +
                            "\\b.txt\",2020/01/01 00:00:00,\r\n");

    // The same folder given with its separator lists the same.
    EXPECT_EQ(MakeAndRead(folder + "\\", 2), absolute);
}

INSTANTIATE_TEST_SUITE_P(FileList, TrailByteTest, testing::ValuesIn(trailCases),
                         [](const testing::TestParamInfo<TrailCase>& info) { return info.param.name; });

TEST_F(FileListFormat, AttributeLettersInFixedOrderAndNoOtherBits) {
    const std::uint64_t t = FileTimeOf(2001, 2, 3, 4, 5, 6);
    fs.AddFolder("D:\\a", 0, t);
    // Every bit except the six letters' and the directory bit must stay unseen.
    fs.AddFile("D:\\a\\all", 0x4000 | 0x800 | 0x20 | 0x4 | 0x2 | 0x1 | 0x100 | 0x2000, t);
    // 0x100 has no letter, so the attribute field stays empty. In the file above, 0x100 and 0x2000
    // likewise add nothing to RHSACE.
    fs.AddFile("D:\\a\\none", 0x100, t);
    // AddFile takes both bits at once, a state SetCompression and Encrypt do not produce together,
    // so the letters C and E can be checked side by side.
    fs.AddFile("D:\\a\\ce", fileattr::Compressed | fileattr::Encrypted, t);
    // The folder's Directory bit must not show as a letter either; its row ends in HS.
    fs.AddFolder("D:\\a\\hs", fileattr::Hidden | fileattr::System, t);
    fs.AddFile("D:\\a\\hs\\inner", fileattr::ReadOnly | fileattr::System, t);

    EXPECT_EQ(MakeAndRead("D:\\a"), RelativeHeader() +
                                        "\".\",\".\",2001/02/03 04:05:06,\r\n"
                                        "\"all\",\"all\",2001/02/03 04:05:06,RHSACE\r\n"
                                        "\"none\",\"none\",2001/02/03 04:05:06,\r\n"
                                        "\"ce\",\"ce\",2001/02/03 04:05:06,CE\r\n"
                                        "\"hs\",\"hs\",2001/02/03 04:05:06,HS\r\n"
                                        "\"inner\",\"hs\\inner\",2001/02/03 04:05:06,RS\r\n");
}

TEST_F(FileListFormat, TimesAreLocalZeroPaddedAndEmptyWhenUnconvertible) {
    fs.SetTimeZoneOffsetMinutes(9 * 60);
    // 31 January 15:00 UTC plus nine hours is midnight on 1 February.
    fs.AddFolder("D:\\t", 0, FileTimeOf(2002, 1, 31, 15, 0, 0));                   // next local day
    // The added 9999999 units of 100 ns are one short of a second. Rounding up would give 00:01:03
    // where 00:01:02 is expected.
    fs.AddFile("D:\\t\\padded", 0, FileTimeOf(1999, 12, 31, 15, 1, 2) + 9999999);  // fraction dropped
    const std::uint64_t bad = FileTimeOf(2003, 3, 3);
    // A time that cannot be converted costs the row its time text but not the row: bad is still
    // listed, with two commas in a row before RA.
    fs.MakeTimeUnconvertible(bad);
    fs.AddFile("D:\\t\\bad", fileattr::ReadOnly | fileattr::Archive, bad);
    // The fake also refuses a time with the top bit set, without having to be told about it.
    fs.AddFile("D:\\t\\top", fileattr::Hidden, 0x8000000000000000ULL);

    EXPECT_EQ(MakeAndRead("D:\\t"), RelativeHeader() +
                                        "\".\",\".\",2002/02/01 00:00:00,\r\n"
                                        "\"padded\",\"padded\",2000/01/01 00:01:02,\r\n"
                                        "\"bad\",\"bad\",,RA\r\n"
                                        "\"top\",\"top\",,H\r\n");
}

TEST(FileListTime, NineteenCharactersZeroPadded) {
    struct Case {
        const char* name;
        CalendarTime time;
        const char* text;
    };
    const Case cases[] = {
        {"Example", {2002, 2, 1, 9, 15, 0}, "2002/02/01 09:15:00"},
        {"FirstFileTimeYear", {1601, 1, 1, 0, 0, 0}, "1601/01/01 00:00:00"},
        {"LastMoment", {9999, 12, 31, 23, 59, 59}, "9999/12/31 23:59:59"},
        {"YearBeyondFourDigits", {30827, 12, 31, 23, 59, 59}, "30827/12/31 23:59:59"},
    };
    for (const Case& c : cases) {
        // Starts with an x to show that the time is appended and that what the buffer held before
        // is kept.
        AnsiString out = "x";
        filelist::AppendListTime(out, c.time);
        EXPECT_EQ(out, AnsiString("x") + c.text) << c.name;
    }
}

TEST_F(FileListFormat, EmptyRootGivesHeaderAndDotRow) {
    fs.AddFolder("D:\\empty", fileattr::ReadOnly, FileTimeOf(2004, 4, 4, 4, 4, 4));
    EXPECT_EQ(MakeAndRead("D:\\empty", 2), AbsoluteHeader() + "\".\",\"D:\\empty\\.\",2004/04/04 04:04:04,R\r\n");
}

TEST_F(FileListFormat, MissingRootGivesHeaderOnlyAndIsSaved) {
    // Creates the drive, so that just the folder asked for is missing.
    fs.AddFolder("D:\\other");
    const AnsiString list = MakeAndRead("D:\\gone");
    EXPECT_EQ(list, RelativeHeader());
}

TEST_F(FileListFormat, UnreadableFoldersGiveTheirOwnRowOnly) {
    const std::uint64_t t = FileTimeOf(2005, 5, 5);
    fs.AddFolder("D:\\r", 0, t);
    fs.AddFolder("D:\\r\\locked", fileattr::System, t);
    fs.AddFile("D:\\r\\locked\\secret", 0, t);
    fs.AddFile("D:\\r\\after", 0, t);
    // The row for locked comes from the search of its parent and so survives; secret would need
    // the search that is refused. after shows that the walk goes on past the refusal.
    fs.MakeUnreadable("D:\\r\\locked");
    EXPECT_EQ(MakeAndRead("D:\\r"), RelativeHeader() +
                                        "\".\",\".\",2005/05/05 00:00:00,\r\n"
                                        "\"locked\",\"locked\",2005/05/05 00:00:00,S\r\n"
                                        "\"after\",\"after\",2005/05/05 00:00:00,\r\n");

    // An unreadable root: at most its own row.
    fs.MakeUnreadable("D:\\r");
    const AnsiString unreadableRoot = MakeAndRead("D:\\r");
    EXPECT_TRUE(unreadableRoot == RelativeHeader() ||
                unreadableRoot == RelativeHeader() + "\".\",\".\",2005/05/05 00:00:00,\r\n")
        << unreadableRoot;
    // Refused searches must not leave the ones above them open.
    EXPECT_EQ(fs.OpenSearches(), 0);
}

TEST_F(FileListFormat, FolderLinksAreListedButNotEntered) {
    const std::uint64_t t = FileTimeOf(2006, 6, 6);
    fs.AddFolder("D:\\l", 0, t);
    // The link is marked by its attribute bit, with no reparse tag set. through sits below it in
    // the fake, so entering the link would add a row.
    fs.AddFolder("D:\\l\\link", fileattr::Directory | filelist::ReparsePointAttribute, t);
    fs.AddFile("D:\\l\\link\\through", 0, t);
    fs.AddFile("D:\\l\\z", 0, t);
    EXPECT_EQ(MakeAndRead("D:\\l"), RelativeHeader() +
                                        "\".\",\".\",2006/06/06 00:00:00,\r\n"
                                        "\"link\",\"link\",2006/06/06 00:00:00,\r\n"
                                        "\"z\",\"z\",2006/06/06 00:00:00,\r\n");
}

TEST_F(FileListFormat, FoldersBeyondThePathLimitAreNotSearched) {
    // Five nested 50-byte folder names under D:\, a file in each. The root
    // path is 54 bytes; each level adds 51, so level 5's pattern is 259
    // bytes: the longest that can still be searched.
    const AnsiString name(50, 'n');
    // Has no backslash yet because each level puts one in front of its name. After five levels the
    // path is 2 + 5 * 51 = 257 bytes, and the pattern adds a backslash and a star to make 259.
    AnsiString path = "D:";
    for (int level = 1; level <= 5; ++level) {
        path += "\\" + name;
        fs.AddFolder(path);
        fs.AddFile(path + "\\f", 0);
    }
    // The walk starts at level 1, so that folder appears as the dot row and just levels 2 to 5
    // have folder rows.
    const AnsiString list = MakeAndRead("D:\\" + name);
    int lines = 0;
    // Counts line ends, stepping over both bytes of each CR LF.
    for (std::size_t p = list.find("\r\n"); p != AnsiString::npos; p = list.find("\r\n", p + 2)) ++lines;
    EXPECT_EQ(lines, 1 + 1 + 4 + 5);  // header, ".", folders of levels 2-5, five files

    // One level deeper: its row comes from level 5's search, but its own
    // pattern (263 bytes) is too long, so nothing below it is listed.
    fs.AddFolder(path + "\\" + name.substr(0, 3));
    fs.AddFile(path + "\\" + name.substr(0, 3) + "\\deep", 0);
    const AnsiString deeper = MakeAndRead("D:\\" + name);
    // The quotes on both sides matter: the 50-byte names contain the same three letters, and just
    // the whole name field may match.
    EXPECT_NE(deeper.find("\"" + name.substr(0, 3) + "\""), AnsiString::npos);
    EXPECT_EQ(deeper.find("\"deep\""), AnsiString::npos);
    EXPECT_EQ(fs.OpenSearches(), 0);
}

}  // namespace
}  // namespace filelisttest
