// What a walk leaves out by its user's choice: the glob patterns, and the
// folders of other file systems.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filelist/FileListMaker.h"
#include "filelist/WalkChoice.h"
#include "platform/files/fake/FakeFileSystem.h"
#include "platform/text/Cp932.h"

namespace {

// One pattern held against one text, both as code page 932 bytes. The name ends up in the test's
// own name, so it must be unique and made of letters, digits or underscores.
struct GlobCase {
    const char* name;
    AnsiString pattern;
    AnsiString text;
    bool ignoreCase;
    bool matches;
};

class GlobTest : public testing::TestWithParam<GlobCase> {};

// The pattern has to cover the whole text, not just a part of it: "*.tmp" fails on "a.tmp.txt". A
// failure prints both sides as UTF-8, so that Japanese cases stay readable.
TEST_P(GlobTest, Matches) {
    const GlobCase& c = GetParam();
    EXPECT_EQ(MatchesGlob(c.pattern, c.text, c.ignoreCase), c.matches)
        << Cp932ToUtf8(c.pattern) << " on " << Cp932ToUtf8(c.text);
}

// The cases go in pairs where a rule has a limit: what a wildcard takes, then what it must refuse.
// The double-byte cases catch a matcher that walks bytes instead of characters: "?" has to take
// both bytes of 表 as one character, and "*" must not stop at its second byte.
INSTANTIATE_TEST_SUITE_P(
    Patterns, GlobTest,
    testing::Values(GlobCase{"StarSuffix", "*.tmp", "a.tmp", false, true},
                    GlobCase{"StarNeedsTheSuffix", "*.tmp", "a.tmp.txt", false, false},
                    GlobCase{"StarEmpty", "a*", "a", false, true},
                    GlobCase{"StarStopsAtSeparator", "sub\\*", "sub\\x\\y", false, false},
                    GlobCase{"SlashIsASeparator", "sub/*.o", "sub\\x.o", false, true},
                    GlobCase{"Question", "?.txt", "a.txt", false, true},
                    GlobCase{"QuestionIsOneCharacter", "?.txt", "ab.txt", false, false},
                    GlobCase{"QuestionTakesADoubleByteCharacter", "?.txt", Sjis("表.txt"), false, true},
                    GlobCase{"Set", "[abc].txt", "b.txt", false, true},
                    GlobCase{"Range", "f[0-9]", "f7", false, true},
                    GlobCase{"NegatedSet", "f[!0-9]", "f7", false, false},
                    GlobCase{"UnclosedSetIsALetter", "[a", "[a", false, true},
                    GlobCase{"CaseMatters", "*.TMP", "a.tmp", false, false},
                    GlobCase{"CaseIgnored", "*.TMP", "a.tmp", true, true},
                    // 表 is 0x95 0x5C: its second byte is no backslash.
                    GlobCase{"TrailByteIsNoSeparator", "*", Sjis("表"), false, true},
                    GlobCase{"DoubleByteLiteral", Sjis("表*"), Sjis("表計算.xls"), false, true},
                    GlobCase{"DoubleByteDiffers", Sjis("表*"), Sjis("票.xls"), false, false}),
    [](const testing::TestParamInfo<GlobCase>& info) { return std::string(info.param.name); });

// The list's paths, one per row, below its header.
std::vector<std::string> ListedPaths(const FakeFileSystem& fs, const AnsiString& listFile) {
    const AnsiString text = const_cast<FakeFileSystem&>(fs).ReadWholeFile(listFile);
    std::vector<std::string> paths;
    // The first row is the header. The search needs its line end, and the 2 steps over "\r\n".
    std::size_t start = text.find("\r\n") + 2;
    // A row counts only when "\r\n" ends it; text after the last line end is not read.
    for (std::size_t end; (end = text.find("\r\n", start)) != AnsiString::npos; start = end + 2) {
        const AnsiString row = text.substr(start, end - start);
        // The path is the second quoted column. In "x.o","build\x.o", the quote-comma-quote is
        // found at 4, so the path starts at 7; its closing quote at 16 gives a length of 9. A
        // comma inside a name does not mislead the search, as it has no quotes around it.
        const std::size_t open = row.find("\",\"") + 3;
        paths.push_back(Cp932ToUtf8(row.substr(open, row.find('"', open) - open)));
    }
    return paths;
}

class WalkChoiceTest : public testing::Test {
protected:
    // Nine entries below D:\w, which with the "." row of the folder itself make the 10 rows of an
    // unrestricted walk. The names build and *.tmp occur at two depths each, so a pattern tied to
    // one place can be told from one that holds anywhere.
    WalkChoiceTest() {
        fs.AddFolder("D:\\w", fileattr::Directory);
        fs.AddFile("D:\\w\\a.txt");
        fs.AddFile("D:\\w\\a.tmp");
        fs.AddFolder("D:\\w\\build", fileattr::Directory);
        fs.AddFile("D:\\w\\build\\x.o");
        fs.AddFolder("D:\\w\\src", fileattr::Directory);
        fs.AddFile("D:\\w\\src\\build");  // a file named as the folder
        fs.AddFile("D:\\w\\src\\m.tmp");
        fs.AddFolder("D:\\w\\mnt", fileattr::Directory);
        fs.AddFile("D:\\w\\mnt\\far.txt");
    }
    FileListOutcome Make(const WalkChoice& choice) {
        // The list is saved outside the walked folder, so it does not become an entry of its own
        // walk. Each call writes the same file: read it before the next call.
        return CreateFileList(fs, events, ListKind::Relative, "D:\\w", "D:\\l.csv", TextBlocks::DefaultBlockBytes,
                              choice);
    }
    FakeFileSystem fs;
    RunEvents events;
};

TEST_F(WalkChoiceTest, PatternsOnNamesOnPathsAndOnFolders) {
    struct Case {
        const char* name;
        std::vector<AnsiString> exclude;
        std::vector<std::string> listed;
        // Counts the entries a pattern hit, not what lies below them: "build" gives 2, the folder
        // and the file src\build, while build\x.o is neither listed nor counted.
        std::size_t excluded;
    } cases[] = {
        {"Nothing", {}, {".", "a.txt", "a.tmp", "build", "build\\x.o", "src", "src\\build", "src\\m.tmp", "mnt",
                         "mnt\\far.txt"}, 0},
        {"NameAnywhere", {"*.tmp"}, {".", "a.txt", "build", "build\\x.o", "src", "src\\build", "mnt", "mnt\\far.txt"},
         2},
        {"FolderNotEntered", {"build"}, {".", "a.txt", "a.tmp", "src", "src\\m.tmp", "mnt", "mnt\\far.txt"}, 2},
        {"FoldersOnly", {"build/"}, {".", "a.txt", "a.tmp", "src", "src\\build", "src\\m.tmp", "mnt", "mnt\\far.txt"},
         1},
        {"PathBelowTheFolder", {"src/*.tmp"}, {".", "a.txt", "a.tmp", "build", "build\\x.o", "src", "src\\build",
                                               "mnt", "mnt\\far.txt"}, 1},
        {"LeadingSlashIsTheFolder", {"/a.tmp", "/mnt"}, {".", "a.txt", "build", "build\\x.o", "src", "src\\build",
                                                         "src\\m.tmp"}, 2},
    };
    for (const Case& c : cases) {
        WalkChoice choice;
        choice.Exclude = c.exclude;
        const FileListOutcome outcome = Make(choice);
        std::vector<std::string> listed = ListedPaths(fs, "D:\\l.csv");
        std::vector<std::string> want = c.listed;
        // Both sides are sorted because only the set of paths matters here, not the order of the
        // walk.
        std::sort(listed.begin(), listed.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(listed, want) << c.name;
        EXPECT_EQ(outcome.ExcludedEntries, c.excluded) << c.name;
        EXPECT_EQ(outcome.Rows, c.listed.size()) << c.name;
    }
}

TEST_F(WalkChoiceTest, OtherFileSystemsAreListedButNotEntered) {
    // Only the folder gets another volume number; the rest of the tree keeps the one it had.
    fs.SetVolume("D:\\w\\mnt", 2);
    WalkChoice choice;
    const FileListOutcome all = Make(choice);
    EXPECT_EQ(all.OtherFileSystems, 0u);
    EXPECT_EQ(all.Rows, 10u);

    // The same choice with one flag changed, so the flag alone accounts for the differing results.
    choice.OneFileSystem = true;
    const FileListOutcome one = Make(choice);
    EXPECT_EQ(one.OtherFileSystems, 1u);
    const std::vector<std::string> listed = ListedPaths(fs, "D:\\l.csv");
    EXPECT_NE(std::find(listed.begin(), listed.end(), "mnt"), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "mnt\\far.txt"), listed.end());
    // One fewer than the 10 above: far.txt is gone, while the row of mnt itself stays.
    EXPECT_EQ(one.Rows, 9u);
}

}  // namespace
