#include "Win32Peers.h"

#include <cwchar>

#include "Win32Dpi.h"
#include "Win32LogView.h"
#include "Win32Window.h"

#include <algorithm>

#include <commctrl.h>

#include "platform/win32/WideText.h"

namespace {

// The buffer has one place more than the length, for the terminating null, and is then cut to what
// was really copied, since the reported length may be larger than the text. "abc" gives length 3,
// a buffer of 4 and a result of 3 characters.
std::wstring WindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return text;
}

// Class names are compared without regard to case, as Windows does. The buffer starts zeroed, so
// if the class cannot be read it compares as an empty name.
bool HasClass(HWND hwnd, const wchar_t* name) {
    wchar_t buffer[64] = {};
    GetClassNameW(hwnd, buffer, 64);
    return lstrcmpiW(buffer, name) == 0;
}

// Icon and picture statics take their text as a resource name: never send
// them one.
bool TakesText(HWND hwnd) {
    if (!HasClass(hwnd, L"Static")) return true;
    // The static's type is a number in the low style bits, not a set of flags, so it is masked out
    // and compared whole.
    const LONG_PTR type = GetWindowLongPtrW(hwnd, GWL_STYLE) & SS_TYPEMASK;
    return type != SS_ICON && type != SS_BITMAP && type != SS_ENHMETAFILE;
}

// The themed tab body is lighter than the dialog face on which the labels,
// check boxes and radio buttons of its pages paint themselves; the classic
// body matches them. (Wine takes empty names as "no change": a blank names
// no theme on Windows and Wine alike.)
void UseClassicLook(HWND hwnd) {
    using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    HMODULE theme = GetModuleHandleW(L"uxtheme.dll");
    if (!theme) theme = LoadLibraryW(L"uxtheme.dll");  // stays loaded with the process
    if (!theme) return;
    auto setTheme = reinterpret_cast<SetWindowThemeFn>(reinterpret_cast<void*>(GetProcAddress(theme, "SetWindowTheme")));
    if (setTheme) setTheme(hwnd, L" ", L" ");
}

// Raw pointers, not owned: a MemoPeer enters itself when made and takes itself out when destroyed.
// Being local to the function, the list exists from its first use.
std::vector<MemoPeer*>& Memos() {
    static std::vector<MemoPeer*> memos;
    return memos;
}

}  // namespace

// Showing a control on a hidden page only records the wish; the windows appear when
// SetPageShown(true) makes both flags true.
void Win32Peer::SetVisible(bool visible) {
    wanted_ = visible;
    ShowWindows(wanted_ && pageShown_);
}

void Win32Peer::SetPageShown(bool shown) {
    pageShown_ = shown;
    ShowWindows(wanted_ && pageShown_);
}

AnsiString WindowPeer::GetText() { return Narrow(WindowText(hwnd_)); }

// An empty field is a valid answer and gives an empty path. Otherwise TakeUserPath decides, with
// the top-level window above the control as the owner.
bool WindowPeer::TakePathText(AnsiString& out) {
    const std::wstring text = WindowText(hwnd_);
    if (text.empty()) {
        out.clear();
        return true;
    }
    return TakeUserPath(text, GetAncestor(hwnd_, GA_ROOT), out);
}

std::size_t WindowPeer::GetTextLength() { return static_cast<std::size_t>(GetWindowTextLengthW(hwnd_)); }

void WindowPeer::SetText(const AnsiString& text) {
    if (TakesText(hwnd_)) SetWindowTextW(hwnd_, Wide(text).c_str());
}

void WindowPeer::SetEnabled(bool enabled) { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }

// SW_SHOWNA shows the window without activating it, so switching pages or states does not move the
// activation.
void WindowPeer::ShowWindows(bool show) { ShowWindow(hwnd_, show ? SW_SHOWNA : SW_HIDE); }

