#pragma once
// Our small user-interface layer: forms, controls and common dialogs whose
// state lives in these objects. A backend (headless for tests, win32 in
// kovira.exe) binds them to real windows through a peer per object; the
// form logic only ever touches these classes.
//
// State rules: a setter stores the value and pushes it to the peer; a getter
// asks the peer when there is one (the user may have changed the window),
// else returns the stored value. Check boxes and radio groups fire OnClick
// when their value really changes, whether the user or the program set it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/AnsiText.h"
#include "platform/text/TextBlocks.h"

class TForm;
class TControl;
class TCheckBox;
class TRadioGroup;
class TUpDown;
class TMemo;
class TPageControl;
class THTLabel;
class TMenuItem;

// The backend's binding of one control to a real window.
class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    virtual AnsiString GetText() = 0;
    // The text's length in the window's own units, without a copy of it.
    virtual std::size_t GetTextLength() { return GetText().size(); }
    virtual void SetText(const AnsiString& text) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool GetChecked() { return false; }
    virtual void SetChecked(bool) {}
    virtual int GetItemIndex() { return -1; }
    virtual void SetItemIndex(int) {}
    virtual int GetPosition() { return 0; }
    virtual void SetPosition(int) {}
    virtual void AppendLine(const AnsiString&) {}
    // Whether appended lines scroll the view to them (TMemo::FollowsNewLines).
    virtual void SetFollowsNewLines(bool) {}
    // The commands of a log's own menu (TMemo::CopyCommandText and
    // SelectAllCommandText).
    virtual void SetCommandTexts(const AnsiString&, const AnsiString&) {}
    // A whole text handed over: a peer that can keep it without a copy does.
    // False when the window refused the text.
    virtual bool SetTextMoved(AnsiString&& text) {
        SetText(text);
        return true;
    }
    // A whole text in blocks: a peer that can show them where they lie
    // shares them; any other takes them joined.
    virtual bool SetTextBlocks(std::shared_ptr<const TextBlocks> blocks) {
        return SetTextMoved(blocks ? blocks->Joined() : AnsiString());
    }
    virtual void Clear() { SetText(AnsiString()); }
    // The text as a path the user typed, in code page 932 without a best
    // fit (a name it cannot hold by its short name). False when it cannot
    // be so: an error box has named the text as it is.
    virtual bool TakePathText(AnsiString& out) {
        out = GetText();
        return true;
    }
};

// Makes the peers of a backend, one kind per control class: each control
// class asks for its own kind (TControl::CreatePeer), so a new control kind
// is a new class and a new kind here. The factory owns what it makes; null
// means the window has nothing for that control, which then stays unbound.
class PeerFactory {
public:
    virtual ~PeerFactory() = default;
    // A window with a text and nothing more: label, button, edit, static.
    virtual ControlPeer* MakeTextPeer(TControl& control) = 0;
    virtual ControlPeer* MakeCheckBoxPeer(TCheckBox& box) = 0;
    virtual ControlPeer* MakeRadioGroupPeer(TRadioGroup& group) = 0;
    virtual ControlPeer* MakeUpDownPeer(TUpDown& upDown) = 0;
    virtual ControlPeer* MakeMemoPeer(TMemo& memo) = 0;
    virtual ControlPeer* MakePageControlPeer(TPageControl& pages) = 0;
    virtual ControlPeer* MakeLinkPeer(THTLabel& label) = 0;
    virtual ControlPeer* MakeMenuItemPeer(TMenuItem& item) = 0;
};

// How a control's text looks where it differs from its window's font.
struct TFontLook {
    int Height = 0;     // pixels at 96 dpi, scaled to the window's DPI; 0: the window's
    bool Bold = false;
    long Color = -1;    // 0x00BBGGRR; -1: the system's
};

class TControl {
public:
    explicit TControl(int id = 0) : Id(id) {}
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    virtual ~TControl() = default;

