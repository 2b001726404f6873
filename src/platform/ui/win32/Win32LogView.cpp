#include "Win32LogView.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include <windowsx.h>

#include "platform/win32/WideText.h"
#include "Win32Dpi.h"

namespace {

constexpr int Margin = 2;  // pixels left of the first cell, as an edit leaves
constexpr UINT_PTR DragTimer = 1;
// The commands of the log's own menu (right click, Shift+F10).
constexpr UINT MenuCopy = 1;
constexpr UINT MenuSelectAll = 2;
constexpr UINT CodePage = 932;

// Frees the clipboard copy on the early returns of CopySelection, until release() gives it away.
struct GlobalMemoryTraits {
    using Handle = HGLOBAL;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { GlobalFree(h); }
};
using UniqueGlobalMemory = Unique<GlobalMemoryTraits>;

// UTF-16 units of code page 932 bytes; no byte outside `bytes` is read.
std::size_t WideUnits(std::string_view bytes) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (bytes.empty()) return 0;
    const int n = MultiByteToWideChar(CodePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Converts into `out`; 0 when `capacity` is too small.
std::size_t ToWide(std::string_view bytes, wchar_t* out, std::size_t capacity) {
    // With a capacity of 0 MultiByteToWideChar would return the size it needs and write nothing,
    // which a caller would take for units written.
    if (bytes.empty() || capacity == 0) return 0;
    const int room = static_cast<int>(std::min<std::size_t>(capacity, INT_MAX));
    const int n = MultiByteToWideChar(CodePage, 0, bytes.data(), static_cast<int>(bytes.size()), out, room);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Negative values are caught before the cast, which would turn them into huge ones. With max 10,
// -3 gives 0 and 14 gives 10.
std::size_t Clamp(long long value, std::size_t max) {
    if (value <= 0) return 0;
    return static_cast<std::size_t>(value) > max ? max : static_cast<std::size_t>(value);
}

int ToInt(std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, INT_MAX)); }

// The high bit of GetKeyState's SHORT means "down", so a pressed key reads as negative.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

}  // namespace

namespace {
ATOM viewClass = 0;
// The views now alive, by window (one or two in a program). A run adds its
// lines through Of(): looked up here, that costs nothing, where asking the
// window for its class and its data is two calls into Wine's window
// manager per line.
std::vector<std::pair<HWND, LogView*>>& LiveViews() {
    static std::vector<std::pair<HWND, LogView*>> views;
    return views;
}
}  // namespace

bool LogView::Register(HINSTANCE instance) {
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof existing;
    if (const ATOM atom = static_cast<ATOM>(GetClassInfoExW(instance, ClassName, &existing))) {
        viewClass = atom;
        return true;
    }
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.cbWndExtra = sizeof(LogView*);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    wc.lpszClassName = ClassName;
    viewClass = RegisterClassExW(&wc);
    return viewClass != 0;
}

