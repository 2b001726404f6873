#pragma once
// What the window procedures of the main window and the dialogs share: the
// one thunk per window kind, and the route of exceptions to the error box.

#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>

#include "platform/ui/Forms.h"

// Shows the exception being handled in the standard error box; to be
// called from a catch block. Never throws: should the box itself fail,
// nothing more can be shown.
void ShowEscapedException() noexcept;

// Runs a handler of the form. Whatever escapes is shown in the standard
// error box and the window goes on with the rest of the message.
template <class Handler>
void RunHandler(Handler&& handler) {
    try {
        handler();
    } catch (...) {
        ShowEscapedException();
    }
}

// The two kinds of window procedure: where the window's object is kept,
// the message that brings it, and the answer to a message nobody handles.
struct FrameProcedure {
    using Result = LRESULT;
    static constexpr int SelfSlot = GWLP_USERDATA;
    static constexpr UINT Creation = WM_NCCREATE;
    static void* CreationParam(LPARAM lParam) { return reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams; }
    static Result Unhandled(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
};

struct DialogProcedure {
    using Result = INT_PTR;
    static constexpr int SelfSlot = DWLP_USER;
    static constexpr UINT Creation = WM_INITDIALOG;
    static void* CreationParam(LPARAM lParam) { return reinterpret_cast<void*>(lParam); }
    static Result Unhandled(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
};

// A window whose procedure is the member Proc. The one static Thunk of its
// kind stores the object at creation, forwards every message to Proc and
// forgets the object at WM_NCDESTROY; no exception crosses it (whatever
// escapes Proc goes to the standard error box).
template <class Kind>
class WindowProcedure {
public:
    using Result = typename Kind::Result;
    HWND Handle() const { return hwnd_; }

protected:
    WindowProcedure() = default;
    ~WindowProcedure() = default;
    WindowProcedure(const WindowProcedure&) = delete;
    WindowProcedure& operator=(const WindowProcedure&) = delete;

    // The creation parameter for CreateWindowExW / DialogBoxParamW.
    LPARAM CreationParam() { return reinterpret_cast<LPARAM>(this); }
    static Result CALLBACK Thunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    virtual Result Proc(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    HWND hwnd_ = nullptr;
};

template <class Kind>
typename Kind::Result CALLBACK WindowProcedure<Kind>::Thunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<WindowProcedure*>(GetWindowLongPtrW(hwnd, Kind::SelfSlot));
    if (message == Kind::Creation) {
        self = static_cast<WindowProcedure*>(Kind::CreationParam(lParam));
        SetWindowLongPtrW(hwnd, Kind::SelfSlot, reinterpret_cast<LONG_PTR>(self));
        self->hwnd_ = hwnd;
    }
    if (!self) return Kind::Unhandled(hwnd, message, wParam, lParam);
    Result result;
    try {
        result = self->Proc(message, wParam, lParam);
    } catch (...) {
        ShowEscapedException();
        result = Kind::Unhandled(hwnd, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, Kind::SelfSlot, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

// The error box that refuses `path` (or a command-line argument), which
// code page 932 cannot hold: it names it as it is.
void ShowUnusablePathBox(const std::wstring& path, HWND owner);

// A path the user handed in (a file dialog's file, a chosen folder, a
// dropped item) in code page 932 by the one rule of the files layer
// (UserPathCp932). A path it cannot hold shows an error box over `owner`
// that names it as it is, and is refused: false, and the caller goes no
// further.
bool TakeUserPath(const std::wstring& path, HWND owner, AnsiString& out);

// The dropped items as full paths in code page 932; releases the drop. A
// drop is used whole or not at all: false when one of its items cannot be
// used (TakeUserPath has said so), since leaving it out could shift another
// item into its place.
bool TakeDroppedPaths(HDROP drop, HWND owner, std::vector<AnsiString>& paths);
