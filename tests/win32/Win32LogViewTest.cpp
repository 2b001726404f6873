// The log view on real (hidden) windows: its text messages answer as an
// edit control holding the same text would, the keys and the mouse scroll
// and select, the clipboard gets the selected lines, and painting lines of
// any length draws them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/Cp932.h"
#include "platform/text/TextBlocks.h"
#include "platform/ui/win32/Win32Dpi.h"
#include "platform/ui/win32/Win32LogView.h"

namespace {

// Each test drives a LogView through the messages Windows would send it and compares the answers
// with an edit control, a second LogView or fixed values. The fixture makes a new parent and view
// for each test, and the helpers read back text, clipboard and scroll position. Input goes through
// SendMessageW, so a step is finished when the call returns and no message loop has to run.
// Painting is checked by having the view draw into a bitmap and counting pixels. The clipboard and
// the thread's keyboard state outlive a single step, so helpers seed or restore them.
std::wstring Utf16Of(const AnsiString& s) {
    // wchar_t has 16 bits on Windows, so the UTF-16 units copy over one to one, surrogate pairs
    // included.
    const std::u16string u = Cp932ToUtf16(s);
    return std::wstring(u.begin(), u.end());
}

// A capacity of 0 asks the window for its length and adds one for the closing zero. WM_GETTEXT
// counts that zero in the capacity, so a capacity of 4 brings back at most 3 units. The buffer
// starts full of '#', so a zero the window failed to write is noticed.
std::wstring TextOf(HWND hwnd, std::size_t capacity = 0) {
    if (capacity == 0) capacity = static_cast<std::size_t>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)) + 1;
    std::wstring text(capacity, L'#');
    const LRESULT got = SendMessageW(hwnd, WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(text.data()));
    EXPECT_EQ(text[static_cast<std::size_t>(got)], L'\0') << "WM_GETTEXT ends its text with a zero";
    text.resize(static_cast<std::size_t>(got));
    return text;
}

// Both failures come back as marker texts, so a failed comparison prints which step went wrong.
std::wstring ClipboardText(HWND owner) {
    if (!OpenClipboard(owner)) return L"<clipboard not opened>";
    std::wstring text = L"<no CF_UNICODETEXT>";
    // The handle stays the clipboard's: it is unlocked but never freed here, and the text is
    // copied out before CloseClipboard.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// A failed ASSERT_TRUE leaves only this helper; the calling test runs on.
void PutOnClipboard(HWND owner, const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    // SetClipboardData wants movable global memory, and the extra character holds the closing zero
    // that CF_UNICODETEXT needs.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    // Once SetClipboardData succeeds the system owns the memory, so it is freed here only on
    // failure.
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    CloseClipboard();
}

// Keys held down for GetKeyState while a test sends key messages.
class HeldKeys {
public:
    // SetKeyboardState changes the table GetKeyState reads on this thread, so the view must run on
    // the same thread as the test. Keys are only added: one that was already down stays down.
    HeldKeys(std::initializer_list<int> keys) {
        GetKeyboardState(saved_);
        BYTE state[256];
        std::memcpy(state, saved_, sizeof state);
        // The high bit of a key's byte means "down"; the low bit, the toggle state, is left alone.
        for (int key : keys) state[key] |= 0x80;
        SetKeyboardState(state);
    }
    ~HeldKeys() { SetKeyboardState(saved_); }

private:
    BYTE saved_[256];
};

// The held keys last until the end of the function, after SendMessageW has returned, and are then
// restored. Only WM_KEYDOWN is sent: no key-up and, without TranslateMessage, no WM_CHAR.
void Press(HWND hwnd, WPARAM key, std::initializer_list<int> held = {}) {
    HeldKeys keys(held);
    SendMessageW(hwnd, WM_KEYDOWN, key, 0);
}

// Reads the full 32-bit position. The structure starts zeroed, so a window without that scroll bar
// information gives 0.
int ScrollPos(HWND hwnd, int bar) {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(hwnd, bar, &info);
    return info.nPos;
}

AnsiString NumberedLines(int count, const char* prefix = "line ") {
    AnsiString text;
    for (int i = 0; i < count; ++i) {
        if (i) text += "\r\n";
        text += prefix + std::to_string(i);
    }
    return text;
}

// A hidden top-level window holding one log view of 300 x 200 pixels.
class LogViewTest : public ::testing::Test {
protected:
    // gtest's ASSERT macros cannot be used in a constructor, so the handles are checked in SetUp.
    LogViewTest() {
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                  nullptr);
        hwnd_ = LogView::Create(parent_, 1, GetModuleHandleW(nullptr));
        MoveWindow(hwnd_, 0, 0, 300, 200, TRUE);
        view_ = LogView::Of(hwnd_);
    }
    // Destroying the parent destroys its children too: the view, and the edit or second view some
    // tests add.
    ~LogViewTest() override { DestroyWindow(parent_); }

    // A fatal failure here keeps gtest from running the test body, which uses both without
    // checking.
    void SetUp() override {
        ASSERT_NE(hwnd_, nullptr);
        ASSERT_NE(view_, nullptr);
    }

    // Counts whole rows only: a client area 183 pixels high with lines of 16 gives 11, and the
    // cut-off row is left out. The client area is measured on each call because scroll bars take
    // room from it.
    int PageLines() const {
        RECT client;
        GetClientRect(hwnd_, &client);
        return client.bottom / view_->LineHeight();
    }

    HWND parent_;
    HWND hwnd_;
    LogView* view_;
};

