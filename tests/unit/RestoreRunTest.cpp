/*
 * Runs the main window's restore from start to end over an in-memory file system and a UI that
 * records message boxes. A test adds files and a CSV list to the fake, calls Run, then compares
 * the log lines, the recorded boxes and the state left in the window. The options, the log and the
 * rerun flag are references into that window, so setting them before Run configures the window
 * itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/fake/FakeFileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "shell/uMain.h"

namespace {

std::string Show(const AnsiString& s) { return Cp932ToUtf8(s); }

// The restore run as the main window runs it: its log, its boxes, and the
// window closed under auto quit.
class RestoreRunTest : public testing::Test {
protected:
    RestoreRunTest() : options(*window.Options), log(window.Memo_Result), canRerun(window.CanRerun) {
        // Members are built before this body runs, so the window already exists when the fake file
        // services and the main form are installed.
        SetFiles(&fs);
        Application->Title = "Kovira";
        Application->MainForm = &window;
        window.SetVisible(true);
        options.ListFile = "C:\\lists\\a.csv";
        fs.AddFolder("C:\\lists", 0x10);
    }
    ~RestoreRunTest() override {
        // This body runs before the members are destroyed, so neither global pointer is left aimed
        // at a dead window or file system when the next test starts.
        Application->MainForm = nullptr;
        SetFiles(nullptr);
    }

    // The list goes to the same path that Run passes on. A test that never calls this runs against
    // a list that does not exist.
    void WriteList(const AnsiString& bytes) { fs.AddFile(options.ListFile, 0x20, 0, bytes); }
    void Run() { window.RunRestore(options.ListFile); }
    std::vector<AnsiString> BoxTexts() const {
        std::vector<AnsiString> texts;
        for (const auto& box : ui.MessageBoxes) texts.push_back(box.Text);
        return texts;
    }

    // Columns count from 0: the path is column 1 and the attributes are column 3, the numbers a
    // run reads back into FileColumn and AtbColumn.
    static AnsiString RelativeHeader() { return Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n"; }
    // Name and path are quoted, date and attributes are not: Row("b.txt", "sub\\b.txt", "H") gives
    // "b.txt","sub\b.txt",2024/01/02 03:04:05,H. Nothing is escaped, so a name must not hold a
    // quote.
    static AnsiString Row(const char* name, const char* path, const char* attributes) {
        return AnsiString("\"") + name + "\",\"" + path + "\",2024/01/02 03:04:05," + attributes + "\r\n";
    }
    static AnsiString Done(int ok) {
        return Sjis("属性の復元が正常に終了しました。\n\n正常処理ファイル数: ") + std::to_string(ok);
    }

    FakeFileSystem fs;
    HeadlessUi ui;
    // Declared after ui and before the three references: the UI must outlive the window, and the
    // references can bind only to a window already built.
    TMainForm window;
    OptionSet& options;
    TMemo& log;
    bool& canRerun;
};

TEST_F(RestoreRunTest, ThreeRestoredRowsAndTheInformationBox) {
    fs.AddFile("C:\\lists\\a.txt", 0x20);
    fs.AddFile("C:\\lists\\sub\\b.txt", 0x20);
    // The "." row stands for the list's own folder. It is logged as C:\lists, without the dot, and
    // counts as a processed entry, hence 3 in the box for two files.
    WriteList(RelativeHeader() + Row(".", ".", "") + Row("a.txt", "a.txt", "RA") + Row("b.txt", "sub\\b.txt", "H"));
    log.AddLine("old line");

    Run();

    // Each letter has a fixed place among six, with _ for an attribute not set: "RA" shows as
    // R__A__ and "H" as _H____. The old line must be gone.
    EXPECT_EQ(log.Lines(), (std::vector<AnsiString>{"OK : ______  C:\\lists", "OK : R__A__  C:\\lists\\a.txt",
                                                     "OK : _H____  C:\\lists\\sub\\b.txt"}));
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(Show(ui.MessageBoxes[0].Text), Show(Done(3)));
    EXPECT_EQ(ui.MessageBoxes[0].Caption, Sjis("復元完了"));
    EXPECT_EQ(ui.MessageBoxes[0].Flags, mb::Ok | mb::IconInformation);
    EXPECT_TRUE(canRerun);
    EXPECT_TRUE(window.Visible());
    // What the header showed stays for a rerun.
    EXPECT_EQ(options.ListType, ListKind::Relative);
    EXPECT_EQ(options.FileColumn, 1);
    EXPECT_EQ(options.AtbColumn, 3);
}

TEST_F(RestoreRunTest, MissingFileLineAndTheWarningBox) {
    fs.AddFile("C:\\lists\\a.txt", 0x20);
    fs.AddFile("C:\\lists\\c.txt", 0x21);
    // The missing file stands in the middle, so the third row proves that an error does not end
    // the run: 2 succeed, 1 fails, and the box turns from information to warning.
    WriteList(RelativeHeader() + Row("a.txt", "a.txt", "A") + Row("gone.txt", "gone.txt", "R") +
              Row("c.txt", "c.txt", "RA"));

    Run();

    EXPECT_EQ(log.Lines(), (std::vector<AnsiString>{"OK : ___A__  C:\\lists\\a.txt", "NG :   C:\\lists\\gone.txt",
                                                     "OK : R__A__  C:\\lists\\c.txt"}));
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(Show(ui.MessageBoxes[0].Text),
              Show(Sjis("リスト中にエラーがありました。\n\n正常処理ファイル数: 2\nエラーファイル数: 1")));
    EXPECT_EQ(ui.MessageBoxes[0].Caption, Sjis("復元完了"));
    EXPECT_EQ(ui.MessageBoxes[0].Flags, mb::Ok | mb::IconWarning);
}

// A failed encryption call is told in a box of its own, with its code,
// before the run goes on to its summary.
TEST_F(RestoreRunTest, AFailedEncryptionCallShowsItsCode) {
    fs.AddFile("C:\\lists\\a.txt", 0x20);
    // Must be set before Run. The E in the row's attributes is what leads to the encryption call
    // that then fails with code 5.
    fs.SetEncryptResult(CryptOutcome::Failed, 5);
    WriteList(RelativeHeader() + Row("a.txt", "a.txt", "AE"));
    Run();
    ASSERT_EQ(ui.MessageBoxes.size(), 2u);
    EXPECT_EQ(ui.MessageBoxes[0].Text, "Error No.: 5");
    EXPECT_EQ(ui.MessageBoxes[0].Caption, "Kovira");
    EXPECT_EQ(ui.MessageBoxes[0].Flags, mb::Ok);
    EXPECT_EQ(ui.MessageBoxes[1].Caption, Sjis("復元完了"));
}

TEST_F(RestoreRunTest, AutoQuitClosesTheWindowWithoutABox) {
    options.AutoQuit = true;
    fs.AddFile("C:\\lists\\a.txt", 0x20);
    // One good and one missing file: even an error brings up no summary box under auto quit, while
    // both log lines are still written.
    WriteList(RelativeHeader() + Row("a.txt", "a.txt", "A") + Row("gone.txt", "gone.txt", "R"));

    Run();

    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(ui.MessageBoxes.empty());
    EXPECT_FALSE(window.Visible());
    EXPECT_TRUE(ui.QuitPosted);
    EXPECT_TRUE(canRerun);
}

TEST_F(RestoreRunTest, HeaderOnlyListClearsTheLogAndReportsZero) {
    // No rows is not an error: the log is emptied all the same, and the box is the success text
    // with a count of 0.
    WriteList(RelativeHeader());
    log.AddLine("old line");

    Run();

    EXPECT_TRUE(log.Lines().empty());
    ASSERT_EQ(BoxTexts(), std::vector<AnsiString>{Done(0)});
    EXPECT_TRUE(canRerun);
}

TEST_F(RestoreRunTest, MissingListShowsTheErrorBoxAndChangesNothingElse) {
    // No list is written here. Auto quit is on to show that a failed load still leaves the window
    // open, and the header is off so that applied defaults would show in the options checked
    // below.
    options.AutoQuit = true;
    options.HasHeader = false;
    log.AddLine("kept");

    Run();

    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(Show(ui.MessageBoxes[0].Text),
              Show(Sjis("エラー発生場所 : StrLoadFromFile\r\nエラーの種類 : ファイル C:\\lists\\a.csv は開けません")));
    EXPECT_EQ(ui.MessageBoxes[0].Caption, Sjis("エラー"));
    EXPECT_EQ(ui.MessageBoxes[0].Flags, mb::Ok | mb::IconError);
    EXPECT_EQ(log.Lines(), std::vector<AnsiString>{"kept"});
    EXPECT_FALSE(canRerun);
    EXPECT_TRUE(window.Visible());
    EXPECT_FALSE(ui.QuitPosted);
    // Not even the defaults for lists without a header were applied.
    EXPECT_EQ(options.ListType, ListKind::Automatic);
    EXPECT_EQ(options.FileColumn, -1);
}

TEST_F(RestoreRunTest, EmptyListThrowsTheIndexErrorBeforeTheLogIsCleared) {
    // Either no bytes at all or a zero byte first. The length 4 is given because a plain C string
    // would end at that zero.
    for (const AnsiString& bytes : {AnsiString(), AnsiString("\0x\r\n", 4)}) {
        WriteList(bytes);
        log.Clear();
        log.AddLine("kept");
        // Caught by hand so that the message can be compared too; it names index 0, the first
        // line.
        try {
            Run();
            ADD_FAILURE() << "no error";
        } catch (const EListError& e) {
            EXPECT_EQ(Show(e.Message), Show(Sjis("リストのインデックスが範囲を超えています (0)")));
        }
        EXPECT_EQ(log.Lines(), std::vector<AnsiString>{"kept"});
        EXPECT_TRUE(ui.MessageBoxes.empty());
        EXPECT_FALSE(canRerun);
    }
}

TEST_F(RestoreRunTest, ListWithoutHeaderStartsWithLineZero) {
    options.HasHeader = false;
    fs.AddFile("C:\\d\\a.txt", 0x20);
    fs.AddFile("C:\\d\\b.txt", 0x20);
    // Without a header the first line is already data, the path is taken from column 0 and the
    // attributes from column 1. Bare line feeds and unquoted fields are accepted as well.
    WriteList("C:\\d\\a.txt,R\nC:\\d\\b.txt,H\n");

    Run();

    EXPECT_EQ(log.Lines(), (std::vector<AnsiString>{"OK : R_____  C:\\d\\a.txt", "OK : _H____  C:\\d\\b.txt"}));
    EXPECT_EQ(options.ListType, ListKind::Absolute);
    EXPECT_EQ(options.FileColumn, 0);
    EXPECT_EQ(options.AtbColumn, 1);
}

TEST_F(RestoreRunTest, ShortRowNeverTakesThePreviousRowsTexts) {
    // A row of two fields after one of four: its attribute field is empty,
    // never the "RHS" of the row before, so x loses every attribute. The
    // blank line between them is no row; a row of one field names nothing.
    fs.AddFile("C:\\lists\\a.txt", 0x20);
    fs.AddFile("C:\\lists\\x", 0x27);
    // The two-field row reaches the path in column 1 but not the attributes in column 3. The
    // one-field row does not reach the path either, so its NG line ends in an empty name.
    WriteList(RelativeHeader() + Row("a.txt", "a.txt", "RHS") + "\r\n" + "\"x\",\"x\"\r\n" + "\"x\"\r\n");

    Run();

    EXPECT_EQ(log.Lines(), (std::vector<AnsiString>{"OK : RHS___  C:\\lists\\a.txt", "OK : ______  C:\\lists\\x",
                                                     "NG :   "}));
    EXPECT_EQ(fs.Attributes("C:\\lists\\x"), fileattr::Normal);
}

TEST_F(RestoreRunTest, SecondRunShowsOnlyItsOwnLines) {
    fs.AddFile("C:\\lists\\a.txt", 0x20);
    WriteList(RelativeHeader() + Row("a.txt", "a.txt", "A"));

    Run();
    // This run starts with the list type and columns the first one left in the options, and must
    // still give the same single line. The boxes add up to two because the UI keeps those of both
    // runs.
    Run();

    EXPECT_EQ(log.Lines(), std::vector<AnsiString>{"OK : ___A__  C:\\lists\\a.txt"});
    EXPECT_EQ(ui.MessageBoxes.size(), 2u);
}

}  // namespace