// Made with no size: the view gets its page size from the WM_SIZE that follows when it is laid
// out. For a child window the menu argument carries the control id.
HWND LogView::Create(HWND parent, int id, HINSTANCE instance) {
    if (!Register(instance)) return nullptr;
    return CreateWindowExW(WS_EX_CLIENTEDGE, ClassName, L"",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

LogView* LogView::Of(HWND hwnd) {
    for (const auto& view : LiveViews())
        if (view.first == hwnd) return view.second;
    return nullptr;
}

LogView::LogView(HWND hwnd) : hwnd_(hwnd) {
    MakeOwnFont(WindowDpi(hwnd));
    font_ = OwnFont();
    Measure();
}

// Fixed pitch, for the cells every line is laid out on (columns of a list
// line up, a double-byte character is two of them); as high as the
// system's message font at the window's DPI, the size the user chose for
// text. The message font itself is proportional. Never below the 13 px
// the log has at 96 dpi (10 points): smaller, a Japanese fixed-pitch face
// may draw no underscores (IPAGothic, "ＭＳ ゴシック" under Wine, at 11 and
// 12 px), and a result row's "R_____" columns with them.
void LogView::MakeOwnFont(UINT dpi) {
    dpi_ = dpi;
    const LONG message = MessageFontAt(dpi).lfHeight;  // negative: the characters' height
    const LONG least = -ScaledToDpi(13, dpi);
    const LONG height = message < 0 ? std::min(message, least) : std::max<LONG>(message, -least);
    ownFont_.reset(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                               Wide(Sjis("ＭＳ ゴシック")).c_str()));
}

HFONT LogView::OwnFont() const {
    return ownFont_ ? ownFont_.get() : static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
}

void LogView::SetDpi(UINT dpi) {
    if (dpi == dpi_) return;
    const bool own = font_ == OwnFont();
    MakeOwnFont(dpi);
    if (own) UseFont(OwnFont(), true);
}

void LogView::UseFont(HFONT font, bool redraw) {
    font_ = font;
    Measure();
    top_ = std::min(top_, MaxTop());
    left_ = std::min(left_, MaxLeft());
    UpdateScrollBars();
    if (hasCaret_) {
        // The caret takes the new line height.
        DestroyCaret();
        CreateCaret(hwnd_, nullptr, CaretWidth(), lineHeight_);
        PlaceCaret();
        ShowCaret(hwnd_);
    }
    if (redraw) InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT CALLBACK LogView::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<LogView*>(GetWindowLongPtrW(hwnd, 0));
    if (message == WM_NCCREATE) {
        try {
            // Room is reserved before the view exists, so the emplace_back below cannot throw and
            // leave a view that nobody owns.
            LiveViews().reserve(LiveViews().size() + 1);
            view = new LogView(hwnd);
        } catch (...) {
            // FALSE at WM_NCCREATE makes CreateWindowExW return null. An exception must not leave
            // the window procedure, since the system's own code called it.
            return FALSE;
        }
        LiveViews().emplace_back(hwnd, view);
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(view));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Some messages arrive before WM_NCCREATE and after WM_NCDESTROY, when there is no view; they
    // get the default handling.
    if (!view) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        auto& views = LiveViews();
        // The list entry and the window's pointer go before the delete, so neither Of nor a later
        // message can reach the freed object.
        views.erase(std::remove(views.begin(), views.end(), std::make_pair(hwnd, view)), views.end());
        SetWindowLongPtrW(hwnd, 0, 0);
        delete view;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    try {
        return view->HandleMessage(message, wParam, lParam);
    } catch (...) {
        // Out of memory for a large text or its copy: the message fails as
        // it would in an edit control (WM_SETTEXT FALSE, nothing copied).
        return 0;
    }
}

LRESULT LogView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (dirty_) Sync();
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (create->lpszName && *create->lpszName) SetWideText(create->lpszName);
        return 0;
    }
    case WM_SIZE:
        clientWidth_ = LOWORD(lParam);
        clientHeight_ = HIWORD(lParam);
        top_ = std::min(top_, MaxTop());
        left_ = std::min(left_, MaxLeft());
        UpdateScrollBars();
        PlaceCaret();
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        struct EndPaintAtExit {
            HWND hwnd;
            PAINTSTRUCT* ps;
            ~EndPaintAtExit() { EndPaint(hwnd, ps); }
        } end{hwnd_, &ps};
        if (dc) Paint(dc, ps.rcPaint);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT client;
        GetClientRect(hwnd_, &client);
        Paint(reinterpret_cast<HDC>(wParam), client);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // every row paints its own background
    case WM_VSCROLL:
        OnScroll(SB_VERT, LOWORD(wParam));
        return 0;
    case WM_HSCROLL:
        OnScroll(SB_HORZ, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        OnWheel(GET_WHEEL_DELTA_WPARAM(wParam), false);
        return 0;
    case WM_MOUSEHWHEEL:
        OnWheel(GET_WHEEL_DELTA_WPARAM(wParam), true);
        return 0;
    case WM_KEYDOWN:
        OnKey(wParam);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
        OnMouseDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), (wParam & MK_SHIFT) != 0, false);
        return 0;
    case WM_LBUTTONDBLCLK:
        OnMouseDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), false, true);
        return 0;
    case WM_MOUSEMOVE:
        if (dragging_) OnDrag(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        // Ended here too: without the capture (a hidden window) no
        // WM_CAPTURECHANGED comes.
        dragging_ = false;
        KillTimer(hwnd_, DragTimer);
        if (GetCapture() == hwnd_) ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        dragging_ = false;
        KillTimer(hwnd_, DragTimer);
        return 0;
    case WM_TIMER:
        if (wParam == DragTimer && dragging_) {
            POINT at;
            GetCursorPos(&at);
            ScreenToClient(hwnd_, &at);
            OnDrag(at.x, at.y);
        }
        return 0;
    case WM_SETFOCUS:
        CreateCaret(hwnd_, nullptr, CaretWidth(), lineHeight_);
        hasCaret_ = true;
        PlaceCaret();
        ShowCaret(hwnd_);
        InvalidateRect(hwnd_, nullptr, FALSE);  // the selection's colours
        return 0;
    case WM_KILLFOCUS:
        if (hasCaret_) DestroyCaret();
        hasCaret_ = false;
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(WideLength());
    case WM_GETTEXT:
        return GetText(static_cast<std::size_t>(wParam), reinterpret_cast<wchar_t*>(lParam));
    case WM_SETTEXT:
        return SetWideText(reinterpret_cast<const wchar_t*>(lParam)) ? TRUE : FALSE;
    case WM_COPY:
        CopySelection();
        return 0;
    case WM_CONTEXTMENU:
        OnContextMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_SETFONT:
        UseFont(wParam ? reinterpret_cast<HFONT>(wParam) : OwnFont(), LOWORD(lParam) != 0);
        return 0;
    case WM_DPICHANGED_AFTERPARENT:
        SetDpi(WindowDpi(hwnd_));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

// The latest follow wins, even when the view is already dirty: Clear and then AddLine ends at the
// last line. A thousand lines added with no message between them cost one InvalidateRect and one
// Sync.
void LogView::Changed(Follow follow) {
    follow_ = follow;
    if (dirty_) return;
    dirty_ = true;
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void LogView::Clear() {
    lines_.Clear();
    selection_.Reset();
    wideLines_ = wideUnits_ = 0;
    Changed(Follow::Top);
}

bool LogView::AddLine(std::string_view line) {
    // The log follows new lines only while its last line is in view: a
    // user who scrolled away stays where they scrolled.
    const bool atEnd = followsNewLines_ && (follow_ == Follow::End ||
                                            (follow_ == Follow::Top ? MaxTop() == 0 : top_ >= MaxTop()));
    if (!lines_.AddLine(line)) return false;
    Changed(atEnd ? Follow::End : follow_);
    return true;
}

bool LogView::SetText(AnsiString text) {
    if (!lines_.SetText(std::move(text))) return false;
    selection_.Reset();
    wideLines_ = wideUnits_ = 0;
    Changed(Follow::Top);
    return true;
}

bool LogView::SetBlocks(std::shared_ptr<const TextBlocks> blocks) {
    if (!lines_.SetBlocks(std::move(blocks))) return false;
    selection_.Reset();
    wideLines_ = wideUnits_ = 0;
    Changed(Follow::Top);
    return true;
}

void LogView::Sync() {
    dirty_ = false;
    const Follow follow = std::exchange(follow_, Follow::None);
    if (follow == Follow::Top) top_ = left_ = 0;
    if (follow == Follow::End) top_ = MaxTop();
    top_ = std::min(top_, MaxTop());
    left_ = std::min(left_, MaxLeft());
    UpdateScrollBars();
    PlaceCaret();
    InvalidateRect(hwnd_, nullptr, FALSE);
}

// Sets the line height and cell width the rest of the view divides by, hence at least 1. When a
// call fails the earlier values stay.
void LogView::Measure() {
    HDC dc = GetDC(nullptr);
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICW metrics = {};
    if (GetTextMetricsW(dc, &metrics)) lineHeight_ = std::max<int>(1, metrics.tmHeight);
    // One half-width character: a CJK font's average width may be a
    // full-width one.
    SIZE digit = {};
    if (GetTextExtentPoint32W(dc, L"0", 1, &digit)) cellWidth_ = std::max<int>(1, digit.cx);
    // The old font is selected back before the release: a font still selected in a device context
    // cannot be deleted properly.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
}

void LogView::Paint(HDC dc, const RECT& area) {
    if (dirty_) Sync();
    HGDIOBJ oldFont = SelectObject(dc, font_);
    RECT client;
    GetClientRect(hwnd_, &client);
    const int width = std::max<int>(client.right, area.right);
    for (int y = std::max<int>(0, area.top) / lineHeight_ * lineHeight_; y < area.bottom; y += lineHeight_) {
        const RECT row = {0, y, width, y + lineHeight_};
        const std::size_t index = top_ + static_cast<std::size_t>(y / lineHeight_);
        if (index < lines_.LineCount()) {
            PaintLine(dc, row, index);
        } else {
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            ExtTextOutW(dc, 0, y, ETO_OPAQUE, &row, L"", 0, nullptr);
        }
    }
    SelectObject(dc, oldFont);
}

void LogView::PaintLine(HDC dc, const RECT& row, std::size_t index) {
    // The characters in sight: from the one that reaches past the left edge
    // to one cell beyond the right edge.
    const std::string_view line = lines_.Line(index);
    const LogSelection::LineSpan span = selection_.InLine(index, line.size());
    std::size_t pos = 0, cell = 0, fromCell = 0, toCell = 0;
    const auto noteSelection = [&] {
        if (pos <= span.from) fromCell = cell;
        if (pos <= span.to) toCell = cell;
    };
    while (pos < line.size()) {
        const LogChar c = LogCharAt(line, pos, cell);
        if (cell + c.Cells > left_) break;
        noteSelection();
        pos += c.Bytes;
        cell += c.Cells;
    }
    const std::size_t firstPos = pos, firstCell = cell;
    const std::size_t endCell = left_ + PageCells() + 1;
    std::vector<LogChar> chars;
    while (pos < line.size() && cell < endCell) {
        noteSelection();
        const LogChar c = LogCharAt(line, pos, cell);
        chars.push_back(c);
        pos += c.Bytes;
        cell += c.Cells;
    }
    noteSelection();
    if (pos < span.to) toCell = LogSelection::CellOf(line, span.to);  // beyond the right edge
    const std::string_view shown = line.substr(firstPos, pos - firstPos);

    // Each character is placed on the cell grid: the glyphs of a font whose
    // full-width advance is not exactly two half-widths still line up.
    std::wstring text(shown.size(), L'\0');
    std::vector<int> advances;
    std::size_t units = ToWide(shown, text.data(), text.size());
    if (units == chars.size()) {
        text.resize(units);
        std::size_t at = 0;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            if (shown[at] == '\t') text[i] = L' ';
            advances.push_back(static_cast<int>(chars[i].Cells) * cellWidth_);
            at += chars[i].Bytes;
        }
    } else {
        // A byte sequence that did not give one unit per character: convert
        // character by character.
        text.clear();
        std::size_t at = 0;
        for (const LogChar& c : chars) {
            wchar_t one[4];
            std::size_t n = ToWide(shown.substr(at, c.Bytes), one, 4);
            if (n == 0) {
                one[0] = L'?';
                n = 1;
            }
            if (shown[at] == '\t') one[0] = L' ';
            for (std::size_t k = 0; k < n; ++k) {
                text.push_back(one[k]);
                advances.push_back(k == 0 ? static_cast<int>(c.Cells) * cellWidth_ : 0);
            }
            at += c.Bytes;
        }
        units = text.size();
    }
    const auto xOf = [&](std::size_t at) {
        const long long x = Margin + (static_cast<long long>(at) - static_cast<long long>(left_)) * cellWidth_;
        return static_cast<int>(std::clamp<long long>(x, row.left - 1, row.right + 1));
    };
    const auto draw = [&](const RECT& clip, int textColor, int backColor) {
        SetTextColor(dc, GetSysColor(textColor));
        SetBkColor(dc, GetSysColor(backColor));
        ExtTextOutW(dc, xOf(firstCell), row.top, ETO_OPAQUE | ETO_CLIPPED, &clip, text.data(),
                    static_cast<UINT>(units), advances.empty() ? nullptr : advances.data());
    };
    draw(row, COLOR_WINDOWTEXT, COLOR_WINDOW);
    // The selection over it; a selected line break shows as one cell after
    // the line, so that a selected empty line can be seen. Without the
    // focus, in the colours a list or a tree shows its selection then.
    const std::size_t selectedEnd = toCell + (span.lineBreak ? 1 : 0);
    if (selectedEnd > fromCell) {
        const RECT selected = {std::max<LONG>(row.left, xOf(fromCell)), row.top,
                               std::min<LONG>(row.right, xOf(selectedEnd)), row.bottom};
        const bool focused = GetFocus() == hwnd_;
        if (selected.right > selected.left)
            draw(selected, focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT, focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    }
}

// Whole lines that fit: 100 pixels at 16 a line give 6. The cut-off row below is painted but not
// counted.
std::size_t LogView::PageLines() const { return static_cast<std::size_t>(std::max(1, clientHeight_ / lineHeight_)); }

std::size_t LogView::PageCells() const {
    return static_cast<std::size_t>(std::max(1, (clientWidth_ - Margin) / cellWidth_));
}

std::size_t LogView::MaxTop() const {
    const std::size_t count = lines_.LineCount(), page = PageLines();
    // Compared before subtracting, since the values are unsigned. 100 lines at 6 a page give 94.
    return count > page ? count - page : 0;
}

std::size_t LogView::MaxLeft() const {
    // One cell beyond the widest line, so that its end is clear of the edge.
    const std::size_t cells = std::min<std::size_t>(lines_.MaxLineCells(), INT_MAX - 1) + 1;
    const std::size_t page = PageCells();
    // With a widest line of 80 cells and 28 a page, 81 - 28 = 53: cells 53 to 80 are in sight, the
    // last one blank.
    return cells > page ? cells - page : 0;
}

void LogView::ScrollTo(std::size_t top, std::size_t left) {
    top = std::min(top, MaxTop());
    left = std::min(left, MaxLeft());
    if (top == top_ && left == left_) return;
    top_ = top;
    left_ = left;
    UpdateScrollBars();
    PlaceCaret();
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void LogView::ScrollBy(long long lines, long long cells) {
    // The sum is signed, so scrolling up from the top gives a negative number for Clamp to turn
    // into 0.
    ScrollTo(Clamp(static_cast<long long>(top_) + lines, MaxTop()),
             Clamp(static_cast<long long>(left_) + cells, MaxLeft()));
}

void LogView::UpdateScrollBars() {
    // Shown but disabled when everything fits, so the client area never
    // changes size with the text.
    SetBar(SB_VERT, lines_.LineCount() ? ToInt(lines_.LineCount() - 1) : 0, PageLines(), ToInt(top_));
    // The maximum is the cell count itself, not one less, which allows for MaxLeft's extra cell:
    // 80 - 28 + 1 = 53.
    SetBar(SB_HORZ, ToInt(std::min<std::size_t>(lines_.MaxLineCells(), INT_MAX - 1)), PageCells(), ToInt(left_));
}

void LogView::SetBar(int bar, int max, std::size_t page, int pos) {
    // A bar is drawn anew on every change, which under Wine takes a few
    // milliseconds: during a run the log repaints often, and mostly one
    // bar (or none) has moved.
    Bar& known = bar == SB_VERT ? vertical_ : horizontal_;
    const Bar wanted{max, static_cast<UINT>(page), pos, true};
    // known.set is false until the first call, so a new bar is set whatever its values are.
    if (known.set && known.max == wanted.max && known.page == wanted.page && known.pos == wanted.pos) return;
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = max;
    info.nPage = wanted.page;
    info.nPos = pos;
    SetScrollInfo(hwnd_, bar, &info, TRUE);
    known = wanted;
}

void LogView::OnScroll(int bar, int code) {
    const bool vertical = bar == SB_VERT;
    const long long pos = static_cast<long long>(vertical ? top_ : left_);
    const long long page = static_cast<long long>(vertical ? PageLines() : PageCells());
    const std::size_t max = vertical ? MaxTop() : MaxLeft();
    long long to = pos;
    // The sideways codes have the same values as the upright ones (SB_LINELEFT is SB_LINEUP), so
    // one switch serves both bars.
    switch (code) {
    case SB_LINEUP: to = pos - 1; break;
    case SB_LINEDOWN: to = pos + 1; break;
    case SB_PAGEUP: to = pos - page; break;
    case SB_PAGEDOWN: to = pos + page; break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = static_cast<long long>(max); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The message carries 16 bits of the position; the bar has all 32.
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        // Position 70000 would arrive in the message as 70000 - 65536 = 4464.
        if (GetScrollInfo(hwnd_, bar, &info)) to = info.nTrackPos;
        break;
    }
    default: return;
    }
    if (vertical) ScrollTo(Clamp(to, max), left_);
    else ScrollTo(top_, Clamp(to, max));
}

void LogView::OnWheel(int delta, bool sideways) {
    int& rest = sideways ? wheelRestSideways_ : wheelRest_;
    // Fine wheels send parts of a notch, which are added up. Three deltas of 50 make 150: one
    // notch of 120, with 30 kept. Division rounds towards zero, so -150 leaves -30 in the same
    // way.
    rest += delta;
    const int notches = rest / WHEEL_DELTA;
    rest -= notches * WHEEL_DELTA;
    if (notches == 0) return;
    // Stays at 3 should the system setting not be read.
    UINT step = 3;
    if (sideways) {
        SystemParametersInfoW(SPI_GETWHEELSCROLLCHARS, 0, &step, 0);
        ScrollBy(0, static_cast<long long>(notches) * step);
    } else {
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &step, 0);
        // WHEEL_PAGESCROLL is a marker for "a page at a time", not a number of lines.
        const long long lines = step == WHEEL_PAGESCROLL ? static_cast<long long>(PageLines()) : step;
        ScrollBy(-static_cast<long long>(notches) * lines, 0);  // away from the user: up
    }
}

void LogView::OnKey(WPARAM key) {
    const bool control = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT);
    if (control && key == 'A') {
        SelectAll();
        return;
    }
    if (control && (key == 'C' || key == VK_INSERT)) {
        CopySelection();
        return;
    }
    using Move = LogSelection::Move;
    Move move;
    switch (key) {
    case VK_LEFT: move = control ? Move::WordLeft : Move::Left; break;
    case VK_RIGHT: move = control ? Move::WordRight : Move::Right; break;
    case VK_UP: move = Move::Up; break;
    case VK_DOWN: move = Move::Down; break;
    case VK_PRIOR: move = Move::PageUp; break;
    case VK_NEXT: move = Move::PageDown; break;
    case VK_HOME: move = control ? Move::TextStart : Move::LineStart; break;
    case VK_END: move = control ? Move::TextEnd : Move::LineEnd; break;
    default: return;
    }
    // A page key turns the page, and the caret keeps its place in it.
    const long long page = static_cast<long long>(PageLines());
    if (move == Move::PageUp) ScrollBy(-page, 0);
    if (move == Move::PageDown) ScrollBy(page, 0);
    selection_.MoveCaret(lines_, move, shift, PageLines());
    SelectionChanged();
}