struct TextCase {
    const char* name;
    AnsiString text;
};

TEST_F(LogViewTest, TextMessagesAnswerAsAnEditHoldingTheSameText) {
    const TextCase cases[] = {
        {"empty", ""},
        {"ASCII lines", "OK : R_____  C:\\a.txt\r\nNG :   C:\\b.txt"},
        {"Japanese, 0x5C trail bytes", Sjis("ＯＫ : _H____  C:\\表示\\ソース.txt\r\n処理ファイル")},
        {"half-width katakana", Sjis("ｶﾀｶﾅ\r\nｱ")},
        {"ends with CR LF", Sjis("一覧\r\n")},
        {"lone LF and CR kept as they are", "a\nb\rc\r\n\r\nd"},
    };
    // The reference control. Without ES_MULTILINE an edit would not treat the text as several
    // lines.
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0, 0, 200,
                                100, parent_, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    for (const TextCase& c : cases) {
        const std::wstring wide = Utf16Of(c.text);
        ASSERT_TRUE(SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()))) << c.name;
        EXPECT_TRUE(SendMessageW(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()))) << c.name;
        // The text went in as UTF-16 but must be held as the same code page 932 bytes.
        EXPECT_EQ(view_->Lines().Text(), c.text) << c.name;
        EXPECT_EQ(SendMessageW(hwnd_, WM_GETTEXTLENGTH, 0, 0), SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)) << c.name;
        EXPECT_EQ(TextOf(hwnd_), TextOf(edit)) << c.name;
        EXPECT_EQ(TextOf(hwnd_), wide) << c.name;
        // A buffer too small: the start of the text, cut in UTF-16 units.
        EXPECT_EQ(TextOf(hwnd_, 4), TextOf(edit, 4)) << c.name;
    }
}

