// The restore run on real files: what it writes to disk, the log lines and
// the boxes it shows. Wine reports the archive bit on every file and cannot
// clear it, so a row that asks for A off on a file reads back with A; there
// the run must say NG, as it would on Windows for any write that did not
// take.

#include "RestoreOnRealFilesFixture.h"

#include "platform/ui/Forms.h"

namespace realfiles {
namespace {

// Single letters keep the tables close to a row's own letters. D is never asked for by a row, but
// a folder reads back with it, hence the D | H and D | S checks further down.
constexpr std::uint32_t R = FILE_ATTRIBUTE_READONLY, H = FILE_ATTRIBUTE_HIDDEN, S = FILE_ATTRIBUTE_SYSTEM,
                        A = FILE_ATTRIBUTE_ARCHIVE, D = FILE_ATTRIBUTE_DIRECTORY;

// Only the title of the second column differs between the two headers, relative against full path.
// A run over the relative one is expected to leave options.ListType at ListKind::Relative.
AnsiString RelativeHeader() { return Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n"; }
AnsiString AbsoluteHeader() { return Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n"; }

// Name and path are quoted so that a comma in a file name stays inside its field, as in the
// Japanese test below. Quotes inside the arguments are not doubled, so they must not contain any.
// The date is the same in every row, and no test here checks it.
AnsiString Row(const AnsiString& name, const AnsiString& path, const AnsiString& letters) {
    return "\"" + name + "\",\"" + path + "\",2024/01/02 03:04:05," + letters + "\r\n";
}

// With no errors the second count is left out altogether, not shown as 0. SummaryText(2, 1) gives
// the error sentence, then 2 and 1 on lines of their own.
AnsiString SummaryText(int ok, int ng) {
    if (ng == 0) return Sjis("属性の復元が正常に終了しました。\n\n正常処理ファイル数: ") + std::to_string(ok);
    return Sjis("リスト中にエラーがありました。\n\n正常処理ファイル数: ") + std::to_string(ok) + "\n" +
           Sjis("エラーファイル数: ") + std::to_string(ng);
}

// Adds the list writing and the box check that the tests share. A test that runs more than one
// list has to clear ui.MessageBoxes before each run, because ExpectOneBox counts every box
// collected so far.
class RestoreOnRealFilesTest : public RealFolderTest {
protected:
    void WriteList(const AnsiString& relative, const AnsiString& bytes) { MakeFile(relative, 0, bytes); }

    void ExpectOneBox(const AnsiString& text, const AnsiString& caption, unsigned flags) {
        // The assert guards the index below: without a box it leaves this helper at once. It ends
        // only the helper, so the calling test goes on with its other checks.
        ASSERT_EQ(ui.MessageBoxes.size(), 1u);
        EXPECT_EQ(Show(ui.MessageBoxes[0].Text), Show(text));
        EXPECT_EQ(Show(ui.MessageBoxes[0].Caption), Show(caption));
        EXPECT_EQ(ui.MessageBoxes[0].Flags, flags);
    }
};

// One row of the list together with the file it acts on. The bits in before are set on disk first,
// so a case can show bits being cleared as well as set.
struct RowCase {
    const char* name;
    const char* file;
    std::uint32_t before;
    const char* letters;
    // The log's six places: R, H, S and A come first, the last two stay "_" in these cases. They
    // show what the row asks for, even on an NG line.
    const char* marks;
    std::uint32_t asked;  // R, H, S and A as the row asks for them
};

// All cases go through one list and one run, so the order of the log lines and the totals are
// checked too. Where A cannot be cleared, "archive off" reads back as R | A against R asked: its
// line becomes NG with marks R_____, and the box counts 5 and 1.
TEST_F(RestoreOnRealFilesTest, RowsAreWrittenToDiskAndLogged) {
    const RowCase cases[] = {
        {"hidden", "h.txt", 0, "HA", "_H_A__", H | A},
        {"system", "s.txt", 0, "SA", "__SA__", S | A},
        {"read-only", "r.txt", 0, "RA", "R__A__", R | A},
        {"all three in lower case", "rhs.txt", 0, "rhsa", "RHSA__", R | H | S | A},
        {"cleared but archive", "clear.txt", R | H | S, "A", "___A__", A},
        {"archive off", "noarchive.txt", H | S, "R", "R_____", R},
    };
    AnsiString list = RelativeHeader();
    for (const RowCase& c : cases) {
        MakeFile(c.file, c.before);
        list += Row(c.file, c.file, c.letters);
    }
    WriteList("list.csv", list);
    // This line is absent from the expected log, so the run has to empty the log before it writes
    // its own lines.
    log.AddLine("an earlier run");

    Run(Path("list.csv"));

    std::vector<AnsiString> expected;
    int ok = 0;
    for (const RowCase& c : cases) {
        const std::uint32_t now = Attrs(c.file);
        // R, H and S must match on either system; only the archive bit may differ, and only in a
        // row that wants it off.
        EXPECT_EQ(now & (R | H | S), c.asked & (R | H | S)) << c.name;
        if (c.asked & A) {
            EXPECT_EQ(now, c.asked) << c.name;
        }
        // Where the system kept a bit the row wanted off, the line says so.
        const bool restored = now == c.asked;
        // Counted from what the disk shows, so the totals and the box's icon follow the system the
        // test runs on.
        ok += restored;
        expected.push_back((restored ? "OK : " : "NG : ") + AnsiString(c.marks) + "  " + Path(c.file));
    }
    EXPECT_EQ(Show(log.Lines()), Show(expected));
    const int ng = static_cast<int>(std::size(cases)) - ok;
    ExpectOneBox(SummaryText(ok, ng), Sjis("復元完了"), mb::Ok | (ng ? mb::IconWarning : mb::IconInformation));
    EXPECT_TRUE(canRerun);
    EXPECT_EQ(options.ListType, ListKind::Relative);
}

// The missing file stands in the middle, so b.txt shows that the run goes on after an error. Its
// marks are empty while the two blanks before the path remain, which gives three blanks after "NG
// :". The row for a.txt asks for A alone and thereby takes R away.
TEST_F(RestoreOnRealFilesTest, MissingFileIsAnNgLineWithoutMarks) {
    MakeFile("a.txt", R);
    MakeFile("b.txt");
    WriteList("list.csv", RelativeHeader() + Row("a.txt", "a.txt", "A") + Row("gone.txt", "gone.txt", "RHS") +
                              Row("b.txt", "b.txt", "HA"));

    Run(Path("list.csv"));

    EXPECT_EQ(Show(log.Lines()), Show(std::vector<AnsiString>{"OK : ___A__  " + Path("a.txt"),
                                                              "NG :   " + Path("gone.txt"),
                                                              "OK : _H_A__  " + Path("b.txt")}));
    ExpectOneBox(SummaryText(2, 1), Sjis("復元完了"), mb::Ok | mb::IconWarning);
    EXPECT_FALSE(Exists("gone.txt")) << "a missing file is never created";
    EXPECT_EQ(Attrs("a.txt"), A);
    EXPECT_EQ(Attrs("b.txt"), H | A);
}

struct FolderCase {
    const char* name;
    const char* listFile;  // below the test folder
    const char* basePath;  // below the test folder; empty: none
    bool absolute;
};

// The "." row must reach the folder itself and be logged without the trailing "\.". Both folders
// start with a bit their row does not name, data with S and sub with H, so the checks prove that a
// row replaces the bits instead of adding to them.
TEST_F(RestoreOnRealFilesTest, DotRowNamesTheFolderItself) {
    const FolderCase cases[] = {
        {"relative list inside the folder", "data\\list.csv", "", false},
        {"relative list elsewhere with a base folder", "lists\\list.csv", "data", false},
        {"absolute list", "lists\\list.csv", "", true},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui.MessageBoxes.clear();
        // The case before left both trees behind with changed attributes; each case needs its
        // folders at the starting bits again.
        RemoveTree(W(Path("data")));
        RemoveTree(W(Path("lists")));
        MakeFolder("data", S);
        MakeFolder("data\\sub", H);
        MakeFile("data\\sub\\in.txt");
        MakeFolder("lists");

        const AnsiString data = Path("data");
        AnsiString list;
        if (c.absolute)
            list = AbsoluteHeader() + Row(".", data + "\\.", "H") + Row("sub", data + "\\sub", "S") +
                   Row("in.txt", data + "\\sub\\in.txt", "RA");
        else
            list = RelativeHeader() + Row(".", ".", "H") + Row("sub", "sub", "S") + Row("in.txt", "sub\\in.txt", "RA");
        // Written after the folders are made, because in the first case the list lies inside data,
        // which was just removed and created anew.
        WriteList(c.listFile, list);
        // Keeps the base folder of the second case from reaching the absolute list in the third.
        // Where basePath is empty, a relative list is resolved against the folder it lies in.
        options.SetDefaults();
        if (*c.basePath) options.BasePath = Path(c.basePath);

        Run(Path(c.listFile));

        EXPECT_EQ(Show(log.Lines()), Show(std::vector<AnsiString>{"OK : _H____  " + data,
                                                                  "OK : __S___  " + data + "\\sub",
                                                                  "OK : R__A__  " + data + "\\sub\\in.txt"}));
        ExpectOneBox(SummaryText(3, 0), Sjis("復元完了"), mb::Ok | mb::IconInformation);
        EXPECT_EQ(Attrs("data"), D | H) << "the folder itself takes the row's bits";
        EXPECT_EQ(Attrs("data\\sub"), D | S);
        EXPECT_EQ(Attrs("data\\sub\\in.txt"), R | A);
    }
}

// A search for the separator byte by byte would cut these names in two, since 0x5C is also the
// backslash. The file name adds a comma, which only the quotes in Row keep from ending the field.
TEST_F(RestoreOnRealFilesTest, JapaneseNamesWithBackslashTrailBytes) {
    if (!VolumeHolds(L"\u8868")) GTEST_SKIP() << "this Wine locale cannot store Japanese file names";
    const AnsiString folder = Sjis("表");  // its second byte is 0x5C
    const AnsiString file = Sjis("ソース,一覧.txt");
    MakeFolder(folder);
    MakeFile(folder + "\\" + file);
    WriteList("list.csv", RelativeHeader() + Row(folder, folder, "H") + Row(file, folder + "\\" + file, "SA"));

    Run(Path("list.csv"));

    EXPECT_EQ(Show(log.Lines()), Show(std::vector<AnsiString>{"OK : _H____  " + Path(folder),
                                                              "OK : __SA__  " + Path(folder + "\\" + file)}));
    ExpectOneBox(SummaryText(2, 0), Sjis("復元完了"), mb::Ok | mb::IconInformation);
    EXPECT_EQ(Attrs(folder), D | H);
    EXPECT_EQ(Attrs(folder + "\\" + file), S | A);
}

// Three ways for the open to fail: no such file, a file another handle is writing, and a folder
// with a list's name. Each must give the same message with its own path and leave the log alone.
TEST_F(RestoreOnRealFilesTest, ListThatCannotBeReadShowsTheErrorBoxOnly) {
    MakeFile("locked.csv", 0, RelativeHeader() + Row("x.txt", "x.txt", "H"));
    MakeFile("x.txt");
    // This handle shares both reading and writing, so it does not forbid the read itself. The open
    // fails because the reader does not agree to a writer being there.
    HANDLE writer = CreateFileW(W(Path("locked.csv")).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    MakeFolder("folder.csv");

    for (const char* name : {"missing.csv", "locked.csv", "folder.csv"}) {
        SCOPED_TRACE(name);
        ui.MessageBoxes.clear();
        log.Clear();
        log.AddLine("kept");
        options.AutoQuit = true;

        Run(Path(name));

        ExpectOneBox(Sjis("エラー発生場所 : StrLoadFromFile\r\nエラーの種類 : ファイル ") + Path(name) +
                         Sjis(" は開けません"),
                     Sjis("エラー"), mb::Ok | mb::IconError);
        EXPECT_EQ(log.Lines(), std::vector<AnsiString>{"kept"});
        EXPECT_FALSE(canRerun);
        EXPECT_TRUE(window.Visible()) << "auto quit does not close the window on a list that cannot be read";
    }
    CloseHandle(writer);
    // The row asks for H alone, so a restore that had gone through would show H here.
    EXPECT_EQ(Attrs("x.txt"), A) << "nothing of the locked list was restored";
}

}  // namespace
}  // namespace realfiles
