#pragma once
// Bindings of our controls to real child windows (dialog items, the main
// window's log, menu items).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/win32/Unique.h"
#include "platform/ui/Controls.h"

// A control made of one or more child windows. Its own visibility and the
// visibility of the tab page it sits on are kept apart, so a control hidden
// by the program stays hidden when its page comes back.
class Win32Peer : public ControlPeer {
public:
    void SetVisible(bool visible) override;
    void SetPageShown(bool shown);
    // Where WM_CTLCOLOR* and WM_SETCURSOR look: does this peer own `hwnd`?
    virtual bool Owns(HWND hwnd) const = 0;
    // The form's text when the window is bound. A text the template already
    // shows is not set again.
    virtual void ShowInitialText(const AnsiString& text) {
        if (GetText() != text) SetText(text);
    }

protected:
    virtual void ShowWindows(bool show) = 0;

private:
    bool wanted_ = true;
    bool pageShown_ = true;
};

// One child window with a text: label, button, edit, static, group box.
class WindowPeer : public Win32Peer {
public:
    explicit WindowPeer(HWND hwnd) : hwnd_(hwnd) {}
    AnsiString GetText() override;
    std::size_t GetTextLength() override;
    void SetText(const AnsiString& text) override;
    void SetEnabled(bool enabled) override;
    // By TakeUserPath, the box over the window's dialog.
    bool TakePathText(AnsiString& out) override;
    bool Owns(HWND hwnd) const override { return hwnd == hwnd_; }
    HWND Handle() const { return hwnd_; }

protected:
    void ShowWindows(bool show) override;
    HWND hwnd_;
};

class CheckBoxPeer : public WindowPeer {
public:
    using WindowPeer::WindowPeer;
    bool GetChecked() override;
    void SetChecked(bool checked) override;
};

// A group box (the group's id) framing radio buttons with consecutive ids.
class RadioGroupPeer : public Win32Peer {
public:
    RadioGroupPeer(HWND group, std::vector<HWND> items) : group_(group), items_(std::move(items)) {}
    AnsiString GetText() override;
    void SetText(const AnsiString& text) override;
    void SetEnabled(bool enabled) override;
    int GetItemIndex() override;
    void SetItemIndex(int index) override;
    bool Owns(HWND hwnd) const override;

protected:
    void ShowWindows(bool show) override;

private:
    HWND group_;
    std::vector<HWND> items_;
};

// An up-down shows no text of its own.
class UpDownPeer : public WindowPeer {
public:
    UpDownPeer(HWND hwnd, int min, int max);
    int GetPosition() override;
    void SetPosition(int position) override;
    void ShowInitialText(const AnsiString&) override {}
};

class ControlBinder;

// A tab control; each page shows its own controls while it is selected.
// Its texts are its tabs.
class PageControlPeer : public WindowPeer {
public:
    // The pages' controls are found among those `binder` binds.
    PageControlPeer(HWND hwnd, TPageControl& pages, const ControlBinder& binder);
    int GetItemIndex() override;
    void SetItemIndex(int index) override;
    void ShowInitialText(const AnsiString&) override {}
    // TCN_SELCHANGE: the user picked another tab.
    void ShowSelectedPage();

private:
    TPageControl& pages_;
    const ControlBinder& binder_;
};

// A hyperlink label: a static that sizes itself to its text.
class LinkPeer : public WindowPeer {
public:
    using WindowPeer::WindowPeer;
    void SetText(const AnsiString& text) override;
    void ShowInitialText(const AnsiString& text) override;
    void FitToText();
};

// The main window's log. Appended lines wait in the peer and go into the
// edit control in one piece: Wine's edit control takes each EM_REPLACESEL
// in time proportional to its whole text, so line by line a long run would
// slow down quadratically. Nothing can paint in between anyway, because the
// run does not dispatch messages; the backend flushes before any box or
// dialog, before every read of the text and whenever the message loop runs.
class MemoPeer : public WindowPeer {
public:
    explicit MemoPeer(HWND hwnd);
    ~MemoPeer() override;
    AnsiString GetText() override;
    std::size_t GetTextLength() override;
    void SetText(const AnsiString& text) override;
    // The edit starts empty; only a text the form holds goes in.
    void ShowInitialText(const AnsiString& text) override {
        if (!text.empty()) SetText(text);
    }
    void AppendLine(const AnsiString& line) override;
    void Clear() override;
    void Flush();
    // Flushes every memo of the program.
    static void FlushAll();

private:
    void NoteText(const std::wstring& text);
    std::wstring pending_;
    bool empty_ = true;
    wchar_t last_[2] = {0, 0};  // the text's last two characters
};

