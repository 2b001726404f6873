/*
 * Drives the main window through start-up arguments, menu commands, drops, restores and verifies,
 * against a file system and a user interface held in memory. A test queues the answers for dialogs
 * and boxes first, then starts the form or sends it a command, and last reads back the recorded
 * boxes, the result memo, the file attributes and the exit code. Answers must be queued before the
 * call that uses them, because a run goes to its end inside that call. The pump hook is the way in
 * during a run: it lets a test act between rows. The verify fixture builds on the general one and
 * adds a state where one file matches the list and one does not.
 */
#include <gtest/gtest.h>

#include <memory>

#include "dialogs/uAbout.h"
#include "dialogs/uDlgOpenParam.h"
#include "platform/files/fake/FakeFileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "resources/resource.h"
#include "MainFormTestSupport.h"
#include "shell/Program.h"
#include "shell/uMain.h"

namespace {

// The list lies in the same folder as a.txt and b.txt, so the relative names in it lead to those
// two files.
const char* const kListPath = "C:\\lists\\a.csv";

// Holds the fakes and the form for one test. No list exists until a test calls WriteList, so a
// test can also start with the list missing or with one of its own.
class MainFormTest : public ::testing::Test {
protected:
    // The fake has to be installed before a form is started, since the form reaches files through
    // whatever SetFiles was given. Both files begin with Archive alone, so an R or H seen later
    // was set by a run.
    void SetUp() override {
        SetFiles(&fs);
        fs.AddFolder("C:\\lists");
        fs.AddFile("C:\\lists\\a.txt", fileattr::Archive);
        fs.AddFile("C:\\lists\\b.txt", fileattr::Archive);
    }
    // The form goes first, while the fake file system is still installed; the global pointer is
    // cleared after that, so it does not outlive the fixture's fs.
    void TearDown() override {
        form.reset();
        SetFiles(nullptr);
    }

    // A relative list of the two files: a.txt wants R and A, b.txt H and A.
    void WriteList() {
        // Counted from 0, the relative path is column 1 and the attributes are column 3, which is
        // what the rerun test expects to be detected. Tests that loop call this again to put the
        // list back.
        fs.AddFile(kListPath, fileattr::Archive, 0,
                   Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n" +
                       "\"a.txt\",\"a.txt\",2002/02/03 04:56:24,RA\r\n" +
                       "\"b.txt\",\"b.txt\",2002/02/03 04:56:24,HA\r\n");
    }

    // Makes the main window as the process entry does, with these arguments.
    void Start(std::vector<AnsiString> args) { StartMainForm(ui, form, args); }

    // Captions in the order the boxes were shown, so one comparison checks which boxes came, how
    // many and in what order.
    std::vector<AnsiString> Captions() const {
        std::vector<AnsiString> out;
        for (const auto& box : ui.MessageBoxes) out.push_back(box.Caption);
        return out;
    }

    // Members are destroyed in reverse order, so the form would go before the two fakes it works
    // with even without TearDown. Keep the form last.
    FakeFileSystem fs;
    HeadlessUi ui;
    std::unique_ptr<TMainForm> form;
};

// With no list named there is nothing to run: no box, no memo line and no quit, just a visible
// window that accepts drops.
TEST_F(MainFormTest, NoArgumentsShowsTheEmptyWindowAndRunsNothing) {
    Start({});
    EXPECT_EQ(form->StartedWithParams, 0);
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(form->AcceptsFiles());
    EXPECT_FALSE(Application->Terminated);
    EXPECT_TRUE(ui.MessageBoxes.empty());
    EXPECT_TRUE(form->Memo_Result.Lines().empty());
    EXPECT_EQ(form->Caption, "Kovira");
}

// Without /q the run ends with a summary box and the window stays open. The memo gets one line for
// each of the two rows, and a.txt goes from A to R A.
TEST_F(MainFormTest, ListArgumentIsRestoredAfterTheWindowIsShown) {
    WriteList();
    Start({kListPath});
    EXPECT_EQ(form->StartedWithParams, 1);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->Options->ListFile, kListPath);
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Caption, Sjis("復元完了"));
    EXPECT_EQ(form->Memo_Result.Lines().size(), 2u);
    EXPECT_EQ(fs.Attributes("C:\\lists\\a.txt"), fileattr::ReadOnly | fileattr::Archive);
    EXPECT_TRUE(form->CanRerun);
    EXPECT_FALSE(Application->Terminated);
}

// The same list as above, but /q drops the summary box, keeps the window from showing and ends the
// application. The memo is still filled, so the log can be checked after a silent run.
TEST_F(MainFormTest, AutoQuitRunsTheListWithoutBoxAndEndsMinimised) {
    WriteList();
    Start({kListPath, "/q"});
    EXPECT_TRUE(ui.MessageBoxes.empty());
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(form->WindowState(), TWindowState::Minimized);
    EXPECT_TRUE(Application->Terminated);
    EXPECT_EQ(fs.Attributes("C:\\lists\\b.txt"), fileattr::Hidden | fileattr::Archive);
    EXPECT_EQ(form->Memo_Result.Lines().size(), 2u);
}