void LogView::SelectionChanged() {
    ShowCaretPos();
    PlaceCaret();
    InvalidateRect(hwnd_, nullptr, FALSE);
}

std::size_t LogView::CaretCell() const {
    const LogPos caret = selection_.Caret();
    return caret.line < lines_.LineCount() ? LogSelection::CellOf(lines_.Line(caret.line), caret.byte) : 0;
}

void LogView::ShowCaretPos() {
    const std::size_t line = selection_.Caret().line, page = PageLines();
    std::size_t top = top_, left = left_;
    if (line < top) top = line;
    else if (line >= top + page) top = line - page + 1;
    const std::size_t cell = CaretCell(), cells = PageCells();
    if (cell < left) left = cell;
    else if (cell >= left + cells) left = cell - cells + 1;
    ScrollTo(top, left);
}

int LogView::CaretWidth() const {
    DWORD width = 1;
    SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &width, 0);
    return std::max<int>(1, static_cast<int>(width));
}

void LogView::PlaceCaret() {
    if (!hasCaret_) return;
    // Out of sight, the caret is put above the window, where it shows not.
    const LogPos caret = selection_.Caret();
    int x = -CaretWidth() - 1, y = -lineHeight_ - 1;
    if (caret.line >= top_ && caret.line - top_ < PageLines() + 1) {
        const long long cell = static_cast<long long>(CaretCell()) - static_cast<long long>(left_);
        if (cell >= 0 && cell <= static_cast<long long>(PageCells()) + 1) {
            x = Margin + static_cast<int>(cell) * cellWidth_;
            y = static_cast<int>(caret.line - top_) * lineHeight_;
        }
    }
    SetCaretPos(x, y);
}

