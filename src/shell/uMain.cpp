#include "uMain.h"

#include <memory>
#include <utility>

#include "RunViews.h"
#include "dialogs/Global.h"
#include "dialogs/FormTexts.h"
#include "dialogs/SelectFolder.h"
#include "dialogs/uAbout.h"
#include "dialogs/uDlgOpenParam.h"
#include "filelist/FileListMaker.h"
#include "filelist/FolderWalk.h"
#include "platform/files/FileSystem.h"
#include "platform/text/Cp932.h"
#include "resources/RcTexts.h"
#include "resources/resource.h"
#include "restore/RestoreRun.h"
#include "settings/Switches.h"

// Marks the window busy for a scope (commands refused and greyed), and
// gives back the state before it, also when the work throws.
class TMainForm::BusyScope {
public:
    explicit BusyScope(TMainForm& form) : form_(form), was_(std::exchange(form.busy_, true)) { form_.SyncCommands(); }
    ~BusyScope() {
        form_.busy_ = was_;
        form_.SyncCommands();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    TMainForm& form_;
    const bool was_;
};

// The engine at work for a scope: Esc and closing ask whether to stop it.
class TMainForm::RunScope {
public:
    RunScope(TMainForm& form, RunKind kind) : form_(form) {
        form.running_ = true;
        form.runKind_ = kind;
        form.stopAsked_ = false;
        form.closeAfterRun_ = false;
    }
    ~RunScope() {
        form_.running_ = false;
        form_.stopAsked_ = false;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    TMainForm& form_;
};

TMainForm::TMainForm()
    : TForm(IDR_MAINMENU),
      Memo_Result(IDC_MEMO_RESULT),
      File1(IDM_FILE1, {}),
      M1(IDM_M1, {}, [this] { Guarded(&TMainForm::M1Click); }),
      O1(IDM_O1, {}, [this] { Guarded(&TMainForm::O1Click); }),
      P1(IDM_P1, {}, [this] { Guarded(&TMainForm::P1Click); }),
      V1(IDM_V1, {}, [this] { Guarded(&TMainForm::V1Click); }),
      R1(IDM_R1, {}, [this] { Guarded(&TMainForm::R1Click); }),
      // Exit, help and About can run during a run: Exit asks whether to
      // stop it, the About box lets it go on.
      N1(IDM_N1, {}, [this] { N1Click(); }),
      Help2(IDM_HELP2, {}, [this] { Help2Click(); }),
      About1(IDM_ABOUT1, {}, [this] { About1Click(); }) {
    Caption = "Kovira";
    Register(Memo_Result);
    Memo_Result.CopyCommandText = RcString(IDS_LOG_COPY);
    Memo_Result.SelectAllCommandText = RcString(IDS_LOG_SELECT_ALL);
    MenuItems = {&File1, &M1, &O1, &P1, &V1, &R1, &N1, &Help2, &About1};
    TakeResourceTexts(*this);
    // The rerun's caption after a restore; after a verify it says so.
    rerunRestoreText_ = R1.Text();
    OpenDialog_Default.Filter = RcString(IDS_ALL_FILES_FILTER);
    // A list is only read: "open as read-only" would mean nothing.
    OpenDialog_Default.HideReadOnly = true;
    InitFileListSaveDialog(SaveDialog_FileList);
    CanRerun = false;
    // Until a run has gone through a list there is nothing to run again,
    // also for a command that arrives before the File menu was ever opened.
    R1.SetEnabled(false);
    CreateOptions();
}

TMainForm::~TMainForm() = default;

void TMainForm::CreateOptions() { Options = std::make_unique<OptionSet>(); }

void TMainForm::FormCreate() {
    LoadSupportInfo(Global);
    DragAcceptFiles();
    // An argument that code page 932 cannot hold, not even by short names,
    // has been named in a box: as after a bad switch, nothing runs and the
    // window opens; no switch counts, /q included.
    if (!Application->TakeParams(PathRangesOfArgument)) return;
    const int count = Application->ParamCount();
    StartedWithParams = count >= 1 ? 1 : 0;
    // Argument 1 is the list file; only the later ones are switches. A column
    // switch that is not a number throws out of here and ends the start-up.
    for (int i = 2; i <= count; ++i) ApplySwitch(Application->ParamStr(i), *Options);
    if (Options->AutoQuit) {
        SetWindowState(TWindowState::Minimized);
        Application->Terminate();
    } else {
        SetVisible(true);
    }
    if (StartedWithParams != 0) RunFromCommandLine();
}

void TMainForm::RunFromCommandLine() {
    if (StartedWithParams == 1) {
        Options->ListFile = Application->ParamStr(1);
        if (Options->Verify) {
            // Until the run says otherwise: a list that throws cannot be used.
            ExitCode = 2;
            ExitCode = RunVerify(Options->ListFile);
        } else {
            RunRestore(Options->ListFile);
            if (lastRunStopped_) ExitCode = StoppedExitCode;
        }
    }
    if (Options->AutoQuit) Application->Terminate();
}

void TMainForm::RunRestore(const AnsiString& listFile) {
    const AnsiString path = listFile;  // the run may rewrite Options while it reads its list
    const AnsiString undoFile = Options->UndoFile;
    lastRunVerified_ = false;
    lastRunStopped_ = false;
    R1.SetText(rerunRestoreText_);
    RestoreOutcome outcome;
    std::size_t rowsLeft = 0;
    {
        // Commands and drops wait while the rows go: the run lets the
        // window repaint between rows.
        BusyScope busy(*this);
        RunScope run(*this, RunKind::Restore);
        RestoreLogView view(Memo_Result, this, &stopAsked_);
        Application->RunWork([&] { outcome = ::RunRestore(Files(), *Options, path, view, undoFile); });
        rowsLeft = view.RowsLeft();
    }
    if (!outcome.ListRead) {
        ShowRunError(outcome.ErrorPlace, outcome.ErrorMessage);
        return;
    }
    if (!outcome.UndoFile.empty()) Memo_Result.AddLine(UndoListLine(outcome.UndoFile, outcome.UndoRows));
    // A stopped run has gone through part of its list: running it again
    // goes on where it stopped (what is already right stays as it is).
    CanRerun = true;
    SyncCommands();
    // A stop asked for on the last row left nothing undone: the run is whole.
    lastRunStopped_ = outcome.Stopped && rowsLeft != 0;
    if (Options->AutoQuit) {
        Close();
        return;
    }
    if (lastRunStopped_) ShowRestoreStopped(outcome.OkCount, outcome.NgCount, rowsLeft);
    else ShowRestoreSummary(outcome.OkCount, outcome.NgCount, outcome.UndoFile, outcome.UndoRows);
    CloseIfAsked();
}

int TMainForm::RunVerify(const AnsiString& listFile) {
    const AnsiString path = listFile;
    lastRunVerified_ = true;
    lastRunStopped_ = false;
    R1.SetText(RcString(IDS_RERUN_VERIFY));
    RestoreOutcome outcome;
    std::size_t rowsLeft = 0;
    {
        BusyScope busy(*this);
        RunScope run(*this, RunKind::Verify);
        RestoreLogView view(Memo_Result, this, &stopAsked_);
        Application->RunWork([&] { outcome = ::RunVerify(Files(), *Options, path, view); });
        rowsLeft = view.RowsLeft();
    }
    if (!outcome.ListRead) {
        ShowRunError(outcome.ErrorPlace, outcome.ErrorMessage);
        return 2;
    }
    lastRunStopped_ = outcome.Stopped && rowsLeft != 0;
    const int code = lastRunStopped_ ? StoppedExitCode : outcome.NgCount == 0 ? 0 : 1;
    CanRerun = true;
    SyncCommands();
    if (Options->AutoQuit) {
        Close();
        return code;
    }
    if (lastRunStopped_) ShowVerifyStopped(outcome.OkCount, outcome.NgCount, rowsLeft);
    else ShowVerifySummary(outcome.OkCount, outcome.NgCount);
    CloseIfAsked();
    return code;
}

void TMainForm::MakeFileList(const AnsiString& folder) {
    {
        BusyScope busy(*this);
        SaveAndShowFileList(folder);
    }
    CloseIfAsked();
}

void TMainForm::SaveAndShowFileList(const AnsiString& folder) {
    if (folder.empty()) return;
    SaveDialog_FileList.InitialDir = folder;
    if (!SaveDialog_FileList.Execute(this)) return;

    // Copies taken before the walk: a command that runs while the walk
    // dispatches messages may reuse the dialog and the window's fields.
    const AnsiString fileName = SaveDialog_FileList.FileName;
    const ListKind kind = SaveDialog_FileList.FilterIndex == 1 ? ListKind::Relative : ListKind::Absolute;
    const auto rootLength = static_cast<std::int32_t>(filelist::MakeRootPath(folder).size());

    WalkLogView view(Memo_Result, &stopAsked_);
    const ListKind keptKind = Options->ListType;
    const std::int32_t keptRootLength = RootPathLength;
    Options->ListType = kind;
    RootPathLength = rootLength;
    FileListOutcome outcome;
    {
        RunScope run(*this, RunKind::Walk);
        Application->RunWork([&] { outcome = CreateFileList(Files(), view, kind, folder, fileName); });
    }
    if (outcome.Stopped) {
        // The rows walked stay in the log, marked as no saved list; the
        // window's fields are as before the walk.
        if (!Memo_Result.SetMemoBlocks(std::make_shared<const TextBlocks>(std::move(outcome.List))))
            Memo_Result.Clear();
        Memo_Result.AddLine(RcString(IDS_WALK_STOPPED_LOG));
        Options->ListType = keptKind;
        RootPathLength = keptRootLength;
        ShowWalkStopped(outcome.Rows);
        return;
    }

    // Handed over, not copied: the log shows the list's own blocks, the
    // only copy of the list in memory, however large the list.
    if (!Memo_Result.SetMemoBlocks(std::make_shared<const TextBlocks>(std::move(outcome.List))))
        Memo_Result.SetText(RcString(IDS_LIST_TOO_LARGE));
    // The list file holds the list alone; the log names after it the
    // folders whose contents are missing from it.
    if (!outcome.UnreadableFolders.empty()) {
        Memo_Result.AddLine(FormatOne(RcString(IDS_UNREADABLE_FOLDERS),
                                      IntToStr(static_cast<long long>(outcome.UnreadableFolders.size()))));
        for (const AnsiString& folder : outcome.UnreadableFolders) Memo_Result.AddLine("  " + folder);
    }

    // Set again here: a list made inside this walk must not leave its kind
    // and root on the window once this, the later list, is saved.
    Options->ListType = kind;
    RootPathLength = rootLength;
    Options->ListFolder = folder;
}

void TMainForm::Guarded(void (TMainForm::*command)()) {
    if (busy_) return;
    (this->*command)();
}

void TMainForm::MenuOpening(int menuIndex) {
    if (menuIndex == 0) File1Click();
}

void TMainForm::File1Click() { R1.SetEnabled(CanRerun && !busy_); }

void TMainForm::SyncCommands() {
    for (TMenuItem* item : {&M1, &O1, &P1, &V1}) item->SetEnabled(!busy_);
    R1.SetEnabled(CanRerun && !busy_);
}

bool TMainForm::CloseQuery() {
    if (running_) {
        AskStop(true);
        return false;
    }
    // Busy without a run: a dialog of a command is open.
    return !busy_;
}

void TMainForm::HandleCommand(int id) {
    if (id == IDM_STOP) StopClick();
    else TForm::HandleCommand(id);
}

void TMainForm::StopClick() {
    if (running_) AskStop(false);
}

void TMainForm::AskStop(bool closing) {
    // Once yes was said the run ends after its row: a second Esc or close
    // asks nothing more, and a close then follows the run.
    if (stopAsked_) {
        closeAfterRun_ = closeAfterRun_ || closing;
        return;
    }
    // One question at a time; a close meanwhile counts if the answer is yes.
    if (asking_) {
        closeWhileAsking_ = closeWhileAsking_ || closing;
        return;
    }
    asking_ = true;
    closeWhileAsking_ = closing;
    const AnsiString& question = RcString(runKind_ == RunKind::Walk     ? IDS_STOP_WALK
                                          : runKind_ == RunKind::Verify ? IDS_STOP_VERIFY
                                                                        : IDS_STOP_RESTORE);
    // The run waits while the box is open; No, the default, lets it go on.
    const int answer =
        Application->MessageBox(question, RcString(IDS_STOP_CAPTION), mb::YesNo | mb::IconQuestion | mb::DefButton2);
    asking_ = false;
    if (answer == mb::IdYes) {
        stopAsked_ = true;
        closeAfterRun_ = closeWhileAsking_;
    }
    closeWhileAsking_ = false;
}

void TMainForm::CloseIfAsked() {
    if (std::exchange(closeAfterRun_, false)) Close();
}

void TMainForm::M1Click() { MakeFileList(SelectFolder(Options->ListFolder, this)); }

void TMainForm::O1Click() {
    if (!OpenDialog_Default.Execute(this)) return;
    CreateOptions();
    Options->ListFile = OpenDialog_Default.FileName;
    RunRestore(Options->ListFile);
}

void TMainForm::P1Click() {
    TDlg_OpenWithParam dialog(this, Options.get());
    if (dialog.ShowModal() == mrOk) RunRestore(Options->ListFile);
}

void TMainForm::V1Click() {
    if (!OpenDialog_Default.Execute(this)) return;
    CreateOptions();
    Options->ListFile = OpenDialog_Default.FileName;
    RunVerify(Options->ListFile);  // a verify chosen in the window leaves the exit code alone
}

void TMainForm::R1Click() {
    if (lastRunVerified_) RunVerify(Options->ListFile);
    else if (ChooseRerunUndoFile()) RunRestore(Options->ListFile);
}

bool TMainForm::ChooseRerunUndoFile() {
    if (!Options->UndoAsked || Options->UndoFile.empty() ||
        Files().GetAttributes(Options->UndoFile) == fileattr::Invalid)
        return true;
    // The list of the run before is the way back from that run: the rerun
    // asks for a name of its own rather than write over it or run without.
    const AnsiString text =
        FormatOne(RcString(IDS_RERUN_UNDO_KEPT), Options->UndoFile) + "\n\n" + RcString(IDS_RERUN_UNDO_NEW);
    if (Application->MessageBox(text, RcString(IDS_RERUN_CAPTION), mb::OkCancel | mb::IconQuestion) != mb::IdOk)
        return false;
    TSaveDialog dialog;
    dialog.Filter = RcString(IDS_UNDO_FILTER);
    dialog.DefaultExt = "csv";
    dialog.HideReadOnly = true;
    dialog.EnableSizing = true;
    const std::size_t cut = LastDelimiter("\\", Options->UndoFile);
    dialog.InitialDir = Options->UndoFile.substr(0, cut == 0 ? 0 : cut - 1);
    if (!dialog.Execute(this)) return false;
    Options->UndoFile = dialog.FileName;
    return true;
}

void TMainForm::N1Click() { Close(); }

void TMainForm::Help2Click() { Ui().ShellOpen("manual\\kvhelp00.html"); }

void TMainForm::About1Click() {
    TAboutBox box(this);
    box.ShowModal();
}

void TMainForm::DropFiles(const std::vector<AnsiString>& paths) {
    if (busy_) return;
    WMDropFiles(paths);
}

void TMainForm::WMDropFiles(const std::vector<AnsiString>& paths) {
    if (paths.empty()) return;
    // The whole path, however long: a cut one could name another folder.
    const AnsiString& path = paths.front();
    const std::uint32_t attributes = Files().GetAttributes(path);
    const bool isFolder = attributes == fileattr::Invalid || (attributes & fileattr::Directory) != 0;
    const AnsiString& caption = RcString(IDS_DROP_CAPTION);
    const unsigned flags = mb::OkCancel | mb::IconQuestion | mb::DefButton1;
    if (isFolder) {
        const AnsiString text = FormatOne(RcString(IDS_DROP_FOLDER), path);
        if (Application->MessageBox(text, caption, flags) == mb::IdOk) MakeFileList(path);
        return;
    }
    const AnsiString text = FormatOne(RcString(IDS_DROP_FILE), path);
    if (Application->MessageBox(text, caption, flags) != mb::IdOk) return;
    Options->SetDefaults();
    Options->ListFile = path;
    RunRestore(Options->ListFile);
}
