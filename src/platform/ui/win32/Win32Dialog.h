#pragma once
// A modal dialog from the form's template: the items are bound to the
// form's controls by id, clicks come back as the form's commands.

#include <memory>

#include "Win32Peers.h"
#include "Win32Window.h"

class DialogWindow : public Win32FormPeer {
public:
    explicit DialogWindow(TForm& form) : form_(form) {}
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    // Shows the dialog over `owner` until it ends; returns the modal result.
    int Run(HINSTANCE instance, HWND owner);

    HWND Handle() const override { return hwnd_; }
    void SetCaption(const AnsiString& caption) override;
    void Show() override {}
    void Close() override;
    void SetWindowState(TWindowState) override {}
    void AcceptFiles(bool accept) override;

private:
    static INT_PTR CALLBACK Thunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Proc(UINT message, WPARAM wParam, LPARAM lParam);
    void InitDialog();
    void WMCommand(int id, int code);
    bool HasControl(int id) const;

    TForm& form_;
    HWND hwnd_ = nullptr;
    std::unique_ptr<ControlBinder> binder_;
};
