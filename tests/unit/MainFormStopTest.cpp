// Stopping a run from the main window: Esc, the close box and Exit ask
// whether to stop; yes ends the run after its row, with the counts so far,
// the undo list of what changed and, after a close, the window closed.
#include <gtest/gtest.h>

#include <memory>

#include "MainFormTestSupport.h"
#include "platform/files/fake/FakeFileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "resources/resource.h"
#include "restore/RestoreRun.h"
#include "shell/uMain.h"

namespace {

const char* const kList = "C:\\lists\\l.csv";
const char* const kUndo = "C:\\lists\\undo.csv";
const char* const kFiles[] = {"C:\\lists\\a.txt", "C:\\lists\\b.txt", "C:\\lists\\c.txt", "C:\\lists\\d.txt"};
constexpr std::uint32_t kHidden = fileattr::Hidden | fileattr::Archive;

class MainFormStopTest : public ::testing::Test {
protected:
    // Four files with A; the list wants H A on each, so every row changes one.
    void SetUp() override {
        // One thread: the rows stop exactly where the user asked. With
        // workers the rows in flight finish too (the engine's
        // RestoreWorkersTest; the gui tier's restore-stop on the real window).
        fs.GiveWorkers(false);
        SetFiles(&fs);
        fs.AddFolder("C:\\lists");
        AnsiString list = Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n";
        for (const char* file : kFiles) {
            fs.AddFile(file, fileattr::Archive);
            const AnsiString name = AnsiString(file).substr(9);
            list += "\"" + name + "\",\"" + name + "\",2002/02/03 04:56:24,HA\r\n";
        }
        fs.AddFile(kList, fileattr::Archive, 0, list);
    }
    void TearDown() override {
        form.reset();
        SetFiles(nullptr);
    }

    void Start(std::vector<AnsiString> args = {}) {
        StartMainForm(ui, form, args);
        // The rows are found beside the list it names.
        form->Options->ListFile = kList;
    }

    // Runs `what` once, at the pump after row `row` (1-based).
    void AtRow(int row, std::function<void()> what) {
        ui.OnProcessMessages = [this, row, what, calls = 0]() mutable {
            if (++calls == row) what();
        };
    }

    std::vector<AnsiString> Captions() const {
        std::vector<AnsiString> out;
        for (const auto& box : ui.MessageBoxes) out.push_back(box.Caption);
        return out;
    }

    int FilesChanged() const {
        int changed = 0;
        for (const char* file : kFiles) changed += fs.Attributes(file) == kHidden ? 1 : 0;
        return changed;
    }

    FakeFileSystem fs;
    HeadlessUi ui;
    std::unique_ptr<TMainForm> form;
};

struct StopCase {
    const char* name;
    int command;  // IDM_STOP (Esc), IDM_N1 (Exit), 0: the close box
    int row;      // the row after which the user asks
    int answer;
    int rowsDone;
    bool windowCloses;
    const char* summary;  // caption of the last box
};

const StopCase kStopCases[] = {
    {"EscYesStopsAfterTheRow", IDM_STOP, 2, mb::IdYes, 2, false, "復元中止"},
    {"CloseBoxYesStopsAndCloses", 0, 1, mb::IdYes, 1, true, "復元中止"},
    {"ExitYesStopsAndCloses", IDM_N1, 3, mb::IdYes, 3, true, "復元中止"},
    {"NoLetsTheRunGoOn", 0, 2, mb::IdNo, 4, false, "復元完了"},
    {"YesOnTheLastRowLeavesNothingUndone", IDM_STOP, 4, mb::IdYes, 4, false, "復元完了"},
    {"CloseOnTheLastRowStillCloses", 0, 4, mb::IdYes, 4, true, "復元完了"},
};

class StopTable : public MainFormStopTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTable, TheRunEndsWhereTheUserSaidAndTheUndoListTakesItBack) {
    const StopCase& c = GetParam();
    Start();
    form->Options->UndoFile = kUndo;
    AtRow(c.row, [&] {
        if (c.command == 0) form->Close();
        else form->HandleCommand(c.command);
    });
    ui.MessageBoxAnswers = {c.answer};
    form->RunRestore(kList);