// The first argument is taken as the list whatever it looks like. Here "/q" becomes a file name
// that cannot be loaded, AutoQuit stays off, and so the window remains open after the error box.
TEST_F(MainFormTest, SwitchAsFirstArgumentIsTheListFile) {
    Start({"/q", kListPath});
    EXPECT_FALSE(form->Options->AutoQuit);
    EXPECT_EQ(form->Options->ListFile, "/q");
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Caption, Sjis("エラー"));
    EXPECT_NE(ui.MessageBoxes[0].Text.find("StrLoadFromFile"), AnsiString::npos);
    EXPECT_FALSE(Application->Terminated);
    EXPECT_TRUE(form->Visible());
}

// Arguments are applied from left to right until one fails. /q and /b come before /f:x and stay in
// force; /m:A comes after it, so the list type is still Automatic. The column keeps its -1, and
// the quit that /q asked for does not happen.
TEST_F(MainFormTest, NonIntegerColumnStopsStartUpWithTheStandardErrorBox) {
    WriteList();
    Start({kListPath, "/q", "/b:D:\\base", "/f:x", "/m:A"});
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Text, Sjis("'x' は整数ではありません."));
    EXPECT_EQ(ui.MessageBoxes[0].Caption, "Kovira");
    EXPECT_EQ(ui.MessageBoxes[0].Flags, mb::Ok | mb::IconError);
    // Gathered up to the bad argument, nothing after it, and no run or quit.
    EXPECT_TRUE(form->Options->AutoQuit);
    EXPECT_EQ(form->Options->BasePath, "D:\\base");
    EXPECT_EQ(form->Options->ListType, ListKind::Automatic);
    EXPECT_EQ(form->Options->FileColumn, -1);
    EXPECT_FALSE(Application->Terminated);
    EXPECT_TRUE(form->Memo_Result.Lines().empty());
    EXPECT_EQ(fs.Attributes("C:\\lists\\a.txt"), fileattr::Archive);
    // The message loop then shows the window normally.
    Application->Run();
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(ui.LoopRan);
}

TEST_F(MainFormTest, ArgumentThatCannotBeUsedStopsStartUpWithItsBox) {
    WriteList();
    // Counts the program name as 0, so 3 is the /b argument, the one the box quotes. Unlike a bad
    // column number, this is found before any switch is applied, which is why AutoQuit is still
    // false below.
    ui.UnusableArgument = 3;
    Start({kListPath, "/q", "/b:D:\\caf?", "/m:A"});
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Text,
              Sjis("このパスは Shift_JIS で表せない文字を含むため使用できません。") + "\n\n/b:D:\\caf?");
    EXPECT_EQ(ui.MessageBoxes[0].Caption, "Kovira");
    EXPECT_EQ(ui.MessageBoxes[0].Flags, mb::Ok | mb::IconError);
    // No switch counts, /q included, and nothing runs.
    EXPECT_FALSE(form->Options->AutoQuit);
    EXPECT_EQ(form->Options->BasePath, "");
    EXPECT_EQ(form->Options->ListFile, "");
    EXPECT_EQ(form->StartedWithParams, 0);
    EXPECT_FALSE(Application->Terminated);
    EXPECT_TRUE(form->Memo_Result.Lines().empty());
    EXPECT_EQ(fs.Attributes("C:\\lists\\a.txt"), fileattr::Archive);
    Application->Run();
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(ui.LoopRan);
}

TEST_F(MainFormTest, TheListFileAndPathSwitchesAreTakenAsPaths) {
    WriteList();
    Start({kListPath, "/b:C:\\lists", "/c:C:\\a>D:\\b", "/u:C:\\undo.csv", "/i:R", "/z"});
    // One entry per argument, the program name first. A range is start and end offset, the end not
    // included: in "/b:C:\lists" the path runs from 3 to 11. The /c switch holds two paths around
    // the ">" at offset 7, hence 3 to 7 and 8 to 12. /i:R and /z hold no path and get an empty
    // entry.
    const std::vector<std::vector<TextRange>> expected = {
        {}, {{0, 14}}, {{3, 11}}, {{3, 7}, {8, 12}}, {{3, 14}}, {}, {}};
    EXPECT_EQ(ui.ArgumentPathRanges, expected);
    EXPECT_EQ(form->Options->BasePath, "C:\\lists");
    EXPECT_EQ(form->Options->UndoFile, "C:\\undo.csv");
}

// An unknown switch, a stray word and an empty string leave the run as it was: the one box is the
// normal summary, not a complaint.
TEST_F(MainFormTest, UnknownArgumentsAreIgnoredSilently) {
    WriteList();
    Start({kListPath, "/z", "extra", ""});
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Caption, Sjis("復元完了"));
}