TEST_F(LogViewTest, AddedLinesReadBackAsTheMemoJoinedThem) {
    const AnsiString japanese = Sjis("ＮＧ : 表\\x.txt");
    view_->AddLine("");  // nothing on an empty log
    view_->AddLine("a");
    view_->AddLine(japanese);
    view_->AddLine("");
    view_->AddLine("b");
    // The first empty line leaves no trace. The later one leaves no blank row either: the text
    // then ends in CR LF, and the next line takes no second break, so a single break stands before
    // "b".
    EXPECT_EQ(TextOf(hwnd_), Utf16Of("a\r\n" + japanese + "\r\nb"));
    // The length counts UTF-16 units, not bytes: 3 + 12 + 3 = 18, while the three double-byte
    // characters make it 21 bytes.
    EXPECT_EQ(SendMessageW(hwnd_, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(Utf16Of("a\r\n" + japanese + "\r\nb").size()));
    // The length is kept for lines already counted: adding more must add up.
    view_->AddLine("c");
    EXPECT_EQ(TextOf(hwnd_), Utf16Of("a\r\n" + japanese + "\r\nb\r\nc"));

    // WM_SETTEXT replaces it all.
    const std::wstring replaced = L"新しい\r\nテキスト";
    EXPECT_TRUE(SendMessageW(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(replaced.c_str())));
    ASSERT_EQ(view_->Lines().LineCount(), 2u);
    EXPECT_EQ(view_->Lines().Line(0), Sjis("新しい"));
    EXPECT_EQ(TextOf(hwnd_), replaced);
    view_->Clear();
    EXPECT_EQ(SendMessageW(hwnd_, WM_GETTEXTLENGTH, 0, 0), 0);
    // With room for 10, the zero must stand right at the start of the buffer.
    EXPECT_EQ(TextOf(hwnd_, 10), L"");
}

TEST_F(LogViewTest, LoneLeadByteKeepsTheLineBreakAfterIt) {
    // 0x81 opens a double-byte character, and in the joined text the next byte is the CR. A
    // conversion over the whole text could take that CR as the trail byte and lose the break.
    view_->AddLine("x\x81");
    view_->AddLine("y");
    const std::wstring text = TextOf(hwnd_);
    // Five units: "x", one for the lone byte, CR, LF and "y". What the lone byte turns into is
    // left open.
    ASSERT_EQ(text.size(), 5u);
    EXPECT_EQ(text[0], L'x');
    EXPECT_EQ(text.substr(2), L"\r\ny");
    EXPECT_EQ(SendMessageW(hwnd_, WM_GETTEXTLENGTH, 0, 0), 5);
}

TEST_F(LogViewTest, SelectAllAndCopyPutTheWholeLogOnTheClipboard) {
    const AnsiString log = Sjis("ＯＫ : R_____  C:\\表\\a.txt\r\nNG :   C:\\b.txt\r\n");
    view_->SetText(log);
    // A known text first, so a copy that does nothing cannot pass on what an earlier test left
    // there.
    PutOnClipboard(hwnd_, L"before");
    SetFocus(hwnd_);
    Press(hwnd_, 'A', {VK_CONTROL});
    Press(hwnd_, 'C', {VK_CONTROL});
    // The log ends in CR LF, and selecting all must copy that last break too.
    EXPECT_EQ(ClipboardText(hwnd_), Utf16Of(log));

    // Lone line breaks come out as CR LF.
    view_->SetText("a\nb");
    Press(hwnd_, 'A', {VK_CONTROL});
    Press(hwnd_, VK_INSERT, {VK_CONTROL});
    EXPECT_EQ(ClipboardText(hwnd_), L"a\r\nb");

    // Nothing selected: the clipboard keeps what it had.
    view_->SetText("new");
    Press(hwnd_, 'C', {VK_CONTROL});
    EXPECT_EQ(ClipboardText(hwnd_), L"a\r\nb");
}

// A made list shown from its blocks reads as the same list set whole: the
// text messages, Ctrl+A and Ctrl+C, and the lines the window adds after it.
TEST_F(LogViewTest, SharedBlocksAnswerAsTheSameTextSetWhole) {
    const AnsiString hyo = Sjis("表"), source = Sjis("ソース.txt");  // both end in a 0x5C byte
    const AnsiString rows[] = {
        Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n",
        "\".\",\".\",2002/02/01 09:15:00,\r\n",
        "\"" + hyo + "\",\"" + hyo + "\",2002/02/01 09:15:00,H\r\n",
        "\"" + source + "\",\"" + hyo + "\\" + source + "\",2002/02/01 09:15:00,RA\r\n",
        "\"" + AnsiString(80, 'n') + "\",\"" + AnsiString(80, 'n') + "\",2002/02/01 09:15:00,\r\n",
        "\"z\",\"z\",2002/02/01 09:15:00,A\r\n",
    };
    // The rows must spread over several pieces for this test to mean anything. The first row has
    // 49 bytes and the second 30, together more than 64, and the fifth alone has 188.
    auto blocks = std::make_shared<TextBlocks>(64);
    for (const AnsiString& row : rows) blocks->AppendRow(row);
    ASSERT_GT(blocks->Pieces().size(), 3u);
    const AnsiString whole = blocks->Joined();

    HWND other = LogView::Create(parent_, 2, GetModuleHandleW(nullptr));
    ASSERT_NE(other, nullptr);
    LogView* wholeView = LogView::Of(other);
    ASSERT_TRUE(view_->SetBlocks(blocks));
    ASSERT_TRUE(wholeView->SetText(whole));
    const std::string_view second = view_->Lines().Line(1);
    // Compares addresses, not contents: the second row opens the second piece, and the view must
    // point into it instead of holding a copy.
    EXPECT_EQ(second.data(), blocks->Pieces()[1].data()) << "the line is read where the list holds it";

    const auto expectSame = [&](const AnsiString& text, const char* when) {
        EXPECT_EQ(SendMessageW(hwnd_, WM_GETTEXTLENGTH, 0, 0), SendMessageW(other, WM_GETTEXTLENGTH, 0, 0)) << when;
        EXPECT_EQ(TextOf(hwnd_), Utf16Of(text)) << when;
        EXPECT_EQ(TextOf(hwnd_), TextOf(other)) << when;
        // Room for 119 units. The first three rows take 27 + 30 + 31 = 88, so the cut falls inside
        // the fourth row, after more than one piece has been read.
        EXPECT_EQ(TextOf(hwnd_, 120), TextOf(other, 120)) << when;
        // Seeded again on each call, or the copy from the call before could pass for this one.
        PutOnClipboard(hwnd_, L"before");
        SetFocus(hwnd_);
        Press(hwnd_, 'A', {VK_CONTROL});
        Press(hwnd_, 'C', {VK_CONTROL});
        EXPECT_EQ(ClipboardText(hwnd_), Utf16Of(text)) << when;
    };
    expectSame(whole, "the list alone");

    // What the main window adds after a list: the folders it could not read.
    for (LogView* view : {view_, wholeView}) {
        view->AddLine(Sjis("読み取れなかったフォルダ数: 1"));
        view->AddLine("  D:\\" + hyo + "\\");
    }
    // The list already ends in CR LF, so the first added line follows it without another break.
    expectSame(whole + Sjis("読み取れなかったフォルダ数: 1") + "\r\n  D:\\" + hyo + "\\", "with added lines");
}

TEST_F(LogViewTest, MouseAndKeysSelectCharactersAsAnEditBox) {
    // Line 0's cells: "OK : " 0-4, 表示 5-8, "\" 9, ソース 10-15.
    view_->SetText(Sjis("OK : 表示\\ソース\r\nＮＧ : 日本語\r\nline 2"));
    const int h = view_->LineHeight(), w = view_->CellWidth();
    // The left half of a cell of a line in sight.
    const auto at = [&](int row, int cell) { return MAKELPARAM(2 + cell * w + w / 4, row * h + h / 2); };
    const auto copied = [&] {
        PutOnClipboard(hwnd_, L"<nothing copied>");
        SendMessageW(hwnd_, WM_COPY, 0, 0);
        return ClipboardText(hwnd_);
    };

    SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, at(0, 5));
    SendMessageW(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, at(0, 7));  // the left half of 示
    SendMessageW(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, at(0, 8));  // its right half
    SendMessageW(hwnd_, WM_LBUTTONUP, 0, at(0, 8));
    SendMessageW(hwnd_, WM_MOUSEMOVE, 0, at(1, 2));  // the button is up: no more selecting
    EXPECT_EQ(copied(), Utf16Of(Sjis("表示")));

    SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at(1, 2));
    SendMessageW(hwnd_, WM_LBUTTONUP, 0, at(1, 2));
    EXPECT_EQ(copied(), Utf16Of(Sjis("表示\\ソース\r\nＮ")));

    // A double click selects a word; the keys go on from its end.
    SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, at(0, 12));
    SendMessageW(hwnd_, WM_LBUTTONUP, 0, at(0, 12));
    SendMessageW(hwnd_, WM_LBUTTONDBLCLK, MK_LBUTTON, at(0, 12));
    SendMessageW(hwnd_, WM_LBUTTONUP, 0, at(0, 12));
    EXPECT_EQ(copied(), Utf16Of(Sjis("ソース")));
    Press(hwnd_, VK_LEFT, {VK_SHIFT});
    EXPECT_EQ(copied(), Utf16Of(Sjis("ソー")));
    Press(hwnd_, VK_HOME, {VK_SHIFT});
    EXPECT_EQ(copied(), Utf16Of(Sjis("OK : 表示\\")));
    Press(hwnd_, VK_END);  // no Shift: nothing selected, the caret at the line's end
    EXPECT_EQ(copied(), L"<nothing copied>");
    Press(hwnd_, VK_DOWN, {VK_SHIFT});
    EXPECT_EQ(copied(), Utf16Of(Sjis("\r\nＮＧ : 日本語")));
    Press(hwnd_, VK_END, {VK_SHIFT, VK_CONTROL});
    EXPECT_EQ(copied(), Utf16Of(Sjis("\r\nＮＧ : 日本語\r\nline 2")));
    Press(hwnd_, VK_HOME, {VK_SHIFT, VK_CONTROL});
    EXPECT_EQ(copied(), Utf16Of(Sjis("OK : 表示\\ソース")));
    Press(hwnd_, VK_RIGHT, {VK_SHIFT, VK_CONTROL});  // over "OK" and the blank after it
    EXPECT_EQ(copied(), Utf16Of(Sjis(": 表示\\ソース")));
}

