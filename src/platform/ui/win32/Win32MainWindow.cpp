#include "Win32MainWindow.h"

#include "Win32LogView.h"

#include <shellapi.h>

#include <stdexcept>

#include "platform/text/Cp932.h"
#include "platform/win32/WideText.h"

namespace {

const wchar_t* const ClassName = L"TKoviraMainForm";

// The class is marked as registered only on success, so a failed attempt is repeated for the next
// window. With iconId 0 the class has no icon of its own.
void RegisterMainClass(HINSTANCE instance, WNDPROC proc, int iconId) {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    if (iconId != 0) {
        wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(iconId));
        wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    }
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour used as a class brush must be given as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = ClassName;
    if (RegisterClassExW(&wc)) registered = true;
}

// The main window has no template: it makes its log when the form's memo
// asks for its peer. The log is our own view (fixed pitch "ＭＳ ゴシック"
// at the message font's height, read-only, both scroll bars; long lines
// scroll sideways), which holds a million lines as cheaply as their bytes.
class MainWindowBinder : public ControlBinder {
public:
    using ControlBinder::ControlBinder;

    // The child window has to exist before its peer is made. It takes memo.Id as its child id; a
    // null return tells the caller that there is no window.
    ControlPeer* MakeMemoPeer(TMemo& memo) override {
        const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(Parent(), GWLP_HINSTANCE));
        if (!LogView::Create(Parent(), memo.Id, instance)) return nullptr;
        return MakeLogViewPeer(memo);
    }
};

}  // namespace

// SW_HIDE is replaced, so a program started hidden still shows its window at the first Show. The
// handle CreateWindowExW returns is not stored: hwnd_ is already set by messages during the call,
// and WM_CREATE depends on that.
MainWindow::MainWindow(TForm& form, HINSTANCE instance, int showCommand, int iconId)
    : form_(&form), showCommand_(showCommand == SW_HIDE ? SW_SHOWNORMAL : showCommand) {
    RegisterMainClass(instance, &MainWindow::Thunk, iconId);
    HMENU menu = LoadMenuW(instance, MAKEINTRESOURCEW(form.TemplateId));
    const AnsiString caption = form.Caption.empty() ? Application->Title : form.Caption;
    // The form's controls are made and bound in WM_CREATE.
    CreateWindowExW(0, ClassName, Wide(caption).c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu, instance,
                    reinterpret_cast<void*>(CreationParam()));
    if (!hwnd_) {
        // A menu is freed with its window only once it is attached to one, so after a failed
        // creation it has to be freed here.
        if (menu) DestroyMenu(menu);
        throw std::runtime_error("the main window cannot be created");
    }
}

MainWindow::~MainWindow() {
    // WM_DESTROY and WM_NCDESTROY are sent inside this call, while binder_ and the other members
    // still exist.
    if (hwnd_) DestroyWindow(hwnd_);
}

