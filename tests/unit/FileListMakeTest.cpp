// MakeFileList as the main window uses it: the save dialog, the memo, the
// settings it leaves, save failures, and commands that run during a walk.

#include "FileListTestSupport.h"

#include "platform/text/Errors.h"

namespace filelisttest {
namespace {

using FileListMake = FileListFixture;

// In a list row this time reads 2002/02/01 09:15:00, so the expected rows below hold only while
// the two agree.
const std::uint64_t T = FileTimeOf(2002, 2, 1, 9, 15, 0);

// The root gets T as well as the file, because the list gives the root its own "." row with a
// date.
void SmallTree(FakeFileSystem& fs) {
    fs.AddFolder("D:\\work", 0, T);
    fs.AddFile("D:\\work\\memo.txt", fileattr::Archive, T);
}

// These rows match SmallTree in relative form. The last column holds the attributes: A for the
// archive file, nothing for the folder. A ".." entry gets no row.
const char* const smallRelativeRows =
    "\".\",\".\",2002/02/01 09:15:00,\r\n"
    "\"memo.txt\",\"memo.txt\",2002/02/01 09:15:00,A\r\n";

TEST_F(FileListMake, SaveDialogSettings) {
    TSaveDialog fresh;
    fresh.FileName = "keep.csv";
    InitFileListSaveDialog(fresh);
    // Both entries have the same patterns, so the extension cannot tell the two kinds apart. Only
    // the entry's position does, counted from 1.
    EXPECT_EQ(fresh.Filter, Sjis("リストファイル（相対パス）|*.csv;*.txt|リストファイル（絶対パス）|*.csv;*.txt"));
    EXPECT_EQ(fresh.DefaultExt, "csv");
    EXPECT_EQ(fresh.Title, "");
    EXPECT_TRUE(fresh.OverwritePrompt);
    EXPECT_TRUE(fresh.HideReadOnly);
    EXPECT_TRUE(fresh.EnableSizing);
    EXPECT_EQ(fresh.FilterIndex, 1);
}

TEST_F(FileListMake, DialogOpensAtTheFolderAndRemembersTheLastChoice) {
    SmallTree(fs);
    fs.AddFolder("D:\\two");
    // Entry 2 is not the default, so finding 2 in the second dialog shows it was remembered rather
    // than reset.
    Make("D:\\work", "E:\\out\\a.txt", 2);
    Make("D:\\two", "E:\\out\\b.csv", 1);

    ASSERT_EQ(ui.FileDialogs.size(), 2u);
    const RecordedFileDialog& first = ui.FileDialogs[0];
    EXPECT_TRUE(first.Save);
    EXPECT_EQ(first.InitialDir, "D:\\work");
    EXPECT_EQ(first.FilterIndex, 1);
    EXPECT_EQ(first.DefaultExt, "csv");
    EXPECT_TRUE(first.OverwritePrompt && first.HideReadOnly && first.EnableSizing);
    const RecordedFileDialog& second = ui.FileDialogs[1];
    // The start folder follows the folder being listed, while the file name and filter entry carry
    // over from the previous answer.
    EXPECT_EQ(second.InitialDir, "D:\\two");
    EXPECT_EQ(second.FileName, "E:\\out\\a.txt");
    EXPECT_EQ(second.FilterIndex, 2);
}

struct KindCase {
    const char* name;
    int filterIndex;
    ListKind listType;
    bool relative;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KindCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// The dialog has two entries; the third case pins the rule that any index tried other than 1 gives
// the absolute list.
const KindCase kindCases[] = {
    {"Entry1Relative", 1, ListKind::Relative, true},
    {"Entry2Absolute", 2, ListKind::Absolute, false},
    {"OtherEntryAbsolute", 3, ListKind::Absolute, false},
};

class ListKindTest : public FileListFixture, public testing::WithParamInterface<KindCase> {};

TEST_P(ListKindTest, FilterEntryDecidesHeaderAndListType) {
    const KindCase& c = GetParam();
    SmallTree(fs);
    // Neither Automatic nor the folder set next is an expected result, so the checks below fail if
    // MakeFileList leaves them untouched.
    options.ListType = ListKind::Automatic;
    options.ListFolder = "D:\\before";
    Make("D:\\work", "E:\\out\\l.csv", c.filterIndex);

    const AnsiString list = fs.Content("E:\\out\\l.csv");
    // Both headers are 49 characters long, so one cut serves either kind.
    EXPECT_EQ(list.substr(0, 49), c.relative ? RelativeHeader() : AbsoluteHeader());
    EXPECT_EQ(options.ListType, c.listType);
    EXPECT_EQ(options.ListFolder, "D:\\work");
    // D:\work has 7 characters and the backslash after it makes 8. Dropping 8 from
    // D:\work\memo.txt leaves memo.txt, the relative name.
    EXPECT_EQ(rootPathLength, 8);
    EXPECT_EQ(log.Text(), list);
    EXPECT_TRUE(ui.MessageBoxes.empty());
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(FileList, ListKindTest, testing::ValuesIn(kindCases),
                         [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

TEST_F(FileListMake, ListFolderIsTheFolderAsPassed) {
    SmallTree(fs);
    Make("D:\\work\\", "E:\\out\\l.csv");
    EXPECT_EQ(options.ListFolder, "D:\\work\\");
}

TEST_F(FileListMake, EmptyFolderOrCancelledDialogChangesNothing) {
    SmallTree(fs);
    log.SetText("old log");
    options.ListType = ListKind::Automatic;
    options.ListFolder = "D:\\before";
    // D:\work would give 8, so 77 still being there at the end proves the value was not
    // recalculated.
    rootPathLength = 77;
    // Building the tree may leave calls in the record. Clearing it here makes the check at the end
    // cover MakeFileList alone.
    fs.ClearCalls();

    form.MakeFileList("");
    EXPECT_TRUE(ui.FileDialogs.empty());

    // An empty optional stands for a cancelled dialog. The dialog is shown this time, unlike for
    // the empty folder name above, but the walk must not start.
    ui.FileDialogAnswers.push_back(std::nullopt);
    form.MakeFileList("D:\\work");
    EXPECT_EQ(ui.FileDialogs.size(), 1u);

    EXPECT_EQ(log.Text(), "old log");
    EXPECT_EQ(options.ListType, ListKind::Automatic);
    EXPECT_EQ(options.ListFolder, "D:\\before");
    EXPECT_EQ(rootPathLength, 77);
    EXPECT_TRUE(fs.AllCalls().empty()) << fs.Calls().front();
    EXPECT_TRUE(ui.MessageBoxes.empty());
}

// A failed save propagates, keeps the progress text and ListFolder, has
// set ListType already, and leaves an existing file as it was.
struct SaveFailCase {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; they get the
    // fixture's file system as an argument.
    void (*fault)(FakeFileSystem&);
    bool createError;
};

void PrintTo(const SaveFailCase& c, std::ostream* os) { *os << c.name; }

const SaveFailCase saveFailCases[] = {
    {"CreateFails", [](FakeFileSystem& fs) { fs.Lock("E:\\out\\l.csv"); }, true},
    {"WriteFails", [](FakeFileSystem& fs) { fs.FailWrites(); }, false},
};

class SaveFailTest : public FileListFixture, public testing::WithParamInterface<SaveFailCase> {};

TEST_P(SaveFailTest, ErrorPropagatesAndOldFileStays) {
    const SaveFailCase& c = GetParam();
    SmallTree(fs);
    fs.AddFile("E:\\out\\l.csv", 0, T, "old content");
    options.ListType = ListKind::Automatic;
    options.ListFolder = "D:\\before";
    // The fault comes last, so the tree and the old file are in place before it applies.
    c.fault(fs);

    // Entry 2 makes the list type Absolute, which the check below uses to show that the type is
    // set before the save is tried.
    ui.FileDialogAnswers.push_back(FileDialogAnswer{"E:\\out\\l.csv", 2});
    AnsiString message;
    // Each handler also checks that its exception belongs to the case. If nothing is thrown, the
    // test goes on with an empty message and the comparison below fails too.
    try {
        form.MakeFileList("D:\\work");
        ADD_FAILURE() << "no exception";
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(c.createError);
        message = e.Message;
    } catch (const EWriteError& e) {
        EXPECT_FALSE(c.createError);
        message = e.Message;
    }
    EXPECT_EQ(message, c.createError ? Sjis("ファイル E:\\out\\l.csv を作成できません")
                                     : Sjis("ストリームへの書き込みエラー"));
    // The list replaces the progress text only after a successful save.
    EXPECT_EQ(log.Text(), ProgressText());
    EXPECT_EQ(options.ListType, ListKind::Absolute);
    EXPECT_EQ(options.ListFolder, "D:\\before");
    // Undoes the lock taken by CreateFails; the WriteFails case never set one.
    fs.Lock("E:\\out\\l.csv", false);
    EXPECT_EQ(fs.Content("E:\\out\\l.csv"), "old content");
}

INSTANTIATE_TEST_SUITE_P(FileList, SaveFailTest, testing::ValuesIn(saveFailCases),
                         [](const testing::TestParamInfo<SaveFailCase>& info) { return info.param.name; });

TEST_F(FileListMake, OverwrittenListInsideTheFolderIsListedAsItWas) {
    SmallTree(fs);
    fs.AddFile("D:\\work\\list.csv", fileattr::Archive, FileTimeOf(2001, 1, 1), "old");
    // The clock is far from the file's 2001 date. The expected row keeps 2001, so the walk must
    // read the entry before the save touches the file.
    fs.SetNow(FileTimeOf(2030, 1, 1));
    Make("D:\\work", "D:\\work\\list.csv");
    EXPECT_EQ(fs.Content("D:\\work\\list.csv"),
              RelativeHeader() + smallRelativeRows + "\"list.csv\",\"list.csv\",2001/01/01 00:00:00,A\r\n");
}

TEST_F(FileListMake, ListTooLargeForTheMemoIsSavedWhole) {
    SmallTree(fs);
    const AnsiString expected = RelativeHeader() + smallRelativeRows;

    // The list has 124 characters: 49 for the header, 30 for the "." row and 45 for memo.txt. A
    // limit of 123 is one too few, and the 124 set further down just fits.
    log.MaxLength = expected.size() - 1;
    Make("D:\\work", "E:\\out\\l.csv");
    EXPECT_EQ(fs.Content("E:\\out\\l.csv"), expected);
    EXPECT_EQ(log.Text(), TooLargeText());
    EXPECT_EQ(options.ListFolder, "D:\\work");

    log.MaxLength = expected.size();
    Make("D:\\work", "E:\\out\\l.csv");
    EXPECT_EQ(log.Text(), expected);
}

TEST_F(FileListMake, UnreadableFoldersAreNamedInTheLogAfterTheList) {
    SmallTree(fs);
    fs.AddFolder("D:\\work\\locked", 0, T);
    fs.AddFile("D:\\work\\locked\\secret", 0, T);
    // In Shift-JIS the second byte of this character is 0x5C, the same as a backslash. Code that
    // searched the path byte by byte would split the folder name there.
    fs.AddFolder("D:\\work\\" + Sjis("表") + "\\deep", 0, T);
    fs.MakeUnreadable("D:\\work\\locked");
    fs.MakeUnreadable("D:\\work\\" + Sjis("表") + "\\deep");
    // The count comes first, then one indented line per folder with a closing backslash, and no
    // line break after the last.
    const AnsiString named = Sjis("読み取れなかったフォルダ数: 2") + "\r\n  D:\\work\\locked\\\r\n  D:\\work\\" +
                             Sjis("表") + "\\deep\\";

    Make("D:\\work", "E:\\out\\l.csv");
    const AnsiString list = fs.Content("E:\\out\\l.csv");
    EXPECT_EQ(list.find(Sjis("読み取れ")), AnsiString::npos) << "the file holds the list alone";
    EXPECT_NE(list.find("\"locked\",\"locked\""), AnsiString::npos) << "the folder's own row is listed";
    EXPECT_EQ(list.find("secret"), AnsiString::npos);
    EXPECT_EQ(Show(log.Text()), Show(list + named));

    // A list the log could not take: the folders follow the text shown instead.
    log.MaxLength = list.size() - 1;
    Make("D:\\work", "E:\\out\\l.csv");
    // The list ends with a line break of its own, but the text shown instead does not, so one is
    // added before the folders.
    EXPECT_EQ(Show(log.Text()), Show(TooLargeText() + "\r\n" + named));

    // A root that cannot be read is named too: nothing of it is listed.
    Make("D:\\nowhere\\", "E:\\out\\l.csv");
    // The list is the header alone, without even a "." row, and the backslash already on the root
    // is not doubled.
    EXPECT_EQ(Show(log.Text()), Show(RelativeHeader() + Sjis("読み取れなかったフォルダ数: 1") + "\r\n  D:\\nowhere\\"));
}

void AliveTree(FakeFileSystem& fs) {
    // root: ".", "..", a, sub ; sub: ".", "..", b
    fs.AddFolder("D:\\w", 0, T);
    fs.AddFile("D:\\w\\a", 0, T);
    fs.AddFolder("D:\\w\\sub", 0, T);
    fs.AddFile("D:\\w\\sub\\b", 0, T);
}

TEST_F(FileListMake, WindowStaysAliveDuringTheWalk) {
    AliveTree(fs);
    fs.Workers = false;  // the pumps counted are the walk's own
    std::vector<AnsiString> shown;
    ui.OnProcessMessages = [&] { shown.push_back(log.Text()); };
    Make("D:\\w", "E:\\out\\l.csv");

    // After each of the 4 + 3 entries, and once at the end of each folder.
    EXPECT_EQ(ui.ProcessMessagesCalls, 9);
    // Seven entries are far below the first running count, so the progress text stays unchanged at
    // each pump.
    for (const AnsiString& text : shown) EXPECT_EQ(text, ProgressText());
}

TEST_F(FileListMake, WorkersGiveTheWindowTheSameListAndLog) {
    AliveTree(fs);
    // With one folder unreadable, the log comparison covers the report of failed folders as well
    // as the list.
    fs.MakeUnreadable("D:\\w\\sub");
    fs.Workers = false;
    Make("D:\\w", "E:\\out\\one.csv");
    const AnsiString oneLog = log.Text();
    const int onePumps = ui.ProcessMessagesCalls;

    fs.Workers = true;
    // The first run left its count here; without the reset the comparison of pumps would pass by
    // itself.
    ui.ProcessMessagesCalls = 0;
    std::vector<AnsiString> shown;
    ui.OnProcessMessages = [&] { shown.push_back(log.Text()); };
    Make("D:\\w", "E:\\out\\many.csv");
    EXPECT_EQ(Show(fs.Content("E:\\out\\many.csv")), Show(fs.Content("E:\\out\\one.csv")));
    EXPECT_EQ(Show(log.Text()), Show(oneLog));
    // Every pump of the walk's own, and more while it waits for a folder.
    EXPECT_GE(ui.ProcessMessagesCalls, onePumps);
    for (const AnsiString& text : shown) EXPECT_EQ(text, ProgressText());
}

TEST_F(FileListMake, LongWalkShowsARunningCount) {
    fs.AddFolder("D:\\big", 0, T);
    for (int i = 0; i < 2100; ++i) fs.AddFile("D:\\big\\f" + IntToStr(i), 0, T);
    std::vector<AnsiString> shown;
    ui.OnProcessMessages = [&] {
        // Keeps a text only when it differs from the last one, which reduces thousands of pumps to
        // the few changes expected below.
        if (shown.empty() || shown.back() != log.Text()) shown.push_back(log.Text());
    };
    // The failed save keeps the finished list out of the log, so the last running count can still
    // be read there. 2100 files pass 1000 and 2000 but not 3000.
    fs.FailWrites();
    ui.FileDialogAnswers.push_back(FileDialogAnswer{"E:\\out\\l.csv", 1});
    EXPECT_THROW(form.MakeFileList("D:\\big"), EWriteError);

    const std::vector<AnsiString> expected = {ProgressText(), ProgressText() + "\r\n1000" + Sjis(" 件"),
                                              ProgressText() + "\r\n2000" + Sjis(" 件")};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(log.Text(), expected.back());
}

TEST_F(FileListMake, CommandDuringTheWalkDoesNotDisturbTheList) {
    SmallTree(fs);
    fs.AddFolder("D:\\work\\doc", 0, T);
    fs.AddFile("D:\\work\\doc\\in.txt", 0, T);
    fs.AddFolder("C:\\x", 0, T);
    fs.AddFile("C:\\x\\other", 0, T);
    // The reference list is made before the hook is set, so nothing can interrupt it.
    const AnsiString undisturbed = MakeAndRead("D:\\work", 1);

    // In the middle of the walk, a list of another folder of the other kind
    // runs inside it (a dropped folder, say) with another file name.
    bool nested = false;
    ui.ProcessMessagesCalls = 0;
    ui.OnProcessMessages = [&] {
        if (nested || ui.ProcessMessagesCalls != 3) return;
        // The inner walk pumps messages through this same hook. Setting the flag before it starts
        // keeps it to one nested run.
        nested = true;
        Make("C:\\x", "E:\\out\\nested.csv", 2);
    };
    Make("D:\\work", "E:\\out\\outer.csv", 1);

    EXPECT_TRUE(nested);
    EXPECT_EQ(fs.Content("E:\\out\\outer.csv"), undisturbed);
    EXPECT_EQ(fs.Content("E:\\out\\nested.csv"), AbsoluteHeader() +
                                                     "\".\",\"C:\\x\\.\",2002/02/01 09:15:00,\r\n"
                                                     "\"other\",\"C:\\x\\other\",2002/02/01 09:15:00,\r\n");
    EXPECT_EQ(log.Text(), undisturbed);
    EXPECT_EQ(options.ListType, ListKind::Relative);
    EXPECT_EQ(options.ListFolder, "D:\\work");
    // The outer run finishes last and its settings stand: 8 for D:\work\, not the 5 of C:\x\. With
    // the inner length in use, the outer relative names would be cut in the wrong place.
    EXPECT_EQ(rootPathLength, 8);
}

TEST_F(FileListMake, RootRemovedDuringTheWalk) {
    SmallTree(fs);
    fs.AddFolder("D:\\work\\doc", 0, T);
    fs.AddFile("D:\\work\\doc\\in.txt", 0, T);
    fs.AddFile("D:\\work\\zz", 0, T);
    fs.Workers = false;  // workers could have read doc before it went
    ui.OnProcessMessages = [&] {
        // The root goes at the third pump, while its walk is still under way.
        if (fs.Exists("D:\\work") && ui.ProcessMessagesCalls == 3) fs.Remove("D:\\work");
    };
    Make("D:\\work", "E:\\out\\l.csv");
    const AnsiString list = fs.Content("E:\\out\\l.csv");
    EXPECT_EQ(list.substr(0, 49), RelativeHeader());
    // doc went with its root before the walk could enter it: the log says so.
    EXPECT_EQ(Show(log.Text()), Show(list + Sjis("読み取れなかったフォルダ数: 1") + "\r\n  D:\\work\\doc\\"));
    // Losing the folder must not leak a search handle: the search on the removed root has to be
    // closed too.
    EXPECT_EQ(fs.OpenSearches(), 0);
}

}  // namespace
}  // namespace filelisttest