    AnsiString Text() const;
    // Text() as a path the user typed (ControlPeer::TakePathText): false,
    // after a box naming it, when code page 932 cannot hold it.
    bool TakePathText(AnsiString& out) const;
    // The length of Text() in the control's own units (bytes here, UTF-16
    // units in a window), read without copying a text that may be large.
    std::size_t TextLength() const;
    void SetText(const AnsiString& text);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // Resource id of the control in its window (dialog item or menu id).
    const int Id;

    TFontLook Font;  // applied by the backend when it binds the control

    // --- used by a backend ---
    // Makes this control's peer through `factory` and binds it, with the
    // value the control holds (check mark, selected item, position) pushed
    // into it. Text, enabled and visible states are the backend's to push.
    // False when the window has nothing for this control.
    bool BindTo(PeerFactory& factory);
    void Bind(ControlPeer* peer) { peer_ = peer; }
    ControlPeer* Peer() const { return peer_; }
    // The window goes away: keep what it shows, then forget it.
    void Unbind() {
        if (peer_) KeepPeerState();
        peer_ = nullptr;
    }
    // The window reports a click with command `id`: true when it was this
    // control's (then it has done what a click does).
    virtual bool Command(int id) { return id == Id; }

protected:
    virtual ControlPeer* CreatePeer(PeerFactory& factory) { return factory.MakeTextPeer(*this); }
    virtual void PushValue(ControlPeer&) const {}
    virtual void KeepPeerState() { text_ = peer_->GetText(); }

    AnsiString text_;
    bool enabled_ = true;
    bool visible_ = true;
    ControlPeer* peer_ = nullptr;
};

// A button, label, static text or one-line edit.
class TButton : public TControl {
public:
    using TControl::TControl;
    std::function<void()> OnClick;
    int ModalResult = 0;  // set on the owner form after OnClick, when not 0
    TForm* Owner = nullptr;
    // What a click does: OnClick, then the modal result (skipped when
    // OnClick throws or calls KeepOpen, so a failed OK leaves the dialog open).
    void Click();
    // Called from OnClick: this click does not end the dialog.
    void KeepOpen() { keepOpen_ = true; }
    bool Command(int id) override;

private:
    bool keepOpen_ = false;
};

using TLabel = TControl;
using TEdit = TControl;

class TCheckBox : public TControl {
public:
    using TControl::TControl;
    bool Checked() const;
    void SetChecked(bool checked);
    std::function<void()> OnClick;
    // The user toggled the box in the window: fire the handler.
    void UserClicked();
    bool Command(int id) override;

protected:
    ControlPeer* CreatePeer(PeerFactory& factory) override { return factory.MakeCheckBoxPeer(*this); }
    void PushValue(ControlPeer& peer) const override { peer.SetChecked(checked_); }
    void KeepPeerState() override {
        TControl::KeepPeerState();
        checked_ = peer_->GetChecked();
    }

private:
    bool checked_ = false;
};

// A group of radio items; ItemIndex -1 means no item is selected.
class TRadioGroup : public TControl {
public:
    TRadioGroup(int id, int firstItemId, std::vector<AnsiString> items)
        : TControl(id), FirstItemId(firstItemId), Items(std::move(items)) {}
    int ItemIndex() const;
    void SetItemIndex(int index);
    std::function<void()> OnClick;
    void UserSelected(int index);
    // An item's click selects it; the group's own id does nothing.
    bool Command(int id) override;

    const int FirstItemId;  // items have consecutive ids from here
    const std::vector<AnsiString> Items;

protected:
    ControlPeer* CreatePeer(PeerFactory& factory) override { return factory.MakeRadioGroupPeer(*this); }
    void PushValue(ControlPeer& peer) const override { peer.SetItemIndex(itemIndex_); }
    void KeepPeerState() override {
        TControl::KeepPeerState();
        itemIndex_ = peer_->GetItemIndex();
    }

private:
    int itemIndex_ = -1;
};

// Arrow pair attached to an edit.
class TUpDown : public TControl {
public:
    TUpDown(int id, int min, int max) : TControl(id), Min(min), Max(max) {}
    int Position() const;
    void SetPosition(int position);
    const int Min, Max;

protected:
    ControlPeer* CreatePeer(PeerFactory& factory) override { return factory.MakeUpDownPeer(*this); }
    void PushValue(ControlPeer& peer) const override { peer.SetPosition(position_); }
    void KeepPeerState() override {
        TControl::KeepPeerState();
        position_ = peer_->GetPosition();
    }

private:
    int position_ = 0;
};