LogPos LogView::PosAt(int x, int y) const {
    const long long row = y >= 0 ? y / lineHeight_ : -((-static_cast<long long>(y) + lineHeight_ - 1) / lineHeight_);
    const std::size_t count = lines_.LineCount();
    const std::size_t line = count ? Clamp(static_cast<long long>(top_) + row, count - 1) : 0;
    const long long halves = 2 * static_cast<long long>(left_) + (2 * static_cast<long long>(x - Margin)) / cellWidth_;
    return LogSelection::PosAt(lines_, line, Clamp(halves, SIZE_MAX / 4));
}

void LogView::OnMouseDown(int x, int y, bool extend, bool word) {
    SetFocus(hwnd_);
    const LogPos at = PosAt(x, y);
    if (word) selection_.DoubleClick(lines_, at);
    else selection_.Click(lines_, at, extend);
    dragging_ = true;
    SetCapture(hwnd_);
    SelectionChanged();
}

void LogView::OnDrag(int x, int y) {
    // Outside the window: scroll a line or a cell at a time, also while
    // the mouse rests there (the timer).
    const bool above = y < 0, below = y >= clientHeight_, leftOf = x < 0, rightOf = x >= clientWidth_;
    if (above || below || leftOf || rightOf) {
        SetTimer(hwnd_, DragTimer, 50, nullptr);
        ScrollBy(above ? -1 : below ? 1 : 0, leftOf ? -1 : rightOf ? 1 : 0);
    } else {
        KillTimer(hwnd_, DragTimer);
    }
    // The edges of the window stand for what lies beyond them.
    const int inY = std::clamp(y, 0, std::max(0, clientHeight_ - 1));
    const int inX = std::clamp(x, 0, std::max(0, clientWidth_ - 1));
    selection_.DragTo(lines_, PosAt(inX, inY));
    SelectionChanged();
}