TEST_F(LogViewTest, TheCaretKeysScrollTheViewAlongAndTheWheelAndBarsScrollIt) {
    AnsiString text = NumberedLines(1000);
    text += "\r\n" + AnsiString(500, 'w');
    view_->SetText(text);
    view_->Sync();
    const int page = PageLines();
    ASSERT_GT(page, 2);
    const int lastTop = 1001 - page;
    // The widest line (500 cells) ends one cell before the right edge.
    RECT client;
    GetClientRect(hwnd_, &client);
    const int cells = (client.right - 2) / view_->CellWidth();
    const int rightEnd = 501 - cells;
    ASSERT_GT(rightEnd, 1);

    struct Step {
        const char* name;
        WPARAM key;
        std::initializer_list<int> held;
        int top, left;
        std::size_t line, byte;  // of the caret
    };
    const Step steps[] = {
        {"Down in the page moves the caret only", VK_DOWN, {}, 0, 0, 1, 0},
        {"Page Down turns the page", VK_NEXT, {}, page, 0, 1u + page, 0},
        {"Up in the page", VK_UP, {}, page, 0, static_cast<std::size_t>(page), 0},
        {"Up above the page scrolls a line", VK_UP, {}, page - 1, 0, page - 1u, 0},
        {"Page Up past the top", VK_PRIOR, {}, 0, 0, 0, 0},
        {"Up at the top", VK_UP, {}, 0, 0, 0, 0},
        {"Ctrl+End", VK_END, {VK_CONTROL}, lastTop, rightEnd, 1000, 500},
        {"Down at the bottom", VK_DOWN, {}, lastTop, rightEnd, 1000, 500},
        {"Home back to the left", VK_HOME, {}, lastTop, 0, 1000, 0},
        {"Right", VK_RIGHT, {}, lastTop, 0, 1000, 1},
        {"End scrolls to the right end", VK_END, {}, lastTop, rightEnd, 1000, 500},
        {"Ctrl+Left: the line is one word", VK_LEFT, {VK_CONTROL}, lastTop, 0, 1000, 0},
        {"Ctrl+Left to the line above", VK_LEFT, {VK_CONTROL}, lastTop, 0, 999, 8},
        {"Ctrl+Home", VK_HOME, {VK_CONTROL}, 0, 0, 0, 0},
    };
    for (const Step& s : steps) {
        Press(hwnd_, s.key, s.held);
        EXPECT_EQ(ScrollPos(hwnd_, SB_VERT), s.top) << s.name;
        EXPECT_EQ(static_cast<int>(view_->TopLine()), s.top) << s.name;
        EXPECT_EQ(ScrollPos(hwnd_, SB_HORZ), s.left) << s.name;
        EXPECT_EQ(static_cast<int>(view_->LeftCell()), s.left) << s.name;
        EXPECT_EQ(view_->Selection().Caret().line, s.line) << s.name;
        EXPECT_EQ(view_->Selection().Caret().byte, s.byte) << s.name;
        EXPECT_TRUE(view_->Selection().Empty()) << s.name;
    }

    UINT wheelLines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &wheelLines, 0);
    SendMessageW(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(ScrollPos(hwnd_, SB_VERT), static_cast<int>(wheelLines));
    // Half notches add up.
    SendMessageW(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA / 2)), 0);
    EXPECT_EQ(ScrollPos(hwnd_, SB_VERT), static_cast<int>(wheelLines));
    SendMessageW(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA / 2)), 0);
    EXPECT_EQ(ScrollPos(hwnd_, SB_VERT), 0);

    SendMessageW(hwnd_, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(ScrollPos(hwnd_, SB_VERT), page);
    SendMessageW(hwnd_, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(ScrollPos(hwnd_, SB_VERT), lastTop);
}

// A run's log follows its new lines while the last line is in view; a user
// who scrolled up (Ctrl+Home during a run) stays there, and Ctrl+End takes
// the log back to following. A text read in without following stays at top.
TEST_F(LogViewTest, AddedLinesFollowOnlyWhileTheLastLineIsInView) {
    const int page = PageLines();
    ASSERT_GT(page, 2);
    view_->Clear();
    for (int i = 0; i < 3 * page; ++i) view_->AddLine("row " + std::to_string(i));
    view_->Sync();
    EXPECT_EQ(static_cast<int>(view_->TopLine()), 2 * page) << "followed from the empty log";

    Press(hwnd_, VK_HOME, {VK_CONTROL});
    for (int i = 0; i < page; ++i) view_->AddLine("more");
    view_->Sync();
    EXPECT_EQ(view_->TopLine(), 0u) << "scrolled away: stays";
    EXPECT_EQ(ScrollPos(hwnd_, SB_VERT), 0);

    Press(hwnd_, VK_END, {VK_CONTROL});
    view_->AddLine("last");
    view_->Sync();
    EXPECT_EQ(static_cast<int>(view_->TopLine()), 4 * page + 1 - page) << "back at the end: follows again";

    view_->SetFollowsNewLines(false);
    view_->Clear();
    for (int i = 0; i < 3 * page; ++i) view_->AddLine("read " + std::to_string(i));
    view_->Sync();
    EXPECT_EQ(view_->TopLine(), 0u);
}

TEST_F(LogViewTest, AMillionLinesScrollPastSixteenBits) {
    AnsiString text;
    for (int i = 0; i < 1000000; ++i) text += "OK : R_____  C:\\f" + std::to_string(i) + "\r\n";
    view_->SetText(std::move(text));
    ASSERT_EQ(view_->Lines().LineCount(), 1000001u);  // with the empty line after the final break
    Press(hwnd_, VK_END, {VK_CONTROL});
    const int lastTop = 1000001 - PageLines();
    EXPECT_EQ(ScrollPos(hwnd_, SB_VERT), lastTop);
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE;
    GetScrollInfo(hwnd_, SB_VERT, &info);
    EXPECT_EQ(info.nMax, 1000000);
    SendMessageW(hwnd_, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(ScrollPos(hwnd_, SB_VERT), lastTop - 1);

    // Lines added later: the view scrolled up stays; at the end it follows.
    view_->AddLine("last");
    view_->Sync();
    EXPECT_EQ(view_->Lines().Line(1000000), "last");
    EXPECT_EQ(ScrollPos(hwnd_, SB_VERT), lastTop - 1);
    SendMessageW(hwnd_, WM_VSCROLL, SB_BOTTOM, 0);
    view_->AddLine("after");
    view_->Sync();
    EXPECT_EQ(ScrollPos(hwnd_, SB_VERT), lastTop + 1);
}

// The client area painted into a bitmap of our own.
class Snapshot {
public:
    // WM_PRINTCLIENT has the window draw into the given device context, so a hidden window can be
    // captured.
    explicit Snapshot(HWND hwnd) {
        RECT client;
        GetClientRect(hwnd, &client);
        width_ = client.right;
        height_ = client.bottom;
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = -height_;  // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The pointer stays null if the bitmap could not be made, which Valid() reports.
        pixels_ = static_cast<const std::uint32_t*>(bits);
        old_ = SelectObject(dc_, bitmap_);
        // Black first: every pixel of the client must be painted over.
        PatBlt(dc_, 0, 0, width_, height_, BLACKNESS);
        SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT);
        // GDI may hold drawing calls back in a batch; they must be carried out before the pixels
        // are read straight from memory.
        GdiFlush();
    }
    ~Snapshot() {
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    bool Valid() const { return pixels_ != nullptr && width_ > 0 && height_ > 0; }
    // At 32 bits a pixel the rows have no padding, so the width is the stride. The unused top byte
    // is masked off, leaving 0xRRGGBB. The caller keeps x and y inside the client area.
    std::uint32_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x] & 0xFFFFFF; }
    // Pixels of rows [top, bottom) that are not `background`.
    int Ink(int top, int bottom, std::uint32_t background = 0xFFFFFF) const {
        int ink = 0;
        // Rows outside the bitmap are clipped, so a caller may pass a range that runs past an
        // edge.
        for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
            for (int x = 0; x < width_; ++x) ink += At(x, y) != background;
        return ink;
    }
    int Height() const { return height_; }

private:
    int width_ = 0, height_ = 0;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    const std::uint32_t* pixels_ = nullptr;
};