// The main window's result log: our own log view (Win32LogView). The view
// goes away with its window, so it is looked up at every call.
class LogViewPeer : public WindowPeer {
public:
    using WindowPeer::WindowPeer;
    AnsiString GetText() override;
    void SetText(const AnsiString& text) override;
    bool SetTextMoved(AnsiString&& text) override;
    bool SetTextBlocks(std::shared_ptr<const TextBlocks> blocks) override;
    void ShowInitialText(const AnsiString& text) override {
        if (!text.empty()) SetText(text);
    }
    void AppendLine(const AnsiString& line) override;
    void SetFollowsNewLines(bool follows) override;
    void SetCommandTexts(const AnsiString& copy, const AnsiString& selectAll) override;
    void Clear() override;
};

class MenuItemPeer : public ControlPeer {
public:
    MenuItemPeer(HWND window, int id, const AnsiString& caption) : window_(window), id_(id), caption_(caption) {}
    AnsiString GetText() override { return caption_; }
    void SetText(const AnsiString& text) override;
    void SetEnabled(bool enabled) override;
    void SetVisible(bool) override {}

private:
    HWND window_;
    int id_;
    AnsiString caption_;
};

// Control-colour answers for the labels whose colour the form chose.
struct ColourRule {
    Win32Peer* Peer;
    COLORREF Colour;
};

// Binds controls to the items of `parent` by id (a dialog's items, the
// main window's log and menu) and pushes the controls' state into the
// windows. It is the win32 factory of peers: each control asks it for its
// own kind. Fonts the forms ask for are made and kept here.
class ControlBinder : public PeerFactory {
public:
    explicit ControlBinder(HWND parent) : parent_(parent) {}
    // Up-downs are set first, so the texts the form gave their buddy edits
    // win; then texts, fonts, enabled and visible states; then the pages.
    void BindAll(const std::vector<TControl*>& controls);
    // Menu items that the window's menu holds; the others stay unbound.
    void BindMenuItems(const std::vector<TMenuItem*>& items);
    // Unbinds every control and menu item bound here.
    void UnbindAll();
    // WM_CTLCOLORSTATIC / WM_CTLCOLORBTN: a brush, or null for the default.
    HBRUSH ColourFor(HWND child, HDC dc) const;
    bool IsLink(HWND child) const;
    PageControlPeer* PageControlOf(HWND tab) const;
    // WM_DPICHANGED: the fonts of the form's own heights made anew at the
    // window's new DPI (the system scales only the template's font).
    void DpiChanged(UINT dpi);
    // The peer bound here to `control`, or null.
    Win32Peer* PeerOf(const TControl* control) const;

    ControlPeer* MakeTextPeer(TControl& control) override;
    ControlPeer* MakeCheckBoxPeer(TCheckBox& box) override;
    ControlPeer* MakeRadioGroupPeer(TRadioGroup& group) override;
    ControlPeer* MakeUpDownPeer(TUpDown& upDown) override;
    ControlPeer* MakeMemoPeer(TMemo& memo) override;
    // The memo shown by the log view with the memo's id under the parent.
    ControlPeer* MakeLogViewPeer(TMemo& memo);
    ControlPeer* MakePageControlPeer(TPageControl& pages) override;
    ControlPeer* MakeLinkPeer(THTLabel& label) override;
    ControlPeer* MakeMenuItemPeer(TMenuItem& item) override;

protected:
    HWND Parent() const { return parent_; }

private:
    template <class Peer>
    Peer* Keep(const TControl& control, std::unique_ptr<Peer> peer);
    void ApplyFont(TControl& control, Win32Peer& peer, HWND hwnd);
    // Gives `hwnd` its font of the form's height and weight at `dpi`.
    void SizeFont(const TControl& control, HWND hwnd, UINT dpi, bool redraw);

    HWND parent_;
    std::vector<TControl*> bound_;
    std::vector<std::unique_ptr<Win32Peer>> peers_;
    std::map<const TControl*, Win32Peer*> peerOf_;
    std::vector<std::unique_ptr<MenuItemPeer>> menuPeers_;
    std::map<const TControl*, UniqueFont> fonts_;
    std::vector<ColourRule> colours_;
    std::vector<Win32Peer*> links_;
    std::vector<PageControlPeer*> pageControls_;
};