TEST_F(MainFormTest, EmptyListAtStartUpShowsIndexErrorAndStillQuits) {
    fs.AddFile(kListPath, 0, 0, "");
    Start({kListPath, "/q"});
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Caption, "Kovira");
    EXPECT_EQ(ui.MessageBoxes[0].Text, Sjis("リストのインデックスが範囲を超えています (0)"));  // ")" sorts before "."
    EXPECT_TRUE(Application->Terminated);
    EXPECT_FALSE(form->CanRerun);
}

TEST_F(MainFormTest, ProcessEntryReturnsZeroAndRunsTheLoop) {
    // Goes through the real process entry instead of Start, so the argument list must carry the
    // program name itself.
    ui.Arguments = {"kovira.exe"};
    EXPECT_EQ(RunKovira(), 0);
    EXPECT_TRUE(ui.LoopRan);
    EXPECT_EQ(Application->Title, "Kovira");
}

TEST_F(MainFormTest, RerunIsEnabledOnlyAfterARunWentThroughItsList) {
    Start({});
    // Opening the menu is what refreshes the rerun item, so each check of Enabled comes after a
    // MenuOpening call.
    form->MenuOpening(0);
    EXPECT_FALSE(form->R1.Enabled());
    form->HandleCommand(IDM_R1);  // Ctrl+R: the menu handler ran first, so nothing happens
    EXPECT_TRUE(ui.MessageBoxes.empty());

    // A run whose list cannot be read leaves it disabled.
    form->Options->ListFile = "C:\\missing.csv";
    // The run fails at reading its list, so it does not count as one that can be repeated.
    form->RunRestore(form->Options->ListFile);
    form->MenuOpening(0);
    EXPECT_FALSE(form->R1.Enabled());

    WriteList();
    form->Options->ListFile = kListPath;
    form->RunRestore(form->Options->ListFile);
    form->MenuOpening(0);
    EXPECT_TRUE(form->R1.Enabled());

    // The rerun keeps what the first run detected.
    fs.SetAttributes("C:\\lists\\a.txt", fileattr::Archive);
    // Cleared so that the count at the end is the rerun's own box and not the one from the first
    // run.
    ui.MessageBoxes.clear();
    form->HandleCommand(IDM_R1);
    // The type began as Automatic; the first run settled it as Relative with path column 1 and
    // attribute column 3, and the rerun works with those values. a.txt was put back to A just
    // before, so its R shows that the rerun really ran.
    EXPECT_EQ(form->Options->ListType, ListKind::Relative);
    EXPECT_EQ(form->Options->FileColumn, 1);
    EXPECT_EQ(form->Options->AtbColumn, 3);
    EXPECT_EQ(fs.Attributes("C:\\lists\\a.txt"), fileattr::ReadOnly | fileattr::Archive);
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
}

TEST_F(MainFormTest, OpenCommandStartsFromFreshSettings) {
    WriteList();
    Start({});
    // A plain pointer used to tell whether the settings object was replaced. It is compared after
    // the cancelled dialog and must not be used after the confirmed one, which brings fresh
    // settings.
    OptionSet* before = form->Options.get();
    before->HasHeader = false;
    before->ListFolder = "C:\\work";

    // An empty optional is a cancelled dialog.
    ui.FileDialogAnswers.push_back(std::nullopt);
    form->HandleCommand(IDM_O1);
    EXPECT_EQ(form->Options.get(), before) << "cancel changes nothing";
    EXPECT_FALSE(form->Options->HasHeader);
    ASSERT_EQ(ui.FileDialogs.size(), 1u);
    EXPECT_EQ(ui.FileDialogs[0].Filter, Sjis("全てのファイル(*.*)|*.*"));
    EXPECT_FALSE(ui.FileDialogs[0].Save);

    // A chosen file replaces the settings: HasHeader is true again and ListFolder is empty,
    // although both were altered above.
    ui.FileDialogAnswers.push_back(FileDialogAnswer{kListPath, 1});
    form->HandleCommand(IDM_O1);
    EXPECT_TRUE(form->Options->HasHeader);
    EXPECT_EQ(form->Options->ListFolder, "");
    EXPECT_EQ(form->Options->ListFile, kListPath);
    EXPECT_EQ(fs.Attributes("C:\\lists\\b.txt"), fileattr::Hidden | fileattr::Archive);
}

TEST_F(MainFormTest, OpenDialogsOfTheMenuHideTheReadOnlyBox) {
    // A list is only read: the box would offer a choice that changes nothing.
    struct Case {
        const char* name;
        int command;
    };
    const Case cases[] = {{"open and restore", IDM_O1}, {"verify", IDM_V1}};
    Start({});
    for (const Case& c : cases) {
        // Cleared on each pass, so the size and index 0 refer to the command under test.
        ui.FileDialogs.clear();
        ui.FileDialogAnswers.push_back(std::nullopt);
        form->HandleCommand(c.command);
        ASSERT_EQ(ui.FileDialogs.size(), 1u) << c.name;
        EXPECT_FALSE(ui.FileDialogs[0].Save) << c.name;
        EXPECT_TRUE(ui.FileDialogs[0].HideReadOnly) << c.name;
    }
}

