#pragma once
// A modal dialog from the form's template: the items are bound to the
// form's controls by id, clicks come back as the form's commands.

#include <memory>

#include "Win32Peers.h"
#include "Win32Window.h"

class DialogWindow : public FormPeer, public WindowProcedure<DialogProcedure> {
public:
    explicit DialogWindow(TForm& form) : form_(form) {}

    // Shows the dialog from the form's template (TemplateId) over `owner`
    // until it ends; returns the modal result.
    int Run(HINSTANCE instance, HWND owner);

    void SetCaption(const AnsiString& caption) override;
    void Show() override {}
    void Close() override;
    void SetWindowState(TWindowState) override {}
    void AcceptFiles(bool accept) override;

private:
    // The dialog's own loop hands every message here first (WH_MSGFILTER):
    // Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+Page Up/Down switch the tabs of a
    // dialog with a tab control, as in a property sheet.
    static LRESULT CALLBACK MessageFilter(int code, WPARAM wParam, LPARAM lParam);
    bool SwitchTabKey(const MSG& msg);
    INT_PTR Proc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void InitDialog();
    void WMCommand(int id, int code);
    bool HasControl(int id) const;

    TForm& form_;
    std::unique_ptr<ControlBinder> binder_;
};