    ASSERT_GE(ui.MessageBoxes.size(), 2u);
    EXPECT_EQ(ui.MessageBoxes[0].Caption, Sjis("中止の確認"));
    EXPECT_EQ(ui.MessageBoxes[0].Flags, mb::YesNo | mb::IconQuestion | mb::DefButton2);
    EXPECT_EQ(Captions().back(), Utf8ToCp932(c.summary));
    // The rows before the stop are done and logged, the rows after untouched.
    EXPECT_EQ(FilesChanged(), c.rowsDone);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fs.Attributes(kFiles[i]), i < c.rowsDone ? kHidden : fileattr::Archive) << kFiles[i];
    // One line a row done, then where the undo list is.
    ASSERT_EQ(form->Memo_Result.Lines().size(), static_cast<std::size_t>(c.rowsDone) + 1);
    EXPECT_EQ(form->Memo_Result.Lines().back(),
              Sjis("取り消しリスト: ") + kUndo + Sjis("（") + IntToStr(c.rowsDone) + Sjis(" 件）"));
    EXPECT_EQ(Application->Terminated, c.windowCloses);
    if (c.rowsDone < 4) {
        EXPECT_EQ(ui.MessageBoxes.back().Text,
                  Sjis("属性の復元を途中で中止しました。\n\n正常処理ファイル数: ") + IntToStr(c.rowsDone) + "\n" +
                      Sjis("エラーファイル数: 0\n未処理の行数: ") + IntToStr(4 - c.rowsDone));
    }

    // The undo list, restored with default settings, takes back what changed.
    OptionSet defaults;
    RunEvents none;
    RunRestore(fs, defaults, kUndo, none);
    EXPECT_EQ(FilesChanged(), 0);
}

INSTANTIATE_TEST_SUITE_P(MainForm, StopTable, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormStopTest, EscWithoutARunAsksNothing) {
    Start();
    form->HandleCommand(IDM_STOP);
    EXPECT_TRUE(ui.MessageBoxes.empty());
    EXPECT_FALSE(Application->Terminated);
}

TEST_F(MainFormStopTest, AStopAskedTwiceAsksOnceAndACloseAfterYesCloses) {
    Start();
    AtRow(1, [&] {
        form->HandleCommand(IDM_STOP);  // yes
        form->HandleCommand(IDM_STOP);  // already stopping: no second box
        form->Close();                  // no box either; closes after the run
    });
    ui.MessageBoxAnswers = {mb::IdYes};
    form->RunRestore(kList);
    EXPECT_EQ(Captions(), (std::vector<AnsiString>{Sjis("中止の確認"), Sjis("復元中止")}));
    EXPECT_EQ(FilesChanged(), 1);
    EXPECT_TRUE(Application->Terminated);
}

TEST_F(MainFormStopTest, ACloseWhileTheStopBoxIsOpenFollowsItsYes) {
    for (int answer : {mb::IdYes, mb::IdNo}) {
        SCOPED_TRACE(answer);
        SetUp();
        ui.MessageBoxes.clear();
        Application->Terminated = false;
        Start();
        AtRow(1, [&] { form->HandleCommand(IDM_STOP); });
        ui.OnMessageBox = [&](const RecordedMessageBox& box) {
            if (box.Caption != Sjis("中止の確認")) return mb::IdOk;
            form->Close();  // the box is open: no second one
            return answer;
        };
        form->RunRestore(kList);
        EXPECT_EQ(Captions().front(), Sjis("中止の確認"));
        EXPECT_EQ(Captions().size(), 2u);
        EXPECT_EQ(FilesChanged(), answer == mb::IdYes ? 1 : 4);
        EXPECT_EQ(Application->Terminated, answer == mb::IdYes);
        ui.OnMessageBox = nullptr;
        form.reset();
    }
}

TEST_F(MainFormStopTest, AStoppedRunUnderAutoQuitEndsWithItsOwnExitCode) {
    for (const char* verify : {"", "/v"}) {
        SCOPED_TRACE(verify);
        SetUp();
        ui.MessageBoxes.clear();
        Application->Terminated = false;
        AtRow(2, [&] { form->Close(); });
        ui.MessageBoxAnswers = {mb::IdYes};
        std::vector<AnsiString> args = {kList, "/q"};
        if (*verify) args.push_back(verify);
        Start(args);
        EXPECT_EQ(form->ExitCode, TMainForm::StoppedExitCode);
        EXPECT_EQ(TMainForm::StoppedExitCode, 3);  // named on the help page
        // The question only: under /q no summary box.
        EXPECT_EQ(Captions(), std::vector<AnsiString>{Sjis("中止の確認")});
        EXPECT_TRUE(Application->Terminated);
        EXPECT_EQ(FilesChanged(), *verify ? 0 : 2);
        form.reset();
    }
}