// Multi-line text. Lines are separated by CR LF; AddLine appends one.
class TMemo : public TControl {
public:
    using TControl::TControl;
    void Clear();
    void AddLine(const AnsiString& line);
    // Lines of the current text (a final CR LF ends the last line).
    std::vector<AnsiString> Lines() const;
    // Headless only: the most text the control takes (the win32 edit
    // control decides for itself); a larger text is refused unchanged.
    std::size_t MaxLength = static_cast<std::size_t>(-1);
    // The whole text in one assignment. Taken by value, so that a caller
    // handing over a large text (std::move) leaves no second copy of it.
    // False when the control refused the text (too large), which then keeps
    // what it showed before.
    bool SetMemoText(AnsiString text);
    // The same text given in blocks (a made list): a window that can share
    // them shows them without a copy.
    bool SetMemoBlocks(std::shared_ptr<const TextBlocks> blocks);
    // A log follows the lines added to it while its last line is in view;
    // a text read in (a preview) stays at its top. Set before binding.
    bool FollowsNewLines = true;
    // The commands of the log's own menu (right click, Shift+F10), as the
    // form's resources name them. Set before binding.
    AnsiString CopyCommandText, SelectAllCommandText;

protected:
    ControlPeer* CreatePeer(PeerFactory& factory) override { return factory.MakeMemoPeer(*this); }
    void PushValue(ControlPeer& peer) const override {
        peer.SetFollowsNewLines(FollowsNewLines);
        peer.SetCommandTexts(CopyCommandText, SelectAllCommandText);
    }
};

// A page control: tabs, each showing its own controls.
class TPageControl : public TControl {
public:
    struct Page {
        AnsiString Caption;
        std::vector<TControl*> Controls;
    };
    using TControl::TControl;
    std::vector<Page> Pages;
    int ActivePage() const;
    void SetActivePage(int index);

protected:
    ControlPeer* CreatePeer(PeerFactory& factory) override { return factory.MakePageControlPeer(*this); }
    void PushValue(ControlPeer& peer) const override { peer.SetItemIndex(active_); }
    void KeepPeerState() override {
        TControl::KeepPeerState();
        active_ = peer_->GetItemIndex();
    }

private:
    int active_ = 0;
};

// A label that opens its own text when clicked: a text starting with
// "http://" as a web page, anything else as an e-mail address ("mailto:").
// Navy, hand cursor, no underline, sized to its text (win32 backend).
class THTLabel : public TControl {
public:
    using TControl::TControl;
    void Click();

protected:
    ControlPeer* CreatePeer(PeerFactory& factory) override { return factory.MakeLinkPeer(*this); }
};

class TMenuItem : public TControl {
public:
    TMenuItem(int id, const AnsiString& caption, std::function<void()> onClick = {})
        : TControl(id), OnClick(std::move(onClick)) { text_ = caption; }
    std::function<void()> OnClick;
    // A disabled item does nothing.
    bool Command(int id) override;

protected:
    ControlPeer* CreatePeer(PeerFactory& factory) override { return factory.MakeMenuItemPeer(*this); }
};

enum class TWindowState { Normal, Minimized, Maximized };

// File-open and file-save dialogs. Filter: "caption|pattern|caption|pattern".
struct TOpenDialog {
    AnsiString Filter;
    int FilterIndex = 1;  // one-based
    AnsiString FileName;
    AnsiString InitialDir;
    AnsiString DefaultExt;
    AnsiString Title;
    bool OverwritePrompt = false;
    bool HideReadOnly = false;
    bool EnableSizing = false;
    // Shows the dialog over `owner`; on OK, FileName (full path) and
    // FilterIndex hold the user's choice. False on cancel, and when the
    // chosen path cannot be given in code page 932 (the backend has said so).
    bool Execute(TForm* owner);
};

struct TSaveDialog : TOpenDialog {
    bool Execute(TForm* owner);
};
