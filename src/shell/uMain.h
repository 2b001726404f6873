#pragma once
// The main window: its result log, menu commands, drops and start-up.

#include <cstdint>
#include <memory>

#include "platform/ui/Forms.h"
#include "settings/OptionSet.h"

class TMainForm : public TForm {
public:
    TMainForm();
    ~TMainForm() override;

    // Replaces Options by a fresh record with the defaults.
    void CreateOptions();

    void FormCreate() override;
    void MenuOpening(int menuIndex) override;
    void DropFiles(const std::vector<AnsiString>& paths) override;
    // While a run goes, closing asks whether to stop it (StopClick); a
    // confirmed close then closes the window once the run has ended.
    bool CloseQuery() override;
    // Esc and the command without a menu item (IDM_STOP).
    void HandleCommand(int id) override;

    // Menu commands.
    void File1Click();
    void M1Click();
    void O1Click();
    void P1Click();
    void V1Click();
    void R1Click();
    void N1Click();
    void Help2Click();
    void About1Click();
    // Esc: during a run, asks whether to stop it after the current row.
    void StopClick();
    // Dropped items (full paths); only the first counts.
    void WMDropFiles(const std::vector<AnsiString>& paths);

    void RunRestore(const AnsiString& listFile);
    // The verify run: the restore's reading of the list and of every
    // object, compared with what each object has now; nothing is written.
    // Returns 0 when every row matches, 1 when not, 2 when the list could
    // not be read.
    int RunVerify(const AnsiString& listFile);
    void RunFromCommandLine();
    void MakeFileList(const AnsiString& folder);

    std::int32_t StartedWithParams = 0;
    std::int32_t RootPathLength = 0;
    bool CanRerun = false;
    // The process's exit code: only a run started from the command line sets
    // it. A verify: 0 (all match), 1 (some differ) or 2 (no usable list);
    // a restore or verify that the user stopped: StoppedExitCode.
    int ExitCode = 0;
    static constexpr int StoppedExitCode = 3;
    std::unique_ptr<OptionSet> Options;

    TMemo Memo_Result;
    TMenuItem File1, M1, O1, P1, V1, R1, N1, Help2, About1;
    TOpenDialog OpenDialog_Default;
    TSaveDialog SaveDialog_FileList;

private:
    enum class RunKind { Restore, Verify, Walk };
    class BusyScope;
    class RunScope;
    // Runs a command unless a list is being made or restored: both dispatch
    // window messages, and a nested command must not disturb them.
    void Guarded(void (TMainForm::*command)());
    void SaveAndShowFileList(const AnsiString& folder);
    // The commands that start work are greyed while work goes.
    void SyncCommands();
    // Asks whether to stop the run; `closing`: the question came from a
    // close, which then follows the run when the answer is yes.
    void AskStop(bool closing);
    // After a run's last box: the close that the user confirmed meanwhile.
    void CloseIfAsked();
    // Before a rerun: an undo list of the run before is never reused; the
    // user names a new one (true) or the rerun does not start (false).
    bool ChooseRerunUndoFile();
    bool busy_ = false;
    bool running_ = false;  // the engine is at work (a run, a walk)
    RunKind runKind_ = RunKind::Restore;
    bool stopAsked_ = false;       // yes to stopping: the engine ends after its row
    bool asking_ = false;          // the stop question is open
    bool closeWhileAsking_ = false;
    bool closeAfterRun_ = false;
    bool lastRunStopped_ = false;
    bool lastRunVerified_ = false;  // what the rerun command repeats
    AnsiString rerunRestoreText_;
};