// The hook stands in for the user in the modal dialog, and its return value is the dialog's
// result. Cancel must run nothing; OK must run with what the dialog holds.
TEST_F(MainFormTest, ParametersDialogRunsOnlyOnOk) {
    WriteList();
    Start({});
    ui.OnShowModal = [](TForm& f) {
        EXPECT_NE(dynamic_cast<TDlg_OpenWithParam*>(&f), nullptr);
        return mrCancel;
    };
    form->HandleCommand(IDM_P1);
    EXPECT_TRUE(ui.MessageBoxes.empty());

    ui.OnShowModal = [](TForm& f) {
        auto& dialog = dynamic_cast<TDlg_OpenWithParam&>(f);
        dialog.Edit_FileList.SetText(kListPath);
        // The list wants R A for a.txt, but all off overrides its R, so the file ends with A
        // alone.
        dialog.RadioGroup_R.SetItemIndex(3);  // all off
        // Clicking the button, not returning mrOk directly, sends the values through the dialog's
        // own OK handling.
        dialog.OKBtn.Click();
        return dialog.ModalResult;
    };
    form->HandleCommand(IDM_P1);
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Caption, Sjis("復元完了"));
    EXPECT_EQ(form->Options->Attributes->ReadOnly, AttributePolicy::AllOff);
    EXPECT_EQ(fs.Attributes("C:\\lists\\a.txt"), fileattr::Archive);
}

TEST_F(MainFormTest, HelpOpensTheManualAndAboutShowsTheBox) {
    Start({});
    form->HandleCommand(IDM_HELP2);
    // The manual is handed to the shell by a relative path, whereas About is a modal form,
    // recognised by its template.
    ASSERT_EQ(ui.ShellOpened.size(), 1u);
    EXPECT_EQ(ui.ShellOpened[0], "manual\\kvhelp00.html");

    form->HandleCommand(IDM_ABOUT1);
    ASSERT_EQ(ui.ModalForms.size(), 1u);
    EXPECT_EQ(ui.ModalForms[0]->TemplateId, IDD_ABOUTBOX);
}

// No run is going on, so Exit closes at once; during a run the same command asks first.
TEST_F(MainFormTest, ExitClosesTheMainWindowAndEndsTheApplication) {
    Start({});
    form->HandleCommand(IDM_N1);
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(Application->Terminated);
}

struct DropCase {
    const char* name;
    bool folder;
    int answer;
};

// Crosses folder or file with OK or Cancel. Three items are dropped each time, and the text and
// the action must concern the first one alone.
TEST_F(MainFormTest, DropsAskFirstAndOnlyTheFirstItemCounts) {
    const DropCase cases[] = {
        {"FolderCancelled", true, mb::IdCancel},
        {"FolderConfirmed", true, mb::IdOk},
        {"FileCancelled", false, mb::IdCancel},
        {"FileConfirmed", false, mb::IdOk},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteList();
        // A confirmed file drop sets R on a.txt, so each case starts by putting it back.
        fs.SetAttributes("C:\\lists\\a.txt", fileattr::Archive);
        ui.MessageBoxes.clear();
        ui.FileDialogs.clear();
        Start({});
        form->Options->HasHeader = false;  // a confirmed file drop resets this
        ui.MessageBoxAnswers = {c.answer};
        ui.FileDialogAnswers.clear();
        ui.FileDialogAnswers.push_back(std::nullopt);  // the list's save dialog, if asked
        const AnsiString first = c.folder ? "C:\\lists" : kListPath;
        form->DropFiles({first, "C:\\lists\\b.txt", "C:\\other"});

        ASSERT_GE(ui.MessageBoxes.size(), 1u);
        const auto& box = ui.MessageBoxes[0];
        EXPECT_EQ(box.Caption, Sjis("ドロップ内容の確認"));
        EXPECT_EQ(box.Flags, mb::OkCancel | mb::IconQuestion);
        if (c.folder)
            EXPECT_EQ(box.Text, Sjis("ドロップされたフォルダ ") + first + Sjis(" 内の全ファイルをリストにします"));
        else
            EXPECT_EQ(box.Text, Sjis("ドロップされたファイル ") + first + Sjis(" を元に属性を復元します"));

        const bool confirmed = c.answer == mb::IdOk;
        // A confirmed folder goes to list creation, which asks for the list's name.
        EXPECT_EQ(ui.FileDialogs.size(), c.folder && confirmed ? 1u : 0u);
        // The save dialog is answered with a cancel, so list creation ends there; what matters is
        // that it opened in the dropped folder.
        if (c.folder && confirmed) EXPECT_EQ(ui.FileDialogs[0].InitialDir, first);
        // A confirmed file is restored with default settings.
        const bool restored = !c.folder && confirmed;
        // HasHeader was set to false before the drop, so finding it true means fresh settings were
        // made, which happens for the confirmed file and in no other case.
        EXPECT_EQ(form->Options->HasHeader, restored);
        EXPECT_EQ(fs.Attributes("C:\\lists\\a.txt"),
                  restored ? (fileattr::ReadOnly | fileattr::Archive) : fileattr::Archive);
        if (restored) EXPECT_EQ(form->Options->ListFile, first);
    }
}

