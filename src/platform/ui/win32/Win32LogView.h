#pragma once
// The log view: our own read-only control in place of a multi-line edit.
// It paints only the lines in sight, from LogLines, converting each of them
// to UTF-16 with code page 932 when it is drawn, so a log of a million lines
// costs its bytes and nothing per line in the window.
//
// Window class LogView::ClassName (a Unicode window). What it does:
// - fixed-pitch "ＭＳ ゴシック" as high as the system's message font at the
//   window's DPI, but never below 13 px at 96 dpi; made again when the DPI
//   changes, Shift_JIS character set
//   (WM_SETFONT replaces it), white background; long lines scroll sideways;
// - both scroll bars with 32-bit positions, and the mouse wheel;
// - it selects as a read-only edit box (LogSelection): a caret while it has
//   the focus; characters by click, drag and Shift+click, a word by double
//   click (a drag then goes by words); the arrows, Home, End, Page Up/Down
//   and Ctrl+Home/End move the caret, Ctrl with the side arrows by words,
//   and with Shift they select; Ctrl+A selects all; Ctrl+C, Ctrl+Insert
//   and WM_COPY put the selected text on the clipboard as CF_UNICODETEXT,
//   with CR LF between its lines. Without the focus the selection shows in
//   the colours of an inactive one;
// - WM_GETTEXTLENGTH and WM_GETTEXT give the whole text, in UTF-16 units,
//   with its own line breaks (what an edit control holding it would give);
//   WM_SETTEXT replaces it.
//
// Changes through AddLine, SetText and Clear only mark the window: the
// scroll bars and the scroll position follow at the next message the view
// handles (its paint included) or at Sync(), so adding a line costs no call
// into the window system.

#include <cstddef>
#include <memory>
#include <string_view>

#include <windows.h>

#include "platform/win32/Unique.h"
#include "platform/ui/LogLines.h"
#include "platform/ui/LogSelection.h"

class LogView {
public:
    static constexpr const wchar_t* ClassName = L"KoviraLogView";
    // Registers the window class in `instance` (again is harmless).
    static bool Register(HINSTANCE instance);
    // A child view with both scroll bars and a sunken edge; registers the
    // class first. Null when the window cannot be made.
    static HWND Create(HWND parent, int id, HINSTANCE instance);
    // The view behind a window of this class; null for any other window.
    static LogView* Of(HWND hwnd);

    LogView(const LogView&) = delete;
    LogView& operator=(const LogView&) = delete;

    HWND Handle() const { return hwnd_; }
    const LogLines& Lines() const { return lines_; }
    const LogSelection& Selection() const { return selection_; }

    // Same rules as LogLines; the view then shows the end of the log after
    // AddLine when its last line was in view (else it stays where it is),
    // and the top after SetText, SetBlocks and Clear, which also put the
    // caret at the top, nothing selected.
    void Clear();
    bool AddLine(std::string_view line);
    bool SetText(AnsiString text);
    bool SetBlocks(std::shared_ptr<const TextBlocks> blocks);
    // Applies the changes to the window now.
    void Sync();
    // False: added lines never scroll the view (a text being read in).
    void SetFollowsNewLines(bool follows) { followsNewLines_ = follows; }
    // The texts of the view's own menu; without them it has no menu.
    void SetCommandTexts(std::wstring copy, std::wstring selectAll) {
        copyText_ = std::move(copy);
        selectAllText_ = std::move(selectAll);
    }

    // Selection and clipboard, as the keys do them.
    void SelectAll();
    bool CopySelection();

    // First line and first cell in sight.
    std::size_t TopLine() const { return top_; }
    std::size_t LeftCell() const { return left_; }

    // The DPI the view's own font is made for. SetDpi makes it anew for
    // another (the main window's WM_DPICHANGED; WM_DPICHANGED_AFTERPARENT
    // does it by itself) and redraws.
    UINT Dpi() const { return dpi_; }
    void SetDpi(UINT dpi);

    // Sizes of the text in the window, in pixels.
    int LineHeight() const { return lineHeight_; }
    int CellWidth() const { return cellWidth_; }

private:
    enum class Follow { None, Top, End };

    explicit LogView(HWND hwnd);
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void MakeOwnFont(UINT dpi);
    HFONT OwnFont() const;
    void UseFont(HFONT font, bool redraw);
    void Changed(Follow follow);
    void Measure();
    void Paint(HDC dc, const RECT& area);
    void PaintLine(HDC dc, const RECT& row, std::size_t index);

    std::size_t PageLines() const;
    std::size_t PageCells() const;
    std::size_t MaxTop() const;
    std::size_t MaxLeft() const;
    void ScrollTo(std::size_t top, std::size_t left);
    void ScrollBy(long long lines, long long cells);
    void UpdateScrollBars();
    void SetBar(int bar, int max, std::size_t page, int pos);
    void OnScroll(int bar, int code);
    void OnWheel(int delta, bool sideways);
    void OnKey(WPARAM key);
    void OnContextMenu(int x, int y);
    // After the caret moved: scrolls it into sight, puts the system caret
    // there and repaints.
    void SelectionChanged();
    void ShowCaretPos();
    std::size_t CaretCell() const;
    int CaretWidth() const;
    void PlaceCaret();
    // The position a click at client point (x, y) means.
    LogPos PosAt(int x, int y) const;
    void OnMouseDown(int x, int y, bool extend, bool word);
    void OnDrag(int x, int y);

    std::size_t WideLength();
    LRESULT GetText(std::size_t capacity, wchar_t* buffer);
    bool SetWideText(const wchar_t* text);

    // What each scroll bar was last given.
    struct Bar {
        int max = 0;
        UINT page = 0;
        int pos = 0;
        bool set = false;
    };

    HWND hwnd_;
    LogLines lines_;
    LogSelection selection_;
    Bar vertical_, horizontal_;
    UniqueFont ownFont_;
    HFONT font_ = nullptr;
    UINT dpi_ = 96;
    int lineHeight_ = 16;
    int cellWidth_ = 8;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    std::size_t top_ = 0;
    std::size_t left_ = 0;
    bool dirty_ = false;
    Follow follow_ = Follow::None;
    bool followsNewLines_ = true;
    std::wstring copyText_, selectAllText_;
    bool dragging_ = false;
    bool hasCaret_ = false;
    int wheelRest_ = 0;
    int wheelRestSideways_ = 0;
    // UTF-16 length of the lines before `wideLines_` with their breaks:
    // lines before the last one never change while lines are added.
    std::size_t wideLines_ = 0;
    std::size_t wideUnits_ = 0;
};