struct PaintCase {
    const char* name;
    AnsiString line;
    int scroll;  // WM_HSCROLL code sent before painting (-1: none)
};

TEST_F(LogViewTest, PaintsLinesOfAnyLengthAndBytes) {
    ASSERT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    const AnsiString hyo = Sjis("表");
    AnsiString wide;
    for (int i = 0; i < 50000; ++i) wide += hyo;
    const PaintCase cases[] = {
        {"ASCII", "OK : R_____  C:\\a.txt", -1},
        {"Japanese only", Sjis("日本語の表示"), -1},
        {"half-width katakana", Sjis("ｶﾀｶﾅ"), -1},
        {"lone lead byte", "\x81", -1},
        {"lone lead byte after text", "abc\x81", -1},
        {"100,000 bytes of ASCII", AnsiString(100000, 'x'), -1},
        {"100,000 bytes of ASCII, at its right end", AnsiString(100000, 'x'), SB_BOTTOM},
        {"100,000 bytes of Japanese, at its right end", wide, SB_BOTTOM},
        {"100,000 bytes ending in a lone lead byte, at its right end", AnsiString(99999, 'y') + "\x81", SB_BOTTOM},
        {"100,000 bytes of Japanese, one cell right", wide, SB_LINEDOWN},
        {"tabs", "a\tb\t\tc", -1},
    };
    const int h = view_->LineHeight();
    for (const PaintCase& c : cases) {
        // The line between two short ones: the rows around it show that
        // nothing spills over.
        view_->SetText("\r\n" + c.line + "\r\n");
        if (c.scroll >= 0) SendMessageW(hwnd_, WM_HSCROLL, static_cast<WPARAM>(c.scroll), 0);
        Snapshot shot(hwnd_);
        ASSERT_TRUE(shot.Valid()) << c.name;
        EXPECT_EQ(shot.Ink(0, h), 0) << c.name << ": the empty line above";
        EXPECT_GT(shot.Ink(h, 2 * h), 0) << c.name << ": the line";
        EXPECT_EQ(shot.Ink(2 * h, shot.Height()), 0) << c.name << ": below";
    }

    // The selected characters show on the highlight colour, a selected line
    // break as one cell after its line; without the focus in the colours of
    // an inactive selection.
    view_->SetText("a\r\nbc\r\nd");
    const int w = view_->CellWidth();
    SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2 + w + 1, h + h / 2));
    SendMessageW(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 2 * h + h / 2));
    SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(2, 2 * h + h / 2));
    ASSERT_EQ(GetFocus(), hwnd_);
    const auto pixel = [](int color) {
        const COLORREF c = GetSysColor(color);
        return static_cast<std::uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    };
    const struct {
        const char* name;
        int x;
        bool selected;
    } points[] = {
        {"b, before the selection", 2 + w / 2, false},
        {"c", 2 + w + w / 2, true},
        {"the line break after c", 2 + 2 * w + w / 2, true},
        {"beyond it", 2 + 4 * w, false},
    };
    for (const bool focused : {true, false}) {
        if (!focused) SetFocus(nullptr);
        Snapshot shot(hwnd_);
        const std::uint32_t selectedBack = pixel(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        for (const auto& p : points) {
            // The background of a cell: its top row, above any glyph.
            const std::uint32_t at = shot.At(p.x, h);
            if (p.selected) EXPECT_EQ(at, selectedBack) << p.name << (focused ? "" : ", without the focus");
            else EXPECT_EQ(at, 0xFFFFFFu) << p.name << (focused ? "" : ", without the focus");
        }
        EXPECT_EQ(shot.At(2, 2 * h), 0xFFFFFFu) << "d, after the selection";
    }
}