// The part of an edit control's menu that a read-only log has. In the main
// window it is how the whole log is selected from the keyboard's side too:
// Ctrl+A there is the About shortcut, and the menu's shortcuts come first.
void LogView::OnContextMenu(int x, int y) {
    POINT at{x, y};
    if (x == -1 && y == -1) {
        // From the keyboard: below the caret when it is in sight.
        const std::size_t caret = selection_.Caret().line;
        const bool inSight = caret >= top_ && caret < top_ + PageLines();
        at = {Margin, inSight ? static_cast<int>((caret - top_ + 1) * lineHeight_) : 0};
        ClientToScreen(hwnd_, &at);
    }
    if (copyText_.empty() || selectAllText_.empty()) return;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING | (selection_.Empty() ? MF_GRAYED : 0), MenuCopy, copyText_.c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (lines_.LineCount() ? 0 : MF_GRAYED), MenuSelectAll, selectAllText_.c_str());
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    if (chosen == MenuCopy) CopySelection();
    else if (chosen == MenuSelectAll) SelectAll();
}

void LogView::SelectAll() {
    // As an edit box: all selected, the caret at the end, the view kept.
    selection_.SelectAll(lines_);
    PlaceCaret();
    InvalidateRect(hwnd_, nullptr, FALSE);
}

