// The win32 bindings of our controls on real (hidden) windows: the state a
// form sets reaches the window, what the window shows comes back, and the
// log keeps the joining rules of TMemo while it buffers.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/text/Cp932.h"
#include "platform/ui/win32/Win32Peers.h"
#include "platform/ui/win32/Win32Ui.h"
#include "platform/win32/WideText.h"

namespace {

std::wstring WindowText(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The log edit's own styles: without ES_AUTOVSCROLL an edit takes no text
// beyond its window.
constexpr DWORD LogStyle = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_HSCROLL;

// A hidden top-level window with child windows made by id, as a dialog
// template would make them.
class Parent {
public:
    Parent() {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        hwnd_ = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                nullptr);
    }
    ~Parent() { DestroyWindow(hwnd_); }
    HWND Child(const wchar_t* cls, int id, DWORD style, const wchar_t* text = L"") {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, hwnd_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    HWND hwnd_;
};

// Each row runs the same steps on an unbound memo and on one bound to a
// real edit; the edit must end up showing the unbound memo's text.
struct MemoCase {
    const char* name;
    std::function<void(TMemo&)> steps;
};

TEST(Win32UiControlsTest, LogShowsWhatTheMemoHolds) {
    const AnsiString japanese = Sjis("ＮＧ : 表\\x.txt");
    const MemoCase cases[] = {
        {"lines joined by CR LF", [](TMemo& m) { m.AddLine("a"); m.AddLine("b"); m.AddLine("c"); }},
        {"empty line first adds nothing to join",
         [](TMemo& m) { m.AddLine(""); m.AddLine("x"); m.AddLine(""); m.AddLine("y"); }},
        {"clear drops waiting lines", [](TMemo& m) { m.AddLine("old"); m.Clear(); m.AddLine("new"); }},
        {"set text replaces waiting lines, later lines join it",
         [](TMemo& m) { m.AddLine("a"); m.SetMemoText("x\r\ny"); m.AddLine("z"); }},
        {"text ending in CR LF takes no second break",
         [](TMemo& m) { m.SetMemoText("list\r\n"); m.AddLine("more"); }},
        {"double-byte text, 0x5C trail byte", [&](TMemo& m) { m.AddLine(japanese); m.AddLine(japanese); }},
    };
    for (const MemoCase& c : cases) {
        TMemo expected(1);
        c.steps(expected);

        Parent parent;
        HWND edit = parent.Child(L"EDIT", 1, LogStyle);
        TMemo memo(1);
        ControlBinder binder(parent.hwnd_);
        binder.BindAll({&memo});
        c.steps(memo);
        EXPECT_EQ(memo.Text(), expected.Text()) << c.name;
        EXPECT_EQ(WindowText(edit), Wide(expected.Text())) << c.name;
        binder.UnbindAll();
    }
}

TEST(Win32UiControlsTest, ManyLinesAllArriveInOrder) {
    Parent parent;
    parent.Child(L"EDIT", 1, LogStyle);
    TMemo memo(1);
    ControlBinder binder(parent.hwnd_);
    binder.BindAll({&memo});
    for (int i = 0; i < 20000; ++i) memo.AddLine("OK : R_____  f" + std::to_string(i));
    const std::vector<AnsiString> lines = memo.Lines();
    ASSERT_EQ(lines.size(), 20000u);
    EXPECT_EQ(lines.front(), "OK : R_____  f0");
    EXPECT_EQ(lines.back(), "OK : R_____  f19999");
    binder.UnbindAll();
}

TEST(Win32UiControlsTest, BindingPushesTheFormsStateIntoTheWindows) {
    Parent parent;
    HWND edit = parent.Child(L"EDIT", 10, ES_AUTOHSCROLL);
    HWND upDown = parent.Child(UPDOWN_CLASSW, 11, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_NOTHOUSANDS | UDS_HORZ);
    HWND box = parent.Child(L"BUTTON", 12, BS_AUTOCHECKBOX);
    HWND group = parent.Child(L"BUTTON", 20, BS_GROUPBOX);
    HWND item0 = parent.Child(L"BUTTON", 21, BS_AUTORADIOBUTTON | WS_GROUP);
    HWND item1 = parent.Child(L"BUTTON", 22, BS_AUTORADIOBUTTON);
    (void)group;

    TEdit column(10);
    TUpDown arrows(11, 1, 100);
    TCheckBox check(12);
    TRadioGroup radio(20, 21, {"a", "b"});
    // A column typed beyond the arrows' range: the edit must keep it.
    column.SetText("150");
    arrows.SetPosition(100);
    column.SetEnabled(false);
    check.SetChecked(true);
    radio.SetItemIndex(1);

    ControlBinder binder(parent.hwnd_);
    binder.BindAll({&column, &arrows, &check, &radio});
    EXPECT_EQ(WindowText(edit), L"150");
    EXPECT_FALSE(IsWindowEnabled(edit));
    EXPECT_EQ(SendMessageW(upDown, UDM_GETPOS32, 0, 0), 100);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(item0, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(item1, BM_GETCHECK, 0, 0), BST_CHECKED);

    column.SetText(Sjis("列目"));
    EXPECT_EQ(WindowText(edit), L"列目");
    binder.UnbindAll();
}

TEST(Win32UiControlsTest, ControlsKeepWhatTheWindowShowedWhenItGoesAway) {
    Parent parent;
    HWND edit = parent.Child(L"EDIT", 10, ES_AUTOHSCROLL);
    HWND box = parent.Child(L"BUTTON", 12, BS_AUTOCHECKBOX);
    parent.Child(L"BUTTON", 20, BS_GROUPBOX);
    parent.Child(L"BUTTON", 21, BS_AUTORADIOBUTTON | WS_GROUP);
    HWND item1 = parent.Child(L"BUTTON", 22, BS_AUTORADIOBUTTON);

    TEdit path(10);
    TCheckBox check(12);
    TRadioGroup radio(20, 21, {"a", "b"});
    radio.SetItemIndex(0);
    ControlBinder binder(parent.hwnd_);
    binder.BindAll({&path, &check, &radio});
    // The user types and clicks.
    SetWindowTextW(edit, L"D:\\リスト.csv");
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(item1, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(GetDlgItem(parent.hwnd_, 21), BM_SETCHECK, BST_UNCHECKED, 0);
    binder.UnbindAll();
    DestroyWindow(edit);

    EXPECT_EQ(path.Text(), Sjis("D:\\リスト.csv"));
    EXPECT_TRUE(check.Checked());
    EXPECT_EQ(radio.ItemIndex(), 1);
}

// The file dialogs' library brings the print spooler with it (about 9 MB
// of a window under Wine): it is loaded when a dialog is first wanted, never
// with the program. The backend's dialog code is linked in, as in kovira.exe.
TEST(Win32UiControlsTest, FileDialogLibraryWaitsForTheFirstDialog) {
    bool (Win32Ui::*volatile dialogs)(TOpenDialog&, bool, TForm*) = &Win32Ui::ExecuteFileDialog;
    ASSERT_TRUE(dialogs != nullptr);
    EXPECT_EQ(GetModuleHandleW(L"comdlg32.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"winspool.drv"), nullptr);
}

}  // namespace
