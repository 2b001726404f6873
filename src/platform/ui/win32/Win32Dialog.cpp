#include "Win32Dialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <stdexcept>
#include <vector>

#include "platform/win32/Unique.h"
#include "platform/win32/WideText.h"

namespace {
// The dialogs now running, innermost last: the filter serves the innermost.
std::vector<DialogWindow*>& RunningDialogs() {
    static std::vector<DialogWindow*> dialogs;
    return dialogs;
}
}  // namespace

int DialogWindow::Run(HINSTANCE instance, HWND owner) {
    const UniqueHook filter(SetWindowsHookExW(WH_MSGFILTER, &DialogWindow::MessageFilter, nullptr,
                                                      GetCurrentThreadId()));
    RunningDialogs().push_back(this);
    const INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(form_.TemplateId), owner, &DialogWindow::Thunk,
                                           CreationParam());
    RunningDialogs().pop_back();
    if (result == -1) throw std::runtime_error("the dialog template cannot be loaded");
    return static_cast<int>(result);
}

LRESULT CALLBACK DialogWindow::MessageFilter(int code, WPARAM wParam, LPARAM lParam) {
    if (code == MSGF_DIALOGBOX && !RunningDialogs().empty() &&
        RunningDialogs().back()->SwitchTabKey(*reinterpret_cast<const MSG*>(lParam)))
        return TRUE;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool DialogWindow::SwitchTabKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || !hwnd_ || GetKeyState(VK_CONTROL) >= 0) return false;
    if (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd)) return false;
    int step = 0;
    if (msg.wParam == VK_TAB) step = GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
    else if (msg.wParam == VK_NEXT) step = 1;
    else if (msg.wParam == VK_PRIOR) step = -1;
    HWND tabs = FindWindowExW(hwnd_, nullptr, WC_TABCONTROLW, nullptr);
    if (step == 0 || !tabs) return false;
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    if (count <= 1) return true;
    const int current = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
    const int next = ((current < 0 ? 0 : current) + step + count) % count;
    // The focus goes to the tab strip first: the control that had it is
    // about to be hidden with its page.
    SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(tabs), TRUE);
    // TCM_SETCURFOCUS tells the dialog (TCN_SELCHANGE), which shows the page.
    SendMessageW(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(next), 0);
    return true;
}

INT_PTR DialogWindow::Proc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitDialog();
        // A dialog with tabs opens with the focus on its tab strip, as a
        // property sheet does: the Tab order then follows the layout, from
        // the strip through the page to the buttons below.
        if (HWND tabs = FindWindowExW(hwnd_, nullptr, WC_TABCONTROLW, nullptr)) {
            SetFocus(tabs);
            return FALSE;
        }
        return TRUE;
    case WM_COMMAND:
        WMCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_DPICHANGED:
        if (binder_) binder_->DpiChanged(LOWORD(wParam));
        return FALSE;  // the dialog manager scales and moves the rest
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == static_cast<UINT>(TCN_SELCHANGE) && binder_)
            if (PageControlPeer* pages = binder_->PageControlOf(header->hwndFrom)) pages->ShowSelectedPage();
        return FALSE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (binder_)
            if (HBRUSH brush = binder_->ColourFor(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)))
                return reinterpret_cast<INT_PTR>(brush);
        return FALSE;
    case WM_SETCURSOR:
        if (binder_ && binder_->IsLink(reinterpret_cast<HWND>(wParam))) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    case WM_DROPFILES: {
        std::vector<AnsiString> paths;
        if (TakeDroppedPaths(reinterpret_cast<HDROP>(wParam), hwnd_, paths)) RunHandler([&] { form_.DropFiles(paths); });
        return TRUE;
    }
    case WM_CLOSE:
        // The close box always ends the dialog with Cancel, even where Esc
        // does nothing (a form without a cancel button).
        RunHandler([&] { form_.Close(); });
        return TRUE;
    case WM_DESTROY:
        // The items still exist here: the form keeps what they show.
        if (binder_) binder_->UnbindAll();
        return FALSE;
    default:
        return FALSE;
    }
}

void DialogWindow::InitDialog() {
    form_.Bind(this);
    if (!form_.Caption.empty()) SetWindowTextW(hwnd_, Wide(form_.Caption).c_str());
    binder_ = std::make_unique<ControlBinder>(hwnd_);
    binder_->BindAll(form_.Controls);
    if (form_.AcceptsFiles()) DragAcceptFiles(hwnd_, TRUE);
}

bool DialogWindow::HasControl(int id) const {
    for (const TControl* control : form_.Controls)
        if (control->Id == id) return true;
    return false;
}

// The dialog manager sends IDCANCEL for Esc and IDOK for Enter even when no item has that id, so
// HasControl tells a real button from a bare key.
void DialogWindow::WMCommand(int id, int code) {
    // Clicks only (BN_CLICKED and STN_CLICKED are both 0); edits' change
    // notifications are not commands.
    if (code != 0) return;
    RunHandler([&] {
        if (id == IDCANCEL && !HasControl(IDCANCEL)) {
            // Esc: presses the cancel button; a form without one ignores it.
            if (form_.CancelButton) form_.CancelButton->Click();
        } else if (id == IDOK && !HasControl(IDOK)) {
            // Enter with no IDOK item: presses the default button.
            if (form_.DefaultButton) form_.DefaultButton->Click();
        } else {
            form_.HandleCommand(id);
        }
    });
    // Looked at after the handler, which ends the dialog by setting ModalResult; hwnd_ is tested
    // because the handler may have closed the window already.
    if (form_.ModalResult != mrNone && hwnd_) EndDialog(hwnd_, form_.ModalResult);
}

void DialogWindow::SetCaption(const AnsiString& caption) {
    if (hwnd_) SetWindowTextW(hwnd_, Wide(caption).c_str());
}

// A form that set no result ends with mrCancel; one already set is kept.
void DialogWindow::Close() {
    if (hwnd_) EndDialog(hwnd_, form_.ModalResult != mrNone ? form_.ModalResult : mrCancel);
}

void DialogWindow::AcceptFiles(bool accept) {
    if (hwnd_) DragAcceptFiles(hwnd_, accept ? TRUE : FALSE);
}
