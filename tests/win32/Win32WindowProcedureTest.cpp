// The one thunk per window kind: an exception that escapes a window's
// procedure reaches the standard error box and never the system, the
// window goes on, and the window forgets its object when it is destroyed.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <stdexcept>

#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "platform/ui/win32/Win32Window.h"

namespace {

constexpr UINT Poke = WM_APP + 1;

// Runs OnPoke for the message Poke; everything else goes to what the kind
// does by default.
template <class Kind>
class PokedWindow : public WindowProcedure<Kind> {
public:
    using Result = typename Kind::Result;
    std::function<void()> OnPoke;
    using WindowProcedure<Kind>::Handle;

protected:
    using WindowProcedure<Kind>::CreationParam;
    using WindowProcedure<Kind>::Thunk;

    Result Proc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != Poke) return Kind::Unhandled(this->hwnd_, message, wParam, lParam);
        OnPoke();
        return 1;
    }
};

class Frame : public PokedWindow<FrameProcedure> {
public:
    Frame() {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Frame::Thunk;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KoviraTestFrame";
        RegisterClassExW(&wc);  // fails harmlessly from the second frame on
        CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                        wc.hInstance, reinterpret_cast<void*>(CreationParam()));
    }
    ~Frame() {
        if (Handle()) DestroyWindow(Handle());
    }
};

class Dialog : public PokedWindow<DialogProcedure> {
public:
    Dialog() {
        // An empty in-memory template: no menu, the dialog class, no title.
        struct alignas(4) Template {
            DLGTEMPLATE header;
            WORD menu, windowClass, title;
        } t = {};
        t.header.style = WS_POPUP;
        CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &t.header, nullptr, &Dialog::Thunk, CreationParam());
    }
    ~Dialog() {
        if (Handle()) DestroyWindow(Handle());
    }
};

struct Case {
    const char* name;
    std::function<void()> fail;
    AnsiString box;
};

template <class Window>
void EscapesGoToTheErrorBox() {
    const Case cases[] = {
        {"the program's exception", [] { throw EFOpenError(Sjis("ファイル a.csv は開けません")); },
         Sjis("ファイル a.csv は開けません.")},
        {"a standard exception", [] { throw std::runtime_error("out of order"); }, "out of order."},
        {"anything else", [] { throw 42; }, "unexpected error."},
    };
    for (const Case& c : cases) {
        HeadlessUi ui;
        Application->Title = "Kovira";
        Window window;
        ASSERT_NE(window.Handle(), nullptr) << c.name;
        window.OnPoke = c.fail;
        SendMessageW(window.Handle(), Poke, 0, 0);
        ASSERT_EQ(ui.MessageBoxes.size(), 1u) << c.name;
        EXPECT_EQ(ui.MessageBoxes[0].Text, c.box) << c.name;
        EXPECT_EQ(ui.MessageBoxes[0].Caption, "Kovira") << c.name;
        EXPECT_EQ(ui.MessageBoxes[0].Flags, mb::Ok | mb::IconError) << c.name;

        // The window goes on as before.
        int pokes = 0;
        window.OnPoke = [&] { ++pokes; };
        SendMessageW(window.Handle(), Poke, 0, 0);
        EXPECT_EQ(pokes, 1) << c.name;
        EXPECT_EQ(ui.MessageBoxes.size(), 1u) << c.name;
    }
}

TEST(Win32WindowProcedureTest, FrameWindowShowsWhatEscapesItsProcedure) { EscapesGoToTheErrorBox<Frame>(); }

TEST(Win32WindowProcedureTest, DialogShowsWhatEscapesItsProcedure) { EscapesGoToTheErrorBox<Dialog>(); }

TEST(Win32WindowProcedureTest, DestroyedWindowsForgetTheirObject) {
    Frame frame;
    Dialog dialog;
    const HWND frameHandle = frame.Handle();
    const HWND dialogHandle = dialog.Handle();
    ASSERT_NE(frameHandle, nullptr);
    ASSERT_NE(dialogHandle, nullptr);
    DestroyWindow(frameHandle);
    DestroyWindow(dialogHandle);
    EXPECT_EQ(frame.Handle(), nullptr);
    EXPECT_EQ(dialog.Handle(), nullptr);
}

}  // namespace