LONG FontHeight(HWND hwnd) {
    LOGFONTW look = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), sizeof look, &look);
    return look.lfHeight;
}

// The message font's height at `dpi`, but never below 13 px at 96 dpi.
LONG LogFontHeightAt(UINT dpi) { return std::min(MessageFontAt(dpi).lfHeight, static_cast<LONG>(-MulDiv(13, dpi, 96))); }

TEST_F(LogViewTest, TheFontIsTheMessageFontsHeightAtTheWindowsDpi) {
    const UINT dpi = WindowDpi(hwnd_);
    EXPECT_EQ(view_->Dpi(), dpi);
    EXPECT_EQ(FontHeight(hwnd_), LogFontHeightAt(dpi));
    const int lineHeight = view_->LineHeight();

    // Another DPI: a new font, lines and cells measured anew.
    view_->SetText("a\r\nb");
    view_->SetDpi(2 * dpi);
    EXPECT_EQ(FontHeight(hwnd_), LogFontHeightAt(2 * dpi));
    EXPECT_GE(view_->LineHeight(), 2 * lineHeight - 1);
    Snapshot shot(hwnd_);
    ASSERT_TRUE(shot.Valid());
    EXPECT_GT(shot.Ink(view_->LineHeight(), 2 * view_->LineHeight()), 0) << "line 1 drawn at the new height";

    // A font the parent gave stays; the view's own follows the DPI behind it.
    HFONT given = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(given), FALSE);
    view_->SetDpi(dpi);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)), given);
    SendMessageW(hwnd_, WM_SETFONT, 0, FALSE);
    EXPECT_EQ(FontHeight(hwnd_), LogFontHeightAt(dpi));
    EXPECT_EQ(view_->LineHeight(), lineHeight);
}

TEST_F(LogViewTest, RealPaintOfAShownWindowWithHugeLines) {
    // Shows the window without activating it. Only a visible window gets WM_PAINT, which
    // UpdateWindow then sends at once, without a message loop.
    ShowWindow(parent_, SW_SHOWNA);
    AnsiString text;
    for (int i = 0; i < 20; ++i) text += AnsiString(100000, static_cast<char>('a' + i)) + "\x81\r\n" + Sjis("表示") + "\r\n";
    view_->SetText(std::move(text));
    UpdateWindow(hwnd_);
    Press(hwnd_, VK_END);
    UpdateWindow(hwnd_);
    Press(hwnd_, VK_END, {VK_CONTROL});
    UpdateWindow(hwnd_);
    // Still answering, with the text intact.
    EXPECT_EQ(view_->Lines().LineCount(), 41u);
    // In units per round: 100000 letters and one for the lone lead byte, a break, the two
    // characters of "表示" and a break, 100007 in all.
    EXPECT_EQ(SendMessageW(hwnd_, WM_GETTEXTLENGTH, 0, 0), 20 * (100001 + 2 + 2 + 2));
}

}  // namespace
