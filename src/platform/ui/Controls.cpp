/*
 * Carries out the setters, getters and click actions of the controls, against the bound peer or,
 * without one, against the object's own fields. BindTo creates the peer and hands it the stored
 * value; from then on reads go to the peer. Command compares a window's id with the control's own
 * and runs the click action on a match, telling the caller whether the id was claimed.
 */
#include "Controls.h"

#include "Forms.h"

AnsiString TControl::Text() const { return peer_ ? peer_->GetText() : text_; }

bool TControl::TakePathText(AnsiString& out) const {
    if (peer_) return peer_->TakePathText(out);
    out = text_;
    return true;
}

std::size_t TControl::TextLength() const { return peer_ ? peer_->GetTextLength() : text_.size(); }

void TControl::SetText(const AnsiString& text) {
    text_ = text;
    if (peer_) peer_->SetText(text);
}

void TControl::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (peer_) peer_->SetEnabled(enabled);
}

void TControl::SetVisible(bool visible) {
    visible_ = visible;
    if (peer_) peer_->SetVisible(visible);
}

bool TControl::BindTo(PeerFactory& factory) {
    ControlPeer* peer = CreatePeer(factory);
    // A null peer leaves the control as it was, including any earlier binding.
    if (!peer) return false;
    // The value is pushed before peer_ is set, so a getter called meanwhile still answers from the
    // stored field and not from the new, unfilled peer.
    PushValue(*peer);
    peer_ = peer;
    return true;
}

bool TButton::Command(int id) {
    if (id != Id) return false;
    Click();
    return true;
}

void TButton::Click() {
    // Cleared for each click, so a KeepOpen from an earlier one does not carry over.
    keepOpen_ = false;
    if (OnClick) OnClick();
    // ModalResult is read after OnClick, so the handler can still change it.
    if (ModalResult != mrNone && Owner && !keepOpen_) Owner->ModalResult = ModalResult;
}

bool TCheckBox::Checked() const { return peer_ ? peer_->GetChecked() : checked_; }

void TCheckBox::SetChecked(bool checked) {
    // Read before anything is stored, or the old value would be lost and no change could be
    // detected.
    const bool before = Checked();
    checked_ = checked;
    if (peer_) peer_->SetChecked(checked);
    if (before != checked && OnClick) OnClick();
}

bool TCheckBox::Command(int id) {
    if (id != Id) return false;
    UserClicked();
    return true;
}

void TCheckBox::UserClicked() {
    // A bound window has toggled its box already, so its state is copied; unbound, the toggle
    // happens here.
    if (peer_) checked_ = peer_->GetChecked();
    else checked_ = !checked_;
    if (OnClick) OnClick();
}

int TRadioGroup::ItemIndex() const { return peer_ ? peer_->GetItemIndex() : itemIndex_; }

void TRadioGroup::SetItemIndex(int index) {
    // Any index out of range means no selection. The cast keeps the comparison signed.
    if (index < -1 || index >= static_cast<int>(Items.size())) index = -1;
    const int before = ItemIndex();
    itemIndex_ = index;
    if (peer_) peer_->SetItemIndex(index);
    if (before != index && OnClick) OnClick();
}

bool TRadioGroup::Command(int id) {
    // With FirstItemId 100 and three items, id 102 selects index 2, while 103 falls through.
    const int index = id - FirstItemId;
    if (index >= 0 && index < static_cast<int>(Items.size())) {
        UserSelected(index);
        return true;
    }
    return id == Id;
}

void TRadioGroup::UserSelected(int index) {
    // Compared with the stored index, because the window may already show the new item.
    // SetItemIndex stores before it pushes, so a report of that same index coming back stops here
    // and OnClick does not fire twice.
    if (index == itemIndex_) return;
    itemIndex_ = index;
    if (OnClick) OnClick();
}

int TUpDown::Position() const { return peer_ ? peer_->GetPosition() : position_; }

void TUpDown::SetPosition(int position) {
    if (position < Min) position = Min;
    if (position > Max) position = Max;
    position_ = position;
    if (peer_) peer_->SetPosition(position);
}

void TMemo::Clear() {
    text_.clear();
    if (peer_) peer_->Clear();
}

void TMemo::AddLine(const AnsiString& line) {
    // A bound window holds the text and joins the lines the same way; a copy
    // here would double a long log for nothing (Text() asks the window).
    if (peer_) {
        peer_->AppendLine(line);
        return;
    }
    // The break goes before the new line, not after it: "a" then "b" gives "a\r\nb". Text that
    // already ends in a break gets no second one.
    if (!text_.empty() && !(text_.size() >= 2 && text_.compare(text_.size() - 2, 2, "\r\n") == 0)) text_ += "\r\n";
    text_ += line;
}

bool TMemo::SetMemoText(AnsiString text) {
    if (peer_) {
        // Swapping with an empty string releases the buffer, where clear() could keep its
        // capacity.
        AnsiString().swap(text_);  // the window holds it, as for AddLine
        return peer_->SetTextMoved(std::move(text));
    }
    if (text.size() > MaxLength) return false;  // refused, as a full control would
    text_ = std::move(text);
    return true;
}

bool TMemo::SetMemoBlocks(std::shared_ptr<const TextBlocks> blocks) {
    if (peer_) {
        AnsiString().swap(text_);
        return peer_->SetTextBlocks(std::move(blocks));
    }
    if (blocks && blocks->Size() > MaxLength) return false;
    // Null blocks empty the memo.
    text_ = blocks ? blocks->Joined() : AnsiString();
    return true;
}

std::vector<AnsiString> TMemo::Lines() const {
    const AnsiString all = Text();
    std::vector<AnsiString> lines;
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = all.find("\r\n", start);
        if (end == AnsiString::npos) {
            lines.push_back(all.substr(start));
            break;
        }
        lines.push_back(all.substr(start, end - start));
        // "a\r\n\r\nb" gives "a", "" and "b". After a final break `start` equals the size, so no
        // empty last line is added.
        start = end + 2;
    }
    return lines;
}

int TPageControl::ActivePage() const { return peer_ ? peer_->GetItemIndex() : active_; }

void TPageControl::SetActivePage(int index) {
    active_ = index;
    if (peer_) peer_->SetItemIndex(index);
}

bool TMenuItem::Command(int id) {
    if (id != Id) return false;
    // A disabled item still claims its id, so the caller sees the command as handled.
    if (Enabled() && OnClick) OnClick();
    return true;
}

// The dialog object is passed itself, so the choice comes back in its fields; the flag tells save
// from open.
bool TOpenDialog::Execute(TForm* owner) { return Ui().ExecuteFileDialog(*this, false, owner); }

bool TSaveDialog::Execute(TForm* owner) { return Ui().ExecuteFileDialog(*this, true, owner); }

void THTLabel::Click() {
    const AnsiString target = Text();
    // A text shorter than seven characters compares as unequal and goes to the mail branch.
    if (target.compare(0, 7, "http://") == 0) Ui().ShellOpen(target);
    // The shell's handler for "mailto:" starts the user's mail program with
    // the address as data, never as part of a command line.
    else Ui().ShellOpen("mailto:" + target);
}