// Nothing exists at this path, so its attributes cannot be read. Despite the .csv ending it is
// offered as a folder; the name's extension does not decide.
TEST_F(MainFormTest, DroppedItemThatCannotBeReadCountsAsFolder) {
    Start({});
    ui.MessageBoxAnswers = {mb::IdCancel};
    form->DropFiles({"C:\\nowhere\\x.csv"});
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Text,
              Sjis("ドロップされたフォルダ ") + "C:\\nowhere\\x.csv" + Sjis(" 内の全ファイルをリストにします"));
}

struct LongDropCase {
    const char* name;
    AnsiString path;
    bool folder;  // made as a folder (else as a list file)
};

TEST_F(MainFormTest, LongDroppedPathIsTakenWhole) {
    // A path cut at 259 bytes would name another folder: "D:\\...\\a" of "D:\\...\\ab".
    const AnsiString deep = "D:\\" + AnsiString(250, 'd') + "\\" + Sjis("日本語のフォルダ名") + "\\ab";
    // deep is 275 bytes: 3 for the drive, 250 letters, a separator, 18 for nine double-byte
    // characters and 3 for the last part. The fourth case ends in 0x81, a Shift_JIS lead byte with
    // no second byte after it.
    const LongDropCase cases[] = {
        {"folder past 259 bytes", deep, true},
        {"list file past 259 bytes", deep + "\\list.csv", false},
        {"32,000 characters, nowhere", "C:\\" + AnsiString(32000, 'x'), false},
        {"lone lead byte at the end", "C:\\lists\\x\x81", false},
    };
    for (const LongDropCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start({});
        if (c.folder) fs.AddFolder(c.path);
        else if (c.path.size() < 1000 && c.path.back() != '\x81') fs.AddFile(c.path, fileattr::Archive, 0, "x");
        // Asks the fake what really exists, so the two paths that were not added expect the folder
        // wording.
        const bool listed = fs.Exists(c.path) && !c.folder;
        ui.MessageBoxes.clear();
        ui.MessageBoxAnswers = {mb::IdCancel};
        form->DropFiles({c.path});
        ASSERT_EQ(ui.MessageBoxes.size(), 1u);
        // What cannot be read counts as a folder, as any unreadable drop does.
        const AnsiString expected = listed ? Sjis("ドロップされたファイル ") + c.path + Sjis(" を元に属性を復元します")
                                           : Sjis("ドロップされたフォルダ ") + c.path + Sjis(" 内の全ファイルをリストにします");
        EXPECT_EQ(ui.MessageBoxes[0].Text, expected);
        // The last attribute query must carry the whole path. The box text alone would not show
        // that the lookup also used the uncut name.
        EXPECT_EQ(fs.Calls({"GetAttributes"}).back(), "GetAttributes(" + c.path + ")");
    }
}

TEST_F(MainFormTest, CommandsDuringAListWalkAreRefused) {
    fs.AddFolder("C:\\work");
    fs.AddFile("C:\\work\\x.txt", fileattr::Archive);
    WriteList();
    Start({});
    int nested = 0;
    ui.OnProcessMessages = [&] {
        // Acts at the first pump only; later pumps just count, so the walk can go on to its end.
        if (nested++ > 0) return;
        form->HandleCommand(IDM_O1);      // would open a dialog
        form->DropFiles({kListPath});     // would ask to restore
        form->HandleCommand(IDM_N1);      // asks whether to stop; no
    };
    ui.FileDialogAnswers.push_back(FileDialogAnswer{"C:\\out.csv", 1});
    // Bait for the refused open command: the walk's save dialog takes the first answer, and a
    // second recorded dialog would mean the command got through.
    ui.FileDialogAnswers.push_back(FileDialogAnswer{kListPath, 1});
    ui.MessageBoxAnswers = {mb::IdNo};
    form->MakeFileList("C:\\work");
    EXPECT_GT(nested, 0);
    EXPECT_EQ(ui.FileDialogs.size(), 1u);
    EXPECT_EQ(Captions(), std::vector<AnsiString>{Sjis("中止の確認")});
    EXPECT_FALSE(Application->Terminated);
    // Four bytes are the first two characters of the header, enough to show that the list was
    // written after the No.
    EXPECT_EQ(fs.Content("C:\\out.csv").substr(0, 4), Sjis("ファイル名").substr(0, 4));
    // Once the walk is over, commands work again.
    ui.OnProcessMessages = nullptr;
    form->HandleCommand(IDM_N1);
    EXPECT_TRUE(Application->Terminated);
}