bool CheckBoxPeer::GetChecked() { return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBoxPeer::SetChecked(bool checked) {
    SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

AnsiString RadioGroupPeer::GetText() { return Narrow(WindowText(group_)); }

void RadioGroupPeer::SetText(const AnsiString& text) { SetWindowTextW(group_, Wide(text).c_str()); }

void RadioGroupPeer::SetEnabled(bool enabled) {
    EnableWindow(group_, enabled ? TRUE : FALSE);
    // The radio buttons are siblings of the group box, not its children, so disabling the box
    // alone would leave them usable.
    for (HWND item : items_) EnableWindow(item, enabled ? TRUE : FALSE);
}

int RadioGroupPeer::GetItemIndex() {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (SendMessageW(items_[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return static_cast<int>(i);
    return -1;
}

// BM_SETCHECK does not clear the other buttons of a group, so each one is set. An index that
// matches no item, such as -1, leaves them all unchecked, and GetItemIndex then gives -1.
void RadioGroupPeer::SetItemIndex(int index) {
    for (std::size_t i = 0; i < items_.size(); ++i)
        SendMessageW(items_[i], BM_SETCHECK, static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool RadioGroupPeer::Owns(HWND hwnd) const {
    return hwnd == group_ || std::find(items_.begin(), items_.end(), hwnd) != items_.end();
}

void RadioGroupPeer::ShowWindows(bool show) {
    ShowWindow(group_, show ? SW_SHOWNA : SW_HIDE);
    for (HWND item : items_) ShowWindow(item, show ? SW_SHOWNA : SW_HIDE);
}

// The 32-bit message keeps limits that the older 16-bit range message could not hold. The range is
// in place before any position is set through this peer.
UpDownPeer::UpDownPeer(HWND hwnd, int min, int max) : WindowPeer(hwnd) {
    SendMessageW(hwnd_, UDM_SETRANGE32, static_cast<WPARAM>(min), static_cast<LPARAM>(max));
}

int UpDownPeer::GetPosition() {
    BOOL failed = FALSE;
    const LRESULT position = SendMessageW(hwnd_, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed));
    return static_cast<int>(position);
}

void UpDownPeer::SetPosition(int position) { SendMessageW(hwnd_, UDM_SETPOS32, 0, position); }

PageControlPeer::PageControlPeer(HWND hwnd, TPageControl& pages, const ControlBinder& binder)
    : WindowPeer(hwnd), pages_(pages), binder_(binder) {
    UseClassicLook(hwnd_);
    // The template gives an empty tab control; the tabs are the form's.
    if (SendMessageW(hwnd_, TCM_GETITEMCOUNT, 0, 0) == 0) {
        for (std::size_t i = 0; i < pages_.Pages.size(); ++i) {
            // Not const, because TCITEMW wants a pointer to writable text. Inserting at i keeps
            // tab numbers equal to page numbers, which ShowSelectedPage relies on.
            std::wstring caption = Wide(pages_.Pages[i].Caption);
            TCITEMW item = {};
            item.mask = TCIF_TEXT;
            item.pszText = caption.data();
            SendMessageW(hwnd_, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        }
    }
}

int PageControlPeer::GetItemIndex() { return static_cast<int>(SendMessageW(hwnd_, TCM_GETCURSEL, 0, 0)); }

// TCM_SETCURSEL sends no TCN_SELCHANGE, so the pages have to be switched here too.
void PageControlPeer::SetItemIndex(int index) {
    SendMessageW(hwnd_, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    ShowSelectedPage();
}

void PageControlPeer::ShowSelectedPage() {
    // This is -1 when no tab is selected; then no page matches and every page is hidden.
    const int selected = GetItemIndex();
    // Hide first, then show, so two pages never overlap for a moment.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < pages_.Pages.size(); ++i) {
            const bool shown = static_cast<int>(i) == selected;
            // Pass 0 takes the pages to hide, pass 1 the one to show. With three pages and tab 1
            // selected, pass 0 hides pages 0 and 2, then pass 1 shows page 1.
            if (shown != (pass == 1)) continue;
            for (const TControl* control : pages_.Pages[i].Controls)
                if (Win32Peer* peer = binder_.PeerOf(control)) peer->SetPageShown(shown);
        }
    }
}

void LinkPeer::SetText(const AnsiString& text) {
    WindowPeer::SetText(text);
    FitToText();
}

// Unlike the base version, this fits the label even when the text already matches, since BindAll
// may just have given it a font of another size.
void LinkPeer::ShowInitialText(const AnsiString& text) {
    if (GetText() != text) SetText(text);
    else FitToText();
}

void LinkPeer::FitToText() {
    const std::wstring text = WindowText(hwnd_);
    HDC dc = GetDC(hwnd_);
    if (!dc) return;
    // A fresh DC holds the default font, so the label's own is selected for measuring; the old one
    // must go back before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Erasing the parent also redraws the area that a shorter text no longer covers.
    InvalidateRect(GetParent(hwnd_), nullptr, TRUE);
}

MemoPeer::MemoPeer(HWND hwnd) : WindowPeer(hwnd) {
    SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);  // as much as the control can hold
    // The control may already hold text, and AppendLine must know how it ends.
    NoteText(WindowText(hwnd_));
    Memos().push_back(this);
}

MemoPeer::~MemoPeer() {
    auto& memos = Memos();
    // Without this, FlushAll would call a destroyed peer.
    memos.erase(std::remove(memos.begin(), memos.end(), this), memos.end());
}

void MemoPeer::FlushAll() {
    for (MemoPeer* memo : Memos()) memo->Flush();
}

// Records how the text ends, counting lines still waiting in pending_, so AppendLine need not read
// the control. "ab\r\n" leaves '\r' and '\n' in last_; a single character leaves 0 and that
// character.
void MemoPeer::NoteText(const std::wstring& text) {
    empty_ = text.empty();
    last_[0] = text.size() >= 2 ? text[text.size() - 2] : 0;
    last_[1] = text.empty() ? 0 : text.back();
}

AnsiString MemoPeer::GetText() {
    Flush();
    return WindowPeer::GetText();
}

std::size_t MemoPeer::GetTextLength() {
    Flush();
    return WindowPeer::GetTextLength();
}

void MemoPeer::SetText(const AnsiString& text) {
    // Flushed first: should the control refuse the new text, it keeps the
    // old one complete, and GetText shows that it was refused.
    Flush();
    const std::wstring wide = Wide(text);
    // Noted only on success: after a refusal the record must go on describing the old text.
    if (SetWindowTextW(hwnd_, wide.c_str())) NoteText(wide);
}

void MemoPeer::Clear() {
    // Waiting lines belong to the text being cleared, so they are dropped, not written.
    pending_.clear();
    SetWindowTextW(hwnd_, L"");
    NoteText(std::wstring());
}

void MemoPeer::AppendLine(const AnsiString& line) {
    // The same joining as TMemo::AddLine: a line break before the line
    // unless the text is empty or already ends with one.
    std::wstring piece;
    // After "a", the line "b" becomes "\r\nb"; after "a\r\n" it stays "b".
    if (!empty_ && !(last_[0] == L'\r' && last_[1] == L'\n')) piece = L"\r\n";
    piece += Wide(line);
    // An empty line adds nothing when the text is empty or already ends with a line break.
    if (piece.empty()) return;
    pending_ += piece;
    empty_ = false;
    if (piece.size() >= 2) {
        last_[0] = piece[piece.size() - 2];
    } else {
        // A piece of one character pushes the former last character down: after "\r\n", adding "x"
        // leaves '\n' and 'x'.
        last_[0] = last_[1];
    }
    last_[1] = piece.back();
}

void MemoPeer::Flush() {
    if (pending_.empty()) return;
    // The peer can outlive its window; the waiting lines then have nowhere to go.
    if (!IsWindow(hwnd_)) {
        pending_.clear();
        return;
    }
    const int length = GetWindowTextLengthW(hwnd_);
    // An empty selection at the very end turns EM_REPLACESEL into an append. Its FALSE keeps the
    // insertion out of the undo buffer.
    SendMessageW(hwnd_, EM_SETSEL, length, length);
    SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(pending_.c_str()));
    SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
    pending_.clear();
    // Gives back the memory that a long run of lines may have taken.
    pending_.shrink_to_fit();
}

void MenuItemPeer::SetText(const AnsiString& text) {
    if (text == caption_) return;
    caption_ = text;
    HMENU menu = GetMenu(window_);
    // The shortcut the menu shows after a tab stays: the form names the
    // command, the menu resource its key.
    wchar_t shown[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(id_), shown, 256, MF_BYCOMMAND);
    const wchar_t* tab = std::wcschr(shown, L'\t');
    std::wstring wide = Wide(text) + (tab ? std::wstring(tab) : std::wstring());
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = wide.data();
    SetMenuItemInfoW(menu, static_cast<UINT>(id_), FALSE, &info);
    DrawMenuBar(window_);
}

void MenuItemPeer::SetEnabled(bool enabled) {
    EnableMenuItem(GetMenu(window_), static_cast<UINT>(id_), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// Takes ownership and files the peer under its control for PeerOf. The pointer returned stays good
// as long as the binder, because growing peers_ moves only the owning pointers. It keeps the
// concrete type, which the lists of page controls and links need.
template <class Peer>
Peer* ControlBinder::Keep(const TControl& control, std::unique_ptr<Peer> peer) {
    Peer* kept = peer.get();
    peerOf_[&control] = kept;
    peers_.push_back(std::move(peer));
    return kept;
}

ControlPeer* ControlBinder::MakeTextPeer(TControl& control) {
    HWND hwnd = GetDlgItem(parent_, control.Id);
    return hwnd ? Keep(control, std::make_unique<WindowPeer>(hwnd)) : nullptr;
}

ControlPeer* ControlBinder::MakeCheckBoxPeer(TCheckBox& box) {
    HWND hwnd = GetDlgItem(parent_, box.Id);
    return hwnd ? Keep(box, std::make_unique<CheckBoxPeer>(hwnd)) : nullptr;
}

ControlPeer* ControlBinder::MakeRadioGroupPeer(TRadioGroup& group) {
    HWND box = GetDlgItem(parent_, group.Id);
    std::vector<HWND> items;
    for (std::size_t i = 0; i < group.Items.size(); ++i) {
        // Item ids run on from FirstItemId: with 200 and three items they are 200, 201 and 202. If
        // one is missing there is no peer at all, rather than a group whose indexes do not match.
        HWND item = GetDlgItem(parent_, group.FirstItemId + static_cast<int>(i));
        if (!item) return nullptr;
        items.push_back(item);
    }
    if (!box) return nullptr;
    return Keep(group, std::make_unique<RadioGroupPeer>(box, std::move(items)));
}

ControlPeer* ControlBinder::MakeUpDownPeer(TUpDown& upDown) {
    HWND hwnd = GetDlgItem(parent_, upDown.Id);
    return hwnd ? Keep(upDown, std::make_unique<UpDownPeer>(hwnd, upDown.Min, upDown.Max)) : nullptr;
}

ControlPeer* ControlBinder::MakeMemoPeer(TMemo& memo) {
    HWND hwnd = GetDlgItem(parent_, memo.Id);
    if (!hwnd) return nullptr;
    if (LogView::Of(hwnd)) return Keep(memo, std::make_unique<LogViewPeer>(hwnd));
    return Keep(memo, std::make_unique<MemoPeer>(hwnd));
}

ControlPeer* ControlBinder::MakeLogViewPeer(TMemo& memo) {
    HWND hwnd = GetDlgItem(parent_, memo.Id);
    return hwnd ? Keep(memo, std::make_unique<LogViewPeer>(hwnd)) : nullptr;
}

AnsiString LogViewPeer::GetText() {
    const LogView* view = LogView::Of(hwnd_);
    return view ? AnsiString(view->Lines().Text()) : AnsiString();
}

void LogViewPeer::SetText(const AnsiString& text) {
    if (LogView* view = LogView::Of(hwnd_)) view->SetText(text);
}

// Without a view this gives false and the text is not moved from, so the caller still has it.
bool LogViewPeer::SetTextMoved(AnsiString&& text) {
    LogView* view = LogView::Of(hwnd_);
    return view && view->SetText(std::move(text));
}

bool LogViewPeer::SetTextBlocks(std::shared_ptr<const TextBlocks> blocks) {
    LogView* view = LogView::Of(hwnd_);
    return view && view->SetBlocks(std::move(blocks));
}

void LogViewPeer::AppendLine(const AnsiString& line) {
    if (LogView* view = LogView::Of(hwnd_)) view->AddLine(line);
}

void LogViewPeer::SetFollowsNewLines(bool follows) {
    if (LogView* view = LogView::Of(hwnd_)) view->SetFollowsNewLines(follows);
}

void LogViewPeer::SetCommandTexts(const AnsiString& copy, const AnsiString& selectAll) {
    if (LogView* view = LogView::Of(hwnd_)) view->SetCommandTexts(Wide(copy), Wide(selectAll));
}

void LogViewPeer::Clear() {
    if (LogView* view = LogView::Of(hwnd_)) view->Clear();
}

ControlPeer* ControlBinder::MakePageControlPeer(TPageControl& pages) {
    HWND hwnd = GetDlgItem(parent_, pages.Id);
    if (!hwnd) return nullptr;
    // The peer gets the binder itself and looks up page controls only when switching, so they may
    // be bound after the page control.
    PageControlPeer* peer = Keep(pages, std::make_unique<PageControlPeer>(hwnd, pages, *this));
    pageControls_.push_back(peer);
    return peer;
}

ControlPeer* ControlBinder::MakeLinkPeer(THTLabel& label) {
    HWND hwnd = GetDlgItem(parent_, label.Id);
    if (!hwnd) return nullptr;
    LinkPeer* peer = Keep(label, std::make_unique<LinkPeer>(hwnd));
    // Being listed here gives the label its default colour in ApplyFont and makes IsLink recognise
    // it.
    links_.push_back(peer);
    return peer;
}

ControlPeer* ControlBinder::MakeMenuItemPeer(TMenuItem& item) {
    HMENU menu = GetMenu(parent_);
    // GetMenuState gives -1 when the menu, submenus included, has no such item.
    if (!menu || GetMenuState(menu, static_cast<UINT>(item.Id), MF_BYCOMMAND) == static_cast<UINT>(-1))
        return nullptr;
    menuPeers_.push_back(std::make_unique<MenuItemPeer>(parent_, item.Id, item.Text()));
    return menuPeers_.back().get();
}

Win32Peer* ControlBinder::PeerOf(const TControl* control) const {
    const auto found = peerOf_.find(control);
    return found == peerOf_.end() ? nullptr : found->second;
}

void ControlBinder::ApplyFont(TControl& control, Win32Peer& peer, HWND hwnd) {
    long colour = control.Font.Color;
    const bool link = std::find(links_.begin(), links_.end(), &peer) != links_.end();
    if (colour < 0 && link) colour = RGB(0, 0, 128);  // navy
    if (colour >= 0) colours_.push_back({&peer, static_cast<COLORREF>(colour)});
    if (control.Font.Height == 0 && !control.Font.Bold) return;
    SizeFont(control, hwnd, WindowDpi(hwnd), false);
}

void ControlBinder::SizeFont(const TControl& control, HWND hwnd, UINT dpi, bool redraw) {
    // Same face and character set as the window's font, with the form's
    // height and weight.
    LOGFONTW look = {};
    HFONT base = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    if (!base || !GetObjectW(base, sizeof look, &look)) return;
    if (control.Font.Height != 0) {
        look.lfHeight = -ScaledToDpi(control.Font.Height, dpi);
        look.lfWidth = 0;
    }
    if (control.Font.Bold) look.lfWeight = FW_BOLD;
    UniqueFont font(CreateFontIndirectW(&look));
    if (!font) return;
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), redraw ? TRUE : FALSE);
    fonts_[&control] = std::move(font);  // the one it replaces is no longer the window's
}

void ControlBinder::DpiChanged(UINT dpi) {
    for (TControl* control : bound_)
        if (control->Font.Height != 0)
            if (HWND hwnd = GetDlgItem(parent_, control->Id)) SizeFont(*control, hwnd, dpi, true);
}

void ControlBinder::BindAll(const std::vector<TControl*>& controls) {
    // What the form holds, read before binding (a bound control would ask
    // the window instead).
    struct State {
        TControl* Control;
        AnsiString Text;
        bool Enabled, Visible;
    };
    std::vector<State> states;
    for (TControl* control : controls) {
        State state{control, control->Text(), control->Enabled(), control->Visible()};
        if (!control->BindTo(*this)) continue;
        bound_.push_back(control);
        states.push_back(std::move(state));
    }
    for (const State& state : states) {
        Win32Peer* peer = PeerOf(state.Control);
        // The font goes first, because ShowInitialText of a link measures the text with it.
        ApplyFont(*state.Control, *peer, GetDlgItem(parent_, state.Control->Id));
        peer->ShowInitialText(state.Text);
        peer->SetEnabled(state.Enabled);
        peer->SetVisible(state.Visible);
    }
    // Until now each peer counts its page as shown, so controls on unselected pages are hidden
    // only here. This has to follow SetVisible, which would otherwise decide without the page.
    for (PageControlPeer* pages : pageControls_) pages->ShowSelectedPage();
}

void ControlBinder::BindMenuItems(const std::vector<TMenuItem*>& items) {
    for (TMenuItem* item : items)
        if (item->BindTo(*this)) bound_.push_back(item);
}

// Only detaches the controls; the peers and fonts stay with the binder. The list is emptied, so a
// second call does nothing.
void ControlBinder::UnbindAll() {
    for (TControl* control : bound_) control->Unbind();
    bound_.clear();
}

// The first rule whose peer owns the window wins. The brush belongs to the system and must not be
// deleted by the caller.
HBRUSH ControlBinder::ColourFor(HWND child, HDC dc) const {
    for (const ColourRule& rule : colours_) {
        if (!rule.Peer->Owns(child)) continue;
        SetTextColor(dc, rule.Colour);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return GetSysColorBrush(COLOR_BTNFACE);
    }
    return nullptr;
}

bool ControlBinder::IsLink(HWND child) const {
    for (const Win32Peer* peer : links_)
        if (peer->Owns(child)) return true;
    return false;
}

PageControlPeer* ControlBinder::PageControlOf(HWND tab) const {
    for (PageControlPeer* peer : pageControls_)
        if (peer->Handle() == tab) return peer;
    return nullptr;
}