LRESULT MainWindow::Proc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        CreateControls();
        return 0;
    case WM_SIZE:
        Layout();
        return 0;
    case WM_DPICHANGED: {
        // Moved to a screen of another DPI (or its scale changed): the size
        // the system suggests, and the log's text at the new DPI.
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        for (HWND child = GetWindow(hwnd_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (LogView* log = LogView::Of(child)) log->SetDpi(LOWORD(wParam));
        return 0;
    }
    case WM_SETFOCUS:
        if (HWND log = GetWindow(hwnd_, GW_CHILD)) SetFocus(log);
        return 0;
    case WM_CTLCOLORSTATIC:
        // The log is read-only but looks like a normal text box.
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_INITMENUPOPUP:
        // Also sent by TranslateAccelerator before a shortcut's command, which
        // it then drops when the item is disabled.
        if (!HIWORD(lParam) && GetSubMenu(GetMenu(hwnd_), LOWORD(lParam)) == reinterpret_cast<HMENU>(wParam))
            MenuOpening(LOWORD(lParam));
        return 0;
    case WM_COMMAND:
        WMCommand(wParam, lParam);
        return 0;
    case WM_DROPFILES: {
        std::vector<AnsiString> paths;
        if (TakeDroppedPaths(reinterpret_cast<HDROP>(wParam), hwnd_, paths) && form_)
            RunHandler([&] { form_->DropFiles(paths); });
        return 0;
    }
    case WM_ENTERIDLE:
        MemoPeer::FlushAll();
        break;
    case WM_CLOSE:
        if (form_) RunHandler([&] { form_->Close(); });
        else DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        Application->Terminate();
        return 0;
    case WM_NCDESTROY:
        Unbind();
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void MainWindow::CreateControls() {
    binder_ = std::make_unique<MainWindowBinder>(hwnd_);
    binder_->BindAll(form_->Controls);
    binder_->BindMenuItems(form_->MenuItems);
    SyncMenu();
}

void MainWindow::Layout() {
    RECT client;
    GetClientRect(hwnd_, &client);
    for (HWND child = GetWindow(hwnd_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        MoveWindow(child, 0, 0, client.right, client.bottom, TRUE);
}

// The handler runs first because it may change which items are enabled; SyncMenu then copies the
// result to the menu before it is seen.
void MainWindow::MenuOpening(int index) {
    if (!form_) return;
    RunHandler([&] { form_->MenuOpening(index); });
    SyncMenu();
}

void MainWindow::SyncMenu() {
    if (!form_) return;
    HMENU menu = GetMenu(hwnd_);
    for (const TMenuItem* item : form_->MenuItems)
        if (item->Peer())
            EnableMenuItem(menu, static_cast<UINT>(item->Id), MF_BYCOMMAND | (item->Enabled() ? MF_ENABLED : MF_GRAYED));
}

// Gives the position of the top menu that holds the command, or -1. GetMenuState also searches
// nested popups, so a command deep inside the third top menu gives 2.
int MainWindow::TopMenuHolding(int id) const {
    HMENU menu = GetMenu(hwnd_);
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        if (sub && GetMenuState(sub, static_cast<UINT>(id), MF_BYCOMMAND) != static_cast<UINT>(-1)) return i;
    }
    return -1;
}

// The high word of wParam is 1 for a shortcut and 0 for a menu choice: 0x00010065 is the shortcut
// for command 101, so its top menu's handler runs before the command.
void MainWindow::WMCommand(WPARAM wParam, LPARAM lParam) {
    if (lParam != 0 || !form_) return;  // notifications of the log edit
    const int id = LOWORD(wParam);
    // A shortcut runs its menu's handler first, as opening the menu would.
    if (HIWORD(wParam) == 1) {
        const int index = TopMenuHolding(id);
        if (index >= 0) MenuOpening(index);
    }
    RunHandler([&] { form_->HandleCommand(id); });
}

// binder_ is still null if the window goes away before WM_CREATE was handled.
void MainWindow::Unbind() {
    if (form_ && binder_) binder_->UnbindAll();
}

void MainWindow::SetCaption(const AnsiString& caption) {
    if (hwnd_) SetWindowTextW(hwnd_, Wide(caption).c_str());
}

// Only the first call uses the start-up show command, and a minimized or maximized state_
// overrides it.
void MainWindow::Show() {
    if (!hwnd_) return;
    if (!shownOnce_) {
        shownOnce_ = true;
        int command = showCommand_;
        if (state_ == TWindowState::Minimized) command = SW_SHOWMINIMIZED;
        if (state_ == TWindowState::Maximized) command = SW_SHOWMAXIMIZED;
        ShowWindow(hwnd_, command);
    } else {
        ShowWindow(hwnd_, SW_SHOW);
    }
    // Painted now: a start-up run follows at once and dispatches nothing.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void MainWindow::Close() {
    if (hwnd_) DestroyWindow(hwnd_);
}

// While the window is not visible the state is only stored, so setting Maximized before the first
// Show makes that call open it maximized.
void MainWindow::SetWindowState(TWindowState state) {
    state_ = state;
    if (!hwnd_ || !IsWindowVisible(hwnd_)) return;
    ShowWindow(hwnd_, state == TWindowState::Minimized   ? SW_MINIMIZE
                      : state == TWindowState::Maximized ? SW_MAXIMIZE
                                                         : SW_RESTORE);
}

void MainWindow::AcceptFiles(bool accept) {
    if (hwnd_) DragAcceptFiles(hwnd_, accept ? TRUE : FALSE);
}