TEST_F(MainFormTest, MakeListCommandPicksAFolderAtTheLastListedOne) {
    fs.AddFolder("C:\\work");
    Start({});
    // An empty folder name is a cancelled picker.
    ui.FolderAnswers = {""};
    form->HandleCommand(IDM_M1);
    ASSERT_EQ(ui.FolderBrowses.size(), 1u);
    EXPECT_EQ(ui.FolderBrowses[0].InitialFolder, "");
    EXPECT_TRUE(ui.FileDialogs.empty()) << "a cancelled picker asks for nothing more";

    ui.FolderAnswers = {"C:\\work"};
    ui.FileDialogAnswers.push_back(FileDialogAnswer{"C:\\work.csv", 2});
    form->HandleCommand(IDM_M1);
    EXPECT_EQ(form->Options->ListFolder, "C:\\work");
    // The type follows the filter chosen in the save dialog, the 2 in its answer, and is kept in
    // the settings along with the folder.
    EXPECT_EQ(form->Options->ListType, ListKind::Absolute);

    ui.FolderAnswers = {""};
    form->HandleCommand(IDM_M1);
    ASSERT_EQ(ui.FolderBrowses.size(), 3u);
    // The third picker starts in the folder listed by the second command.
    EXPECT_EQ(ui.FolderBrowses[2].InitialFolder, "C:\\work");
    EXPECT_EQ(ui.FolderBrowses[2].Owner, form.get());
}

}  // namespace

namespace {

// Verify from the menu, from the command line and by the rerun command.
class MainFormVerifyTest : public MainFormTest {
protected:
    // a.txt as the list wants it (R A), b.txt not (the list wants H A).
    void Prepare() {
        // Only a.txt is changed here; b.txt keeps the plain A it was given in SetUp, which is the
        // mismatch.
        WriteList();
        fs.AddFile("C:\\lists\\a.txt", fileattr::ReadOnly | fileattr::Archive);
    }
};

TEST_F(MainFormVerifyTest, MenuItemVerifiesWithFreshSettingsAndWritesNothing) {
    Prepare();
    Start({});
    form->Options->Attributes->Hidden = AttributePolicy::AllOff;  // left by an earlier run: not used
    ui.FileDialogAnswers.push_back(FileDialogAnswer{kListPath, 1});
    // Forgets the calls made during start-up, so the search for SetAttributes below covers the
    // verify alone.
    fs.ClearCalls();
    form->HandleCommand(IDM_V1);

    // A mismatch shows the wanted attributes first and the found ones after the arrow.
    EXPECT_EQ(form->Memo_Result.Lines(),
              (std::vector<AnsiString>{"OK : R__A__  C:\\lists\\a.txt", "NG : _H_A__ -> ___A__  C:\\lists\\b.txt"}));
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Caption, Sjis("照合完了"));
    EXPECT_EQ(ui.MessageBoxes[0].Text,
              Sjis("リストと一致しないファイルがありました。\n\n一致ファイル数: 1\n不一致ファイル数: 1"));
    EXPECT_EQ(ui.MessageBoxes[0].Flags, mb::Ok | mb::IconWarning);
    for (const std::string& call : fs.Calls()) EXPECT_EQ(call.find("SetAttributes"), std::string::npos) << call;
    EXPECT_EQ(fs.Attributes("C:\\lists\\b.txt"), fileattr::Archive);

    // The rerun command repeats a verify as a verify.
    ui.MessageBoxes.clear();
    form->MenuOpening(0);
    form->HandleCommand(IDM_R1);
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Caption, Sjis("照合完了"));
    EXPECT_EQ(fs.Attributes("C:\\lists\\b.txt"), fileattr::Archive);
}

TEST_F(MainFormVerifyTest, AllMatchingGivesTheInformationBox) {
    WriteList();
    fs.AddFile("C:\\lists\\a.txt", fileattr::ReadOnly | fileattr::Archive);
    fs.AddFile("C:\\lists\\b.txt", fileattr::Hidden | fileattr::Archive);
    Start({kListPath, "/v"});
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Text, Sjis("リストと一致しました。\n\n一致ファイル数: 2"));
    EXPECT_EQ(ui.MessageBoxes[0].Flags, mb::Ok | mb::IconInformation);
    EXPECT_EQ(form->ExitCode, 0);
}