TEST_F(MainFormStopTest, AStoppedVerifySaysSoWithItsCounts) {
    Start();
    AtRow(1, [&] { form->HandleCommand(IDM_STOP); });
    ui.MessageBoxAnswers = {mb::IdYes};
    EXPECT_EQ(form->RunVerify(kList), TMainForm::StoppedExitCode);
    ASSERT_EQ(Captions(), (std::vector<AnsiString>{Sjis("中止の確認"), Sjis("照合中止")}));
    EXPECT_EQ(ui.MessageBoxes[0].Text, Sjis("照合を中止しますか？"));
    EXPECT_EQ(ui.MessageBoxes[1].Text,
              Sjis("照合を途中で中止しました。\n\n一致ファイル数: 0\n不一致ファイル数: 1\n未照合の行数: 3"));
}

TEST_F(MainFormStopTest, AStoppedWalkSavesNoListAndKeepsTheRowsInTheLog) {
    fs.AddFolder("C:\\out");
    Start();
    form->Options->ListFolder = "C:\\before";
    form->Options->ListType = ListKind::Absolute;
    AtRow(2, [&] { form->HandleCommand(IDM_STOP); });
    ui.MessageBoxAnswers = {mb::IdYes};
    ui.FileDialogAnswers.push_back(FileDialogAnswer{"C:\\out\\list.csv", 1});
    form->MakeFileList("C:\\lists");
    EXPECT_EQ(fs.Attributes("C:\\out\\list.csv"), fileattr::Invalid);
    EXPECT_EQ(Captions(), (std::vector<AnsiString>{Sjis("中止の確認"), Sjis("リスト作成中止")}));
    EXPECT_EQ(ui.MessageBoxes[0].Text, Sjis("ファイルリストの作成を中止しますか？\n\n作成途中のリストは保存しません。"));
    const std::vector<AnsiString> lines = form->Memo_Result.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().substr(0, 4), Sjis("ファイル名").substr(0, 4));  // the rows walked
    EXPECT_EQ(lines.back(), Sjis("（作成を中止しました。このリストは保存していません）"));
    // The window's fields are as before the walk.
    EXPECT_EQ(form->Options->ListFolder, "C:\\before");
    EXPECT_EQ(form->Options->ListType, ListKind::Absolute);
}

TEST_F(MainFormStopTest, CommandsThatStartWorkAreGreyedDuringARun) {
    Start();
    std::vector<bool> during;
    AtRow(1, [&] {
        for (const TMenuItem* item : {&form->M1, &form->O1, &form->P1, &form->V1, &form->R1, &form->N1, &form->Help2,
                                      &form->About1})
            during.push_back(item->Enabled());
        form->File1Click();  // opening the menu does not bring the rerun back
        during.push_back(form->R1.Enabled());
    });
    form->RunRestore(kList);
    EXPECT_EQ(during, (std::vector<bool>{false, false, false, false, false, true, true, true, false}));
    for (const TMenuItem* item : {&form->M1, &form->O1, &form->P1, &form->V1, &form->R1})
        EXPECT_TRUE(item->Enabled()) << item->Id;
}

TEST_F(MainFormStopTest, TheRerunCommandSaysWhatItRuns) {
    Start();
    EXPECT_EQ(form->R1.Text(), Sjis("属性復元の再実行(&R)"));
    form->RunVerify(kList);
    EXPECT_EQ(form->R1.Text(), Sjis("照合の再実行(&R)"));
    form->HandleCommand(IDM_R1);  // runs the verify again: nothing changes
    EXPECT_EQ(FilesChanged(), 0);
    EXPECT_EQ(Captions().back(), Sjis("照合完了"));
    form->RunRestore(kList);
    EXPECT_EQ(form->R1.Text(), Sjis("属性復元の再実行(&R)"));
}

}  // namespace
