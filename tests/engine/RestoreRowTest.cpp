/*
 * Checks the path from one list row to changed attributes. The row's name field is turned into a
 * path from the list's folder or a base folder, an optional prefix conversion and a final trim.
 * Each attribute's policy then sets or clears its bit in the wanted word and adds one mark to the
 * log text. RestoreFileAttributes joins these steps, and its tests compare the result, the log
 * text, the recorded file system calls and the attributes left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "restore/FileRestore.h"

using restoretest::RestoreFixture;
using restoretest::Show;

namespace {

struct FolderCase {
    const char* name;
    AnsiString listFile;
    AnsiString folder;
};

TEST(RestorePathTest, ListFileFolder) {
    // The folder keeps its delimiter, so a relative name can be appended directly. The second byte
    // of the double-byte character used here is 0x5C, the same as a backslash, so the search has
    // to go by characters. In C:a.csv the colon is the delimiter, and adding a backslash would
    // wrongly point to the drive's root.
    const FolderCase cases[] = {
        {"folder", "C:\\lists\\a.csv", "C:\\lists\\"},
        {"drive root", "C:\\a.csv", "C:\\"},
        {"share", "\\\\server\\share\\a.csv", "\\\\server\\share\\"},
        {"root of the current drive", "\\a.csv", "\\"},
        {"folder name ending in a 0x5C trail byte", "C:\\" + Sjis("表") + "\\a.csv", "C:\\" + Sjis("表") + "\\"},
        {"0x5C trail byte in the file name is no delimiter", "C:\\d\\" + Sjis("表") + "x.csv", "C:\\d\\"},
        {"bare name: no folder, the current one applies", "a.csv", ""},
        {"drive-relative name stays drive-relative", "C:a.csv", "C:"},
    };
    for (const auto& c : cases) EXPECT_EQ(ListFileFolder(c.listFile), c.folder) << c.name;
}

TEST(RestorePathTest, WithTrailingBackslashLooksAtTheLastCharacter) {
    EXPECT_EQ(WithTrailingBackslash("D:\\r"), "D:\\r\\");
    EXPECT_EQ(WithTrailingBackslash("D:\\r\\"), "D:\\r\\");
    // The last byte is 0x5C here, but it belongs to a double-byte character, so a backslash still
    // has to be added.
    EXPECT_EQ(WithTrailingBackslash("D:\\" + Sjis("表")), "D:\\" + Sjis("表") + "\\");
}

// The options that affect a path, the name field of the row and the path expected. Empty texts
// stand for options that are not set.
struct PathCase {
    const char* name;
    int listType;
    AnsiString basePath, listFile, srcPath, convPath;
    AnsiString field;
    AnsiString path;
};

TEST(RestorePathTest, ResolvesRowPaths) {
    const AnsiString hyo = Sjis("表");  // second byte 0x5C
    // The steps run in a fixed order: put the base in front, replace the first match of srcPath,
    // then remove a final backslash and full stop. A row of . in C:\lists\a.csv becomes C:\lists\.
    // and then C:\lists. For C:\. just the full stop goes, since C: alone would mean the current
    // folder of that drive. Because conversion comes after the base, c:\LISTS also matches a
    // folder that came from the list file's own name.
    const PathCase cases[] = {
        {"absolute as listed", 1, "", "C:\\lists\\a.csv", "", "", "C:\\data\\a.txt", "C:\\data\\a.txt"},
        {"relative to the list's folder", 2, "", "C:\\lists\\a.csv", "", "", "sub\\x.txt", "C:\\lists\\sub\\x.txt"},
        {"relative to a base without backslash", 2, "D:\\restore", "C:\\lists\\a.csv", "", "", "sub\\x.txt",
         "D:\\restore\\sub\\x.txt"},
        {"relative to a base with backslash", 2, "D:\\restore\\", "C:\\lists\\a.csv", "", "", "sub\\x.txt",
         "D:\\restore\\sub\\x.txt"},
        {"base ending in a 0x5C trail byte", 2, "D:\\" + hyo, "", "", "", "x", "D:\\" + hyo + "\\x"},
        {"relative to a share", 2, "", "\\\\srv\\share\\a.csv", "", "", "d\\x", "\\\\srv\\share\\d\\x"},
        {"bare list name: current folder", 2, "", "a.csv", "", "", "sub\\x.txt", "sub\\x.txt"},
        {"drive-relative list name", 2, "", "C:a.csv", "", "", "sub\\x.txt", "C:sub\\x.txt"},
        {"root row of a relative list", 2, "", "C:\\lists\\a.csv", "", "", ".", "C:\\lists"},
        {"root row with a base", 2, "D:\\r", "C:\\lists\\a.csv", "", "", ".", "D:\\r"},
        {"empty relative field is the base itself", 2, "D:\\r", "", "", "", "", "D:\\r\\"},
        {"no list type: empty path", 0, "D:\\r", "C:\\lists\\a.csv", "", "", "C:\\data\\a.txt", ""},
        {"conversion ignores case", 1, "", "", "D:\\OLD", "E:\\new", "d:\\old\\x\\a.txt", "E:\\new\\x\\a.txt"},
        {"conversion to nothing", 1, "", "", "D:\\OLD", "", "d:\\old\\x\\a.txt", "\\x\\a.txt"},
        {"conversion ignores full-width case", 1, "", "", Sjis("D:\\ＯＬＤ"), "E:\\n", Sjis("D:\\ｏｌｄ\\a"), "E:\\n\\a"},
        {"only the first occurrence", 1, "", "", "x", "Y", "C:\\x\\x.txt", "C:\\Y\\x.txt"},
        {"occurrence in the middle keeps surrounding case", 1, "", "", "\\old\\", "\\new\\", "C:\\Data\\OLD\\f",
         "C:\\Data\\new\\f"},
        {"conversion after the base", 2, "", "C:\\lists\\a.csv", "c:\\LISTS", "E:\\r", "x", "E:\\r\\x"},
        {"no match on a trail byte", 1, "", "", "\\A.TXT", "Z", "C:\\" + hyo + "a.txt", "C:\\" + hyo + "a.txt"},
        {"final backslash and full stop removed", 1, "", "", "", "", "C:\\data\\.", "C:\\data"},
        {"drive root keeps its backslash", 1, "", "", "", "", "C:\\.", "C:\\"},
        {"two bytes are not shortened", 1, "", "", "", "", "\\.", "\\."},
        {"trail byte before the full stop is no backslash", 1, "", "", "", "", "C:\\" + hyo + ".",
         "C:\\" + hyo + "."},
    };
    for (const auto& c : cases) {
        OptionSet o;
        o.ListType = static_cast<ListKind>(c.listType);
        o.BasePath = c.basePath;
        o.ListFile = c.listFile;
        o.SrcPath = c.srcPath;
        o.ConvPath = c.convPath;
        EXPECT_EQ(Show(ResolveRowPath(o, c.field)), Show(c.path)) << c.name;
    }
}

// One attribute bit with the row's letters, the object's first reading and the word being built,
// before and after the policy is applied.
struct PolicyCase {
    const char* name;
    AttributePolicy policy;
    char letter;
    std::uint32_t bit;
    AnsiString listAttributes;
    std::uint32_t fileAttributes;
    std::uint32_t wordBefore, wordAfter;
    char mark;
};

TEST(RestorePolicyTest, SixPoliciesAndTheirMarks) {
    // Unchanged copies the bit from the first reading and not from the word: with 0x21 read and
    // 0x20 in the word, R is set. Setting a bit drops 0x80, as normal is valid only by itself, so
    // 0x80 with H becomes 0x2, while clearing a bit leaves 0x80 alone. The katakana case has 0x52,
    // the code of R, as its second byte, which must not count as a letter. A policy value outside
    // the known ones clears the bit.
    const PolicyCase cases[] = {
        {"from list, letter present", AttributePolicy::RestoreFromList, 'R', 0x1, "RA", 0x20, 0x20, 0x21, 'R'},
        {"from list, lower case counts", AttributePolicy::RestoreFromList, 'A', 0x20, "ra", 0x0, 0x1, 0x21, 'A'},
        {"from list, underscores ignored", AttributePolicy::RestoreFromList, 'A', 0x20, "_R_A", 0x0, 0x0, 0x20, 'A'},
        {"from list, letter missing", AttributePolicy::RestoreFromList, 'H', 0x2, "RA", 0x2, 0x22, 0x20, '_'},
        {"from list, empty text", AttributePolicy::RestoreFromList, 'R', 0x1, "", 0x1, 0x1, 0x0, '_'},
        {"from list, letter only as a trail byte", AttributePolicy::RestoreFromList, 'R', 0x1, Sjis("コ"), 0x0, 0x0, 0x0, '_'},
        {"unchanged keeps the first reading", AttributePolicy::Unchanged, 'R', 0x1, "", 0x21, 0x20, 0x21, 'R'},
        {"unchanged off ignores the row", AttributePolicy::Unchanged, 'R', 0x1, "R", 0x20, 0x21, 0x20, '_'},
        {"all on", AttributePolicy::AllOn, 'S', 0x4, "", 0x0, 0x10, 0x14, 'S'},
        {"all off ignores the row", AttributePolicy::AllOff, 'R', 0x1, "R", 0x1, 0x1, 0x0, '_'},
        {"unknown policy is off", static_cast<AttributePolicy>(7), 'R', 0x1, "R", 0x1, 0x1, 0x0, '_'},
        {"on drops a lone normal", AttributePolicy::RestoreFromList, 'H', 0x2, "H", 0x80, 0x80, 0x2, 'H'},
        {"off keeps a lone normal", AttributePolicy::RestoreFromList, 'H', 0x2, "", 0x80, 0x80, 0x80, '_'},
        {"other bits pass", AttributePolicy::AllOn, 'C', 0x800, "", 0x2010, 0x2010, 0x2810, 'C'},
    };
    for (const auto& c : cases) {
        ChangeAttributesInfo info;
        info.ListAttributes = c.listAttributes;
        info.FileAttributes = c.fileAttributes;
        // Text that is already there shows that the mark is appended and does not replace earlier
        // marks.
        info.ResultText = "x";
        std::uint32_t word = c.wordBefore;
        ApplyAttributePolicy(info, c.policy, c.letter, word, c.bit);
        EXPECT_EQ(word, c.wordAfter) << c.name;
        EXPECT_EQ(info.ResultText, AnsiString("x") + c.mark) << c.name;
    }
}

// Sets up an absolute list with the path in column 0 and the letters in column 1, so a test can
// give a row as two texts.
class RestoreRowTest : public RestoreFixture {
protected:
    RestoreRowTest() {
        options.ListType = ListKind::Absolute;
        options.FileColumn = 0;
        options.AtbColumn = 1;
    }
    // Runs one row and leaves its log line in text. Earlier calls are cleared first, so fs.Calls()
    // afterwards describes this row alone.
    RestoreResult Run(const std::vector<AnsiString>& fields) {
        fs.ClearCalls();
        return RestoreFileAttributes(fs, events, options, fields, text);
    }
    OptionSet options;
    AnsiString text;
};

TEST_F(RestoreRowTest, RestoredRowWritesTheComputedWordAfterClearing) {
    fs.AddFile("C:\\data\\a.txt", 0x20);
    EXPECT_EQ(Run({"C:\\data\\a.txt", "RA"}), Restored);
    // The marks stand in the fixed order R, H, S, A, C, E with an underscore for each one that is
    // off, followed by two blanks and the path.
    EXPECT_EQ(text, "R__A__  C:\\data\\a.txt");
    // The object is cleared to 0x80 before the wanted 0x21 is written, and the last reading is
    // what the result is judged by.
    EXPECT_EQ(fs.Calls(), (std::vector<std::string>{"GetAttributes(C:\\data\\a.txt)",
                                                     "SetAttributes(C:\\data\\a.txt,0x80)",
                                                     "SetAttributes(C:\\data\\a.txt,0x21)",
                                                     "GetAttributes(C:\\data\\a.txt)"}));
    EXPECT_EQ(fs.Attributes("C:\\data\\a.txt"), 0x21u);
}

TEST_F(RestoreRowTest, NormalWordGivesWayToTheFirstBitSet) {
    fs.AddFile("C:\\n.txt", 0x80);
    EXPECT_EQ(Run({"C:\\n.txt", "H"}), Restored);
    EXPECT_EQ(text, "_H____  C:\\n.txt");
    EXPECT_EQ(fs.Attributes("C:\\n.txt"), 0x2u);
}

// Clearing R, H and A leaves no bit, and such a file reads back as 0x80. The comparison has to
// treat that as equal to an empty word, or the row would count as not applied.
TEST_F(RestoreRowTest, EverythingOffReadsBackAsNormalAndCountsAsRestored) {
    fs.AddFile("C:\\a.txt", 0x23);
    EXPECT_EQ(Run({"C:\\a.txt", ""}), Restored);
    EXPECT_EQ(text, "______  C:\\a.txt");
    EXPECT_EQ(fs.Attributes("C:\\a.txt"), 0x80u);
}

TEST_F(RestoreRowTest, RootRowOfARelativeListRestoresTheFolderItself) {
    options.ListType = ListKind::Relative;
    options.ListFile = "C:\\lists\\a.csv";
    fs.AddFolder("C:\\lists", 0x10);
    fs.AddFile("C:\\lists\\in.txt", 0x1);
    // The full stop resolves to the list's own folder, C:\lists, whose folder bit is kept: 0x10
    // with H gives 0x12.
    EXPECT_EQ(Run({".", "H"}), Restored);
    EXPECT_EQ(text, "_H____  C:\\lists");
    EXPECT_EQ(fs.Attributes("C:\\lists"), 0x12u);
    EXPECT_EQ(fs.Attributes("C:\\lists\\in.txt"), 0x1u);  // nothing inside is visited
}

TEST_F(RestoreRowTest, MissingObjectIsNotFoundAndTouchesNothing) {
    EXPECT_EQ(Run({"C:\\data\\gone.txt", "RA"}), NotFound);
    // With nothing to read there are no marks, so the line starts with the two blanks.
    EXPECT_EQ(text, "  C:\\data\\gone.txt");
    EXPECT_EQ(fs.Calls(), (std::vector<std::string>{"GetAttributes(C:\\data\\gone.txt)"}));
}

TEST_F(RestoreRowTest, EmptyNameIsNotFoundAndLeavesTheBaseFolderAlone) {
    options.ListType = ListKind::Relative;
    options.BasePath = "D:\\r";
    fs.AddFolder("D:\\r", 0x16);
    EXPECT_EQ(Run({"", ""}), NotFound);
    EXPECT_EQ(text, "  ") << "the log shows the empty name, not the base folder";
    EXPECT_TRUE(fs.Calls().empty());
    EXPECT_EQ(fs.Attributes("D:\\r"), 0x16u);
}

// Without a list type the path comes out empty, and this row ends like one with an empty name,
// even though the file it names exists.
TEST_F(RestoreRowTest, NoListTypeResolvesToTheEmptyPath) {
    options.ListType = ListKind::Automatic;
    fs.AddFile("C:\\a.txt", 0x20);
    EXPECT_EQ(Run({"C:\\a.txt", "R"}), NotFound);
    EXPECT_EQ(text, "  ");
    EXPECT_TRUE(fs.Calls().empty());
}

TEST_F(RestoreRowTest, ClearingDeniedIsNotAppliedWithMarksAndNothingChanged) {
    fs.AddFile("C:\\a.txt", 0x21);
    fs.DenySetAttributes("C:\\a.txt");
    EXPECT_EQ(Run({"C:\\a.txt", "HC"}), NotApplied);
    // The marks show what the row wanted, not what was reached.
    EXPECT_EQ(text, "_H__C_  C:\\a.txt");
    // Once the clearing write is refused, neither the wanted word nor the compression is tried, so
    // the object keeps all it had.
    EXPECT_EQ(fs.Calls(), (std::vector<std::string>{"GetAttributes(C:\\a.txt)", "SetAttributes(C:\\a.txt,0x80)"}));
    EXPECT_EQ(fs.Attributes("C:\\a.txt"), 0x21u);
}

// The refusal shows when the attributes are read back without the compressed bit. It is not
// reported as an encryption error, so the list of codes stays empty.
TEST_F(RestoreRowTest, CompressionTheVolumeRefusesIsNotApplied) {
    fs.AddFile("C:\\a.txt", 0x20);
    fs.SetCompressionUnsupported();
    EXPECT_EQ(Run({"C:\\a.txt", "AC"}), NotApplied);
    EXPECT_EQ(text, "___AC_  C:\\a.txt");
    EXPECT_TRUE(events.CryptErrors.empty());
}

TEST_F(RestoreRowTest, CompressedAndEncryptedTogetherCanNeverReadBack) {
    fs.AddFile("C:\\a.txt", 0x20);
    // Compression runs first and the encryption after it takes the compressed state away again.
    // The wanted word holds both bits, so the reading can match at most one of them.
    EXPECT_EQ(Run({"C:\\a.txt", "CE"}), NotApplied);
    EXPECT_EQ(text, "____CE  C:\\a.txt");
    EXPECT_EQ(fs.Attributes("C:\\a.txt"), 0x4000u);  // encrypted, so no longer compressed
}

TEST_F(RestoreRowTest, FailedEncryptionToldWithItsCodeAndTheRowIsNotApplied) {
    fs.AddFile("C:\\a.txt", 0x20);
    fs.SetEncryptResult(CryptOutcome::Failed, 5);
    EXPECT_EQ(Run({"C:\\a.txt", "AE"}), NotApplied);
    // The code is told once, and the missing encrypted bit makes the row count as not applied.
    EXPECT_EQ(events.CryptErrors, std::vector<std::uint32_t>{5});
}

TEST_F(RestoreRowTest, ColumnsOutsideTheRowReadAsEmptyTexts) {
    fs.AddFile("C:\\a.txt", 0x21);
    // A list of paths only: the attribute column does not exist.
    EXPECT_EQ(Run({"C:\\a.txt"}), Restored);
    EXPECT_EQ(text, "______  C:\\a.txt");

    options.AtbColumn = -5;
    // The run before changed the file, so it is put back to 0x21 to give the negative column
    // something to clear.
    fs.AddFile("C:\\a.txt", 0x21);
    EXPECT_EQ(Run({"C:\\a.txt", "R"}), Restored);
    EXPECT_EQ(text, "______  C:\\a.txt");

    options.FileColumn = -3;
    // A negative file column gives an empty name, and the row ends as not found although the file
    // exists.
    EXPECT_EQ(Run({"C:\\a.txt", "R"}), NotFound);
    EXPECT_EQ(text, "  ");
}

}  // namespace