// The code tells a calling script the outcome: 0 for all matching, 1 for a difference, 2 for a
// list that could not be read.
TEST_F(MainFormVerifyTest, StartUpVerifyUnderAutoQuitSetsTheExitCode) {
    const struct {
        const char* name;
        bool listThere, allMatch;
        int exitCode;
    } cases[] = {
        {"some differ", true, false, 1},
        {"all match", true, true, 0},
        {"no list", false, false, 2},
    };
    for (const auto& c : cases) {
        // Removed on each pass, since the earlier cases leave a list behind that would hide the
        // missing one.
        fs.Remove(kListPath);
        if (c.listThere) Prepare();
        fs.AddFile("C:\\lists\\b.txt", c.allMatch ? fileattr::Hidden | fileattr::Archive : fileattr::Archive);
        ui.MessageBoxes.clear();
        Start({kListPath, "/v", "/q"});
        EXPECT_EQ(form->ExitCode, c.exitCode) << c.name;
        EXPECT_TRUE(Application->Terminated) << c.name;
        // Under /q a finished run shows no box; a list that cannot be read still says so.
        EXPECT_EQ(ui.MessageBoxes.size(), c.listThere ? 0u : 1u) << c.name;
    }
}

TEST_F(MainFormVerifyTest, RestoreWithAnUndoListThenTheUndoListTakesItBack) {
    WriteList();
    // System is not in the list, so the restore clears it. Bringing it back shows that the undo
    // list holds the old attributes and not just the reverse of the letters R and H.
    fs.AddFile("C:\\lists\\a.txt", fileattr::Archive | fileattr::System);
    Start({kListPath, "/u:C:\\lists\\undo.csv", "/q"});
    EXPECT_EQ(fs.Attributes("C:\\lists\\a.txt"), fileattr::ReadOnly | fileattr::Archive);
    EXPECT_EQ(form->ExitCode, 0);
    ASSERT_TRUE(fs.Exists("C:\\lists\\undo.csv"));

    // The undo list is an ordinary list, restored by a plain start with no special switch.
    Start({"C:\\lists\\undo.csv", "/q"});
    EXPECT_EQ(fs.Attributes("C:\\lists\\a.txt"), fileattr::Archive | fileattr::System);
    EXPECT_EQ(fs.Attributes("C:\\lists\\b.txt"), fileattr::Archive);
}

// The rerun never writes over the undo list of the run before: it asks for a
// new name, and without one it does not run.
TEST_F(MainFormVerifyTest, RerunAsksForANewUndoListInsteadOfReusingTheOld) {
    const struct {
        const char* name;
        int answer;                     // to the question
        const char* newName;            // the save dialog's answer; nullptr: cancelled
        bool runs;
    } cases[] = {
        {"a new name", mb::IdOk, "C:\\lists\\undo2.csv", true},
        {"the dialog cancelled", mb::IdOk, nullptr, false},
        {"the question cancelled", mb::IdCancel, nullptr, false},
    };
    for (const auto& c : cases) {
        fs.Remove("C:\\lists\\undo.csv");
        fs.Remove("C:\\lists\\undo2.csv");
        fs.AddFile("C:\\lists\\a.txt", fileattr::Archive);
        WriteList();
        ui.MessageBoxes.clear();
        Start({kListPath, "/u:C:\\lists\\undo.csv"});
        // Taken after the first run and compared after the rerun: the old list must be unchanged
        // in all three cases.
        const AnsiString first = fs.Content("C:\\lists\\undo.csv");
        ASSERT_FALSE(first.empty()) << c.name;
        // Gives the rerun one change to make. a.txt goes from H A to R A, while b.txt already has
        // H A from the first run, so the new undo list has one entry, and it records HA.
        fs.AddFile("C:\\lists\\a.txt", fileattr::Archive | fileattr::Hidden);  // changed since
        ui.MessageBoxes.clear();
        ui.MessageBoxAnswers = {c.answer};
        ui.FileDialogAnswers.clear();
        // With nothing queued the save dialog counts as cancelled.
        if (c.newName) ui.FileDialogAnswers.push_back(FileDialogAnswer{c.newName});
        form->R1Click();
        ASSERT_GE(ui.MessageBoxes.size(), 1u) << c.name;
        EXPECT_NE(ui.MessageBoxes[0].Text.find("C:\\lists\\undo.csv"), AnsiString::npos) << c.name;
        EXPECT_EQ(ui.MessageBoxes[0].Flags, mb::OkCancel | mb::IconQuestion) << c.name;
        EXPECT_EQ(fs.Content("C:\\lists\\undo.csv"), first) << c.name;
        EXPECT_EQ(fs.Attributes("C:\\lists\\a.txt"),
                  c.runs ? fileattr::ReadOnly | fileattr::Archive : fileattr::Archive | fileattr::Hidden)
            << c.name;
        EXPECT_EQ(fs.Exists("C:\\lists\\undo2.csv"), c.runs) << c.name;
        if (c.runs) {
            // The question and then the summary; in the other two cases the run does not start.
            ASSERT_EQ(ui.MessageBoxes.size(), 2u);
            EXPECT_NE(ui.MessageBoxes[1].Text.find(Sjis("取り消しリスト: C:\\lists\\undo2.csv（1 件）")), AnsiString::npos)
                << Cp932ToUtf8(ui.MessageBoxes[1].Text);
            EXPECT_EQ(form->Memo_Result.Lines().back(), Sjis("取り消しリスト: C:\\lists\\undo2.csv（1 件）"));
            EXPECT_EQ(form->Options->UndoFile, "C:\\lists\\undo2.csv");
            EXPECT_NE(fs.Content("C:\\lists\\undo2.csv").find("\"a.txt\",\"C:\\lists\\a.txt\",,HA"), AnsiString::npos)
                << Cp932ToUtf8(fs.Content("C:\\lists\\undo2.csv"));
        }
    }
    // An undo list that is gone again is no run's way back: the rerun uses its name.
    fs.Remove("C:\\lists\\undo.csv");
    ui.MessageBoxes.clear();
    // With no file of that name left there is nothing to overwrite, so the single box is the
    // summary and no question comes before it.
    form->Options->UndoFile = "C:\\lists\\undo.csv";
    form->R1Click();
    EXPECT_TRUE(fs.Exists("C:\\lists\\undo.csv"));
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Caption, Sjis("復元完了"));
}