bool LogView::CopySelection() {
    if (selection_.Empty() || lines_.LineCount() == 0) return false;
    const std::size_t first = selection_.First().line;
    const std::size_t last = std::min(selection_.Last().line, lines_.LineCount() - 1);
    const auto part = [&](std::size_t i) {
        const std::string_view line = lines_.Line(i);
        const LogSelection::LineSpan span = selection_.InLine(i, line.size());
        return std::make_pair(line.substr(span.from, span.to - span.from), span.lineBreak && i < last);
    };
    std::size_t units = 1;
    for (std::size_t i = first; i <= last; ++i) {
        const auto [bytes, lineBreak] = part(i);
        units += WideUnits(bytes) + (lineBreak ? 2 : 0);
    }

    UniqueGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, units * sizeof(wchar_t)));
    if (!memory) return false;
    auto* out = static_cast<wchar_t*>(GlobalLock(memory.get()));
    if (!out) return false;
    std::size_t at = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const auto [bytes, lineBreak] = part(i);
        at += ToWide(bytes, out + at, units - at);
        if (lineBreak) {
            out[at++] = L'\r';
            out[at++] = L'\n';
        }
    }
    out[at] = L'\0';
    GlobalUnlock(memory.get());

    if (!OpenClipboard(hwnd_)) return false;
    EmptyClipboard();
    const bool placed = SetClipboardData(CF_UNICODETEXT, memory.get()) != nullptr;
    if (placed) memory.release();  // the clipboard owns it now
    CloseClipboard();
    return placed;
}

