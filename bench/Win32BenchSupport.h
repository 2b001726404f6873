#pragma once
// What the benchmarks on real files (the Windows build, run under Wine)
// share: a temporary folder, file and folder making with the W functions,
// the program's own win32 backend with scripted boxes and save dialogs, and
// a window with the main window's log view.

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/text/Cp932.h"
#include "platform/ui/Controls.h"
#include "platform/ui/win32/Win32LogView.h"
#include "platform/ui/win32/Win32Peers.h"
#include "platform/ui/win32/Win32Ui.h"
#include "platform/win32/WideText.h"

namespace bench {

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "bench: %s (error %lu)\n", what, GetLastError());
    std::exit(1);
}

inline void MakeFolder(const std::wstring& path) {
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) Fail("cannot make a folder");
}

inline void MakeFile(const std::wstring& path, const char* bytes = "") {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail("cannot make a file");
    DWORD written = 0;
    if (*bytes) WriteFile(h, bytes, static_cast<DWORD>(std::strlen(bytes)), &written, nullptr);
    CloseHandle(h);
}

// Deletes `path` and everything below it, read-only entries included.
inline void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(child);
            else DeleteFileW(child.c_str());
        } while (FindNextFileW(h, &data));
        FindClose(h);
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(path.c_str());
}

// A folder of its own under the user's temporary folder (or under `parent`
// when given), removed when this goes unless `keep`.
class TempFolder {
public:
    explicit TempFolder(const std::wstring& name, std::wstring parent = L"", bool keep = false) : keep_(keep) {
        if (parent.empty()) {
            wchar_t temp[MAX_PATH + 1] = {};
            if (!GetTempPathW(MAX_PATH + 1, temp)) Fail("no temporary folder");
            parent = temp;
        }
        if (parent.back() != L'\\') parent += L'\\';
        path_ = parent + L"kovira-bench-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
        RemoveTree(path_);
        MakeFolder(path_);
    }
    ~TempFolder() {
        if (!keep_) RemoveTree(path_);
    }
    const std::wstring& Path() const { return path_; }
    AnsiString Ansi() const { return Narrow(path_); }

private:
    std::wstring path_;
    bool keep_;
};

// The program's own win32 backend (its message dispatch above all), with
// the save dialog and the boxes answered from here so that nothing waits
// for a user.
class BenchUi : public Win32Ui {
public:
    BenchUi() : Win32Ui(GetModuleHandleW(nullptr), SW_SHOWNORMAL) {}

    AnsiString SaveAs;          // the save dialog's answer (list kind 1)
    AnsiString LastBoxText;     // the text of the last message box

    int ShowMessageBox(const AnsiString& text, const AnsiString&, unsigned) override {
        MemoPeer::FlushAll();
        LastBoxText = text;
        return mb::IdOk;
    }
    bool ExecuteFileDialog(TOpenDialog& dialog, bool, TForm*) override {
        MemoPeer::FlushAll();
        dialog.FileName = SaveAs;
        dialog.FilterIndex = 1;
        return true;
    }
};

// A window with the main window's log: the log view, bound to a memo for as
// long as this lives.
class LogWindow {
public:
    explicit LogWindow(TMemo& memo) : memo_(memo) {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        // A plain frame like the main window's, which leaves its children alone.
        WNDCLASSW frameClass = {};
        frameClass.lpfnWndProc = DefWindowProcW;
        frameClass.hInstance = instance;
        frameClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        frameClass.lpszClassName = L"KoviraBenchFrame";
        RegisterClassW(&frameClass);
        frame_ = CreateWindowExW(0, L"KoviraBenchFrame", L"Kovira bench",
                                 WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                 instance, nullptr);
        if (!frame_) Fail("cannot make the log window");
        view_ = LogView::Create(frame_, 1, instance);
        if (!view_) Fail("cannot make the log");
        MoveWindow(view_, 0, 0, 780, 560, FALSE);
        peer_ = std::make_unique<LogViewPeer>(view_);
        memo_.Bind(peer_.get());
    }
    ~LogWindow() {
        memo_.Bind(nullptr);
        peer_.reset();
        DestroyWindow(frame_);
    }
    // Characters the log holds, as WM_GETTEXTLENGTH tells them.
    std::size_t Length() const { return static_cast<std::size_t>(SendMessageW(view_, WM_GETTEXTLENGTH, 0, 0)); }
    // The log on screen: the view takes its changes and paints what is in sight.
    void Show() {
        LogView::Of(view_)->Sync();
        InvalidateRect(view_, nullptr, FALSE);
        UpdateWindow(view_);
    }

private:
    TMemo& memo_;
    HWND frame_ = nullptr;
    HWND view_ = nullptr;
    std::unique_ptr<LogViewPeer> peer_;
};

}  // namespace bench