// "/u:" without a name is not the same as no /u at all: it is an error, and a.txt keeps its A.
TEST_F(MainFormVerifyTest, AnEmptyUndoNameStopsTheRunBeforeAnyChange) {
    WriteList();
    Start({kListPath, "/u:"});
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Text, Sjis("取り消しリストの名前が空です."));
    EXPECT_EQ(ui.MessageBoxes[0].Flags, mb::Ok | mb::IconError);
    EXPECT_EQ(fs.Attributes("C:\\lists\\a.txt"), fileattr::Archive);
}

TEST_F(MainFormVerifyTest, UndoListThatCannotBeSavedStopsTheRunBeforeAnyChange) {
    WriteList();
    // A folder already has the undo list's name, so the file cannot be created. The empty memo
    // shows that this is found out before the first row.
    fs.AddFolder("C:\\lists\\undo.csv");
    Start({kListPath, "/u:C:\\lists\\undo.csv"});
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Text, Sjis("ファイル C:\\lists\\undo.csv を作成できません."));
    EXPECT_EQ(fs.Attributes("C:\\lists\\a.txt"), fileattr::Archive);
    EXPECT_TRUE(form->Memo_Result.Lines().empty());
}

}  // namespace

namespace {

// b.txt differs, which gives 1 when the verify comes from the command line. Chosen from the menu,
// the same result leaves the code at 0.
TEST_F(MainFormVerifyTest, VerifyChosenInTheWindowLeavesTheExitCodeAlone) {
    Prepare();
    Start({});
    ui.FileDialogAnswers.push_back(FileDialogAnswer{kListPath, 1});
    form->HandleCommand(IDM_V1);
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(form->ExitCode, 0);
}

}  // namespace

namespace {

TEST_F(MainFormTest, WindowAnswersDuringARestoreAndRefusesCommands) {
    WriteList();
    Start({});
    form->Caption = "Kovira";
    std::vector<AnsiString> captions;
    // Starts at -1 so that a hook that never ran cannot pass for one that saw no boxes.
    int nestedBoxes = -1;
    bool closedDuringRun = false;
    ui.OnProcessMessages = [&] {
        captions.push_back(form->Caption);
        // What a user may try meanwhile: another command, a drop, closing.
        form->HandleCommand(IDM_O1);
        form->DropFiles({"C:\\lists"});
        form->Close();  // asks whether to stop: no
        // Remembers a termination seen at either row, even if the flag were cleared again later.
        closedDuringRun = closedDuringRun || Application->Terminated;
        nestedBoxes = static_cast<int>(ui.MessageBoxes.size());
    };
    // One No per row, because the hook tries to close the window at both pumps.
    ui.MessageBoxAnswers = {mb::IdNo, mb::IdNo};
    form->Options->ListFile = kListPath;
    form->RunRestore(form->Options->ListFile);

    // Once a row: the window repainted while the two rows went.
    ASSERT_EQ(captions.size(), 2u);
    // The caption carries the progress while rows are handled and goes back to the plain title
    // once the run is over.
    EXPECT_EQ(captions.back(), "Kovira - 2 / 2");
    EXPECT_EQ(nestedBoxes, 2);  // no open dialog, no drop question: the stop question, twice
    EXPECT_TRUE(ui.FileDialogs.empty());
    EXPECT_FALSE(closedDuringRun);
    EXPECT_EQ(form->Caption, "Kovira");
    // The rows and the summary as ever.
    EXPECT_EQ(form->Memo_Result.Lines(),
              (std::vector<AnsiString>{"OK : R__A__  C:\\lists\\a.txt", "OK : _H_A__  C:\\lists\\b.txt"}));
    EXPECT_EQ(Captions(), (std::vector<AnsiString>{Sjis("中止の確認"), Sjis("中止の確認"), Sjis("復元完了")}));
}

}  // namespace