// Counts each finished line once and remembers the sum. The last line is counted afresh on each
// call, since it may still grow. For "ab", CR LF, "cd" the sum holds 2 + 2, and the result is 6.
std::size_t LogView::WideLength() {
    const std::size_t count = lines_.LineCount();
    if (count == 0) return 0;
    for (; wideLines_ + 1 < count; ++wideLines_)
        wideUnits_ += WideUnits(lines_.Line(wideLines_)) + lines_.LineBreak(wideLines_).size();
    return wideUnits_ + WideUnits(lines_.Line(count - 1));
}

LRESULT LogView::GetText(std::size_t capacity, wchar_t* buffer) {
    if (!buffer || capacity == 0) return 0;
    // Line by line, each break as its own bytes: a lead byte at the end of
    // a line never takes the break after it as its second byte.
    const std::size_t room = capacity - 1;
    std::size_t written = 0;
    for (std::size_t i = 0; i < lines_.LineCount() && written < room; ++i) {
        const std::string_view line = lines_.Line(i);
        const std::size_t space = room - written;
        // Code page 932 never gives more units than bytes, so a line with no more bytes than the
        // space left is converted in place.
        std::size_t n = space >= line.size() ? ToWide(line, buffer + written, space) : 0;
        if (n == 0 && !line.empty()) {
            // MultiByteToWideChar fails on a short buffer instead of cutting, so the line is
            // converted aside and then cut. Ten double-byte characters are 20 bytes but fit whole
            // into a space of 12.
            std::wstring wide(WideUnits(line), L'\0');
            wide.resize(ToWide(line, wide.data(), wide.size()));
            n = std::min(wide.size(), space);
            std::copy_n(wide.data(), n, buffer + written);
        }
        written += n;
        for (char c : lines_.LineBreak(i))
            if (written < room) buffer[written++] = static_cast<wchar_t>(c);
    }
    buffer[written] = L'\0';
    return static_cast<LRESULT>(written);
}

bool LogView::SetWideText(const wchar_t* text) {
    // A null pointer counts as empty text, so WM_SETTEXT with null clears the log.
    const std::size_t length = text ? std::wcslen(text) : 0;
    // Tested before the casts to int below, which a greater length would not fit.
    if (length > LogLines::MaxTextBytes) return false;
    AnsiString bytes;
    if (length != 0) {
        const int n =
            WideCharToMultiByte(CodePage, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        if (n <= 0) return false;
        bytes.resize(static_cast<std::size_t>(n));
        WideCharToMultiByte(CodePage, 0, text, static_cast<int>(length), bytes.data(), n, nullptr, nullptr);
    }
    // SetText tests the limit again, now in bytes: a text of double-byte characters has twice as
    // many bytes as units.
    return SetText(std::move(bytes));
}
