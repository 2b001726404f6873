#pragma once
// The headless backend: no windows. It records every message box, dialog
// and shell request, and answers them from scripts that tests fill in.

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/Forms.h"

struct RecordedMessageBox {
    AnsiString Text;
    AnsiString Caption;
    unsigned Flags;
};

struct RecordedFileDialog {
    bool Save;
    AnsiString Filter, InitialDir, DefaultExt, FileName;
    int FilterIndex;
    bool OverwritePrompt, HideReadOnly, EnableSizing;
};

struct RecordedFolderBrowse {
    AnsiString Title, InitialFolder;
    TForm* Owner;
};

struct FileDialogAnswer {
    AnsiString FileName;
    int FilterIndex = 1;
};

class HeadlessUi : public UiBackend {
public:
    // Installs itself as the backend and resets the application object;
    // the previous backend comes back on destruction.
    HeadlessUi();
    ~HeadlessUi() override;

    // --- scripts ---
    std::deque<int> MessageBoxAnswers;  // empty: mb::IdOk
    std::function<int(const RecordedMessageBox&)> OnMessageBox;  // overrides the queue
    std::deque<std::optional<FileDialogAnswer>> FileDialogAnswers;  // nullopt or empty: cancel
    std::deque<AnsiString> FolderAnswers;  // empty text or empty queue: cancel
    // Drives a modal form; returns its modal result. Unset: mrCancel.
    std::function<int(TForm&)> OnShowModal;
    // Runs inside every ProcessMessages call (to start commands mid-walk).
    std::function<void()> OnProcessMessages;
    std::vector<AnsiString> Arguments{"kovira.exe"};
    // The argument (index) that code page 932 cannot hold: TakeCommandLine
    // refuses it with the box kovira.exe shows. -1: none.
    int UnusableArgument = -1;
    AnsiString ProductVersion;  // the build's version, as kovira.exe carries it
    AnsiString LegalCopyright = "Copyright (C) 2026 Kovira";

    // --- records ---
    std::vector<RecordedMessageBox> MessageBoxes;
    std::vector<RecordedFileDialog> FileDialogs;
    std::vector<RecordedFolderBrowse> FolderBrowses;
    std::vector<AnsiString> ShellOpened;
    std::vector<TForm*> ModalForms;
    // What the forms said of each argument's paths when they took the
    // command line, index by index ([0] for the program path stays empty).
    std::vector<std::vector<TextRange>> ArgumentPathRanges;
    int ProcessMessagesCalls = 0;
    bool QuitPosted = false;
    bool Minimized = false;
    bool LoopRan = false;

    int ShowMessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) override;
    bool ExecuteFileDialog(TOpenDialog& dialog, bool save, TForm* owner) override;
    AnsiString BrowseForFolder(const AnsiString& title, const AnsiString& initialFolder, TForm* owner) override;
    void CreateFormWindow(TForm&) override {}
    void DestroyFormWindow(TForm&) override {}
    int ShowModal(TForm& form) override;
    void RunMessageLoop() override { LoopRan = true; }
    void PostQuit() override { QuitPosted = true; }
    void Minimize() override { Minimized = true; }
    void ProcessMessages() override;
    void ShellOpen(const AnsiString& file) override { ShellOpened.push_back(file); }
    bool TakeCommandLine(const ArgumentPaths& paths, std::vector<AnsiString>& arguments) override;
    AnsiString OwnVersionString(const AnsiString& name) override;

private:
    UiBackend* previous_;
};
