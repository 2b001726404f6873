#pragma once
// The win32 backend of our user-interface layer: real windows, the
// system's message boxes and common dialogs, the shell.

#include <map>
#include <memory>

#include <windows.h>

#include "platform/ui/Forms.h"

class MainWindow;

class Win32Ui : public UiBackend {
public:
    // `showCommand`: how the process was asked to show its first window.
    Win32Ui(HINSTANCE instance, int showCommand);
    ~Win32Ui() override;

    int ShowMessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) override;
    bool ExecuteFileDialog(TOpenDialog& dialog, bool save, TForm* owner) override;
    AnsiString BrowseForFolder(const AnsiString& title, const AnsiString& initialFolder, TForm* owner) override;
    void CreateFormWindow(TForm& form) override;
    void DestroyFormWindow(TForm& form) override;
    int ShowModal(TForm& form) override;
    void RunMessageLoop() override;
    void PostQuit() override;
    void Minimize() override;
    void ProcessMessages() override;
    void ShellOpen(const AnsiString& file) override;
    std::vector<AnsiString> CommandLine() override;
    AnsiString OwnVersionString(const AnsiString& name) override;

    HINSTANCE Instance() const { return instance_; }
    int ShowCommand() const { return showCommand_; }
    // The window a box or dialog of `owner` belongs to.
    HWND OwnerWindow(TForm* owner) const;
    // Keyboard shortcuts of the main window (for TranslateAccelerator).
    HWND MainHandle() const;

private:
    bool Dispatch(MSG& msg);

    HINSTANCE instance_;
    int showCommand_;
    HACCEL accelerators_ = nullptr;
    std::map<TForm*, std::unique_ptr<MainWindow>> windows_;
    bool loopStarted_ = false;
    bool quitRequested_ = false;
    // When ProcessMessages last looked at the queue (GetTickCount64; 0: never).
    static constexpr ULONGLONG PeekIntervalMs = 10;
    ULONGLONG peekedAt_ = 0;
};

// The installed win32 backend (for the window procedures).
Win32Ui& TheWin32Ui();
