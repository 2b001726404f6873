#pragma once
// The win32 backend of our user-interface layer: real windows, the
// system's message boxes and common dialogs, the shell.

#include <map>
#include <memory>
#include <vector>

#include <windows.h>

#include "platform/ui/Forms.h"

class MainWindow;
class DialogWindow;

// Resources of the program that the backend loads by itself; the forms
// name their own menus and dialog templates (TForm::TemplateId).
struct Win32Resources {
    int Icon = 0;          // the main window's icon; 0: the system's
    int Accelerators = 0;  // the main window's shortcuts; 0: none
};

// The arguments of `line` (SplitCommandLine) in code page 932 by the rule
// of UiBackend::TakeCommandLine. False when one after the program path
// cannot be so: `unusable` is that argument, and `arguments` is empty.
bool CommandLineCp932(std::u16string_view line, const ArgumentPaths& paths, std::vector<AnsiString>& arguments,
                      std::u16string& unusable);

class Win32Ui : public UiBackend {
public:
    // `showCommand`: how the process was asked to show its first window.
    Win32Ui(HINSTANCE instance, int showCommand, const Win32Resources& resources = {});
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
    // The work runs on a fiber of its own, on this thread: its calls of
    // ProcessMessages hand the thread back to the loop that dispatches the
    // messages, and a timer gives the work its turns inside the system's
    // modal loops (menus, moving and sizing, dialogs). Nothing runs at the
    // same time as anything else, so the forms need no lock.
    void RunWork(const std::function<void()>& work) override;
    void ShellOpen(const AnsiString& file) override;
    bool TakeCommandLine(const ArgumentPaths& paths, std::vector<AnsiString>& arguments) override;
    AnsiString OwnVersionString(const AnsiString& name) override;

    // The window a box or dialog of `owner` belongs to.
    HWND OwnerWindow(TForm* owner) const;
    // The main form's window (its keyboard shortcuts go through
    // TranslateAccelerator), or null.
    HWND MainHandle() const;

private:
    struct Work;
    bool Dispatch(MSG& msg);
    // Dispatches what is queued, at most as often as the limits below allow.
    void Pump();
    // Gives the work its turn from a modal loop's timer message.
    static void CALLBACK WorkTick(HWND, UINT, UINT_PTR, DWORD);
    void SwitchToWork();
    // The window showing `form` now, or null.
    HWND WindowOf(const TForm* form) const;

    HINSTANCE instance_;
    int showCommand_;
    Win32Resources resources_;
    HACCEL accelerators_ = nullptr;
    std::map<const TForm*, std::unique_ptr<MainWindow>> windows_;
    // Modal dialogs now running, innermost last.
    std::vector<std::pair<const TForm*, DialogWindow*>> dialogs_;
    bool loopStarted_ = false;
    bool quitRequested_ = false;
    // When ProcessMessages looks at the queue next (GetTickCount64; 0: at
    // once): at least PeekIntervalMs after the last look, and
    // PumpWaitFactor times as long as that look took, but never more than
    // MaxPeekWaitMs.
    static constexpr ULONGLONG PeekIntervalMs = 10;
    static constexpr ULONGLONG MaxPeekWaitMs = 250;
    static constexpr ULONGLONG PumpWaitFactor = 49;
    ULONGLONG nextPeekAt_ = 0;
    // Of RunWork: the thread's own fiber, the work's, and where it stands.
    void* mainFiber_ = nullptr;
    Work* work_ = nullptr;
    bool onWork_ = false;  // the work's fiber is the one running
    int boxesOpen_ = 0;    // message boxes shown now (the work waits)
    UINT_PTR workTimer_ = 0;
    // How often a modal loop gives the work its turn, and for how long.
    static constexpr UINT WorkTickMs = 10;
    static constexpr ULONGLONG WorkSliceMs = 40;
};
