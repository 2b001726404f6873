/*
 * Keeps the form and application state that callers read, and passes the window work on to one
 * installed backend. Form setters record the new value first and touch the window only if a peer
 * is bound, so they also work before the window exists. Application calls go through Ui(), which
 * throws until SetUi has installed a backend.
 */
#include "Forms.h"

#include <stdexcept>

#include "platform/text/Cp932.h"

namespace {
UiBackend* backend = nullptr;
TApplication theApplication;
}  // namespace

TApplication* Application = &theApplication;

UiBackend& Ui() {
    if (!backend) throw std::logic_error("no user-interface backend installed");
    return *backend;
}

void SetUi(UiBackend* b) { backend = b; }

TForm::~TForm() {
    // Tests the pointer directly because Ui() throws without a backend, and an exception leaving a
    // destructor ends the program.
    if (peer_ && backend) backend->DestroyFormWindow(*this);
}

int TForm::ShowModal() {
    ModalResult = mrNone;
    modal_ = true;
    const int result = Ui().ShowModal(*this);
    modal_ = false;
    // The backend's result replaces whatever ModalResult was given while the dialog ran.
    ModalResult = result;
    return result;
}

void TForm::Close() {
    if (!CloseQuery()) return;
    // A modal form leaves here, so closing a dialog never reaches the Terminate call below.
    if (modal_) {
        ModalResult = mrCancel;
        if (peer_) peer_->Close();
        return;
    }
    visible_ = false;
    if (peer_) peer_->Close();
    if (Application->MainForm == this) Application->Terminate();
}

void TForm::SetVisible(bool visible) {
    visible_ = visible;
    if (visible && peer_) peer_->Show();
}

void TForm::SetCaption(const AnsiString& caption) {
    Caption = caption;
    if (peer_) peer_->SetCaption(caption);
}

void TForm::SetWindowState(TWindowState state) {
    windowState_ = state;
    if (peer_) peer_->SetWindowState(state);
}

void TForm::DragAcceptFiles() {
    acceptFiles_ = true;
    if (peer_) peer_->AcceptFiles(true);
}

void TForm::HandleCommand(int id) {
    for (TMenuItem* item : MenuItems)
        if (item->Command(id)) return;
    for (TControl* control : Controls)
        if (control->Command(id)) return;
}

void TApplication::CreateForm(TForm& form) {
    // Only the first form created becomes the main form, and it is already set when its FormCreate
    // runs.
    if (!MainForm) MainForm = &form;
    Ui().CreateFormWindow(form);
    try {
        form.FormCreate();
    } catch (const Exception& e) {
        ShowException(e);
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

void TApplication::Run() {
    // A Terminate call during FormCreate ends up here, before the main window is shown.
    if (Terminated) return;
    if (MainForm) {
        if (MainForm->WindowState() == TWindowState::Minimized) Minimize();
        else MainForm->SetVisible(true);
    }
    Ui().RunMessageLoop();
}

void TApplication::Terminate() {
    Terminated = true;
    Ui().PostQuit();
}

int TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) {
    return Ui().ShowMessageBox(text, caption, flags);
}

const AnsiString& UnusablePathMessage() {
    return Sjis("このパスは Shift_JIS で表せない文字を含むため使用できません。");
}

AnsiString ErrorBoxText(const AnsiString& message) {
    if (message.empty()) return message;
    // The first byte of the last character decides, as the platform's
    // pointer comparison does: a double-byte last character always sorts after.
    const std::size_t last = ByteType(message, message.size() - 1) == ByteKind::Trail ? message.size() - 2
                                                                                      : message.size() - 1;
    // "Done" becomes "Done." since 'e' (0x65) is above '.' (0x2E); "Done!" stays, as '!' is 0x21.
    if (static_cast<unsigned char>(message[last]) > static_cast<unsigned char>('.')) return message + ".";
    return message;
}

void TApplication::ShowException(const Exception& e) {
    MessageBox(ErrorBoxText(e.Message), Title, mb::Ok | mb::IconError);
}

void TApplication::ShowException(const std::exception& e) {
    MessageBox(ErrorBoxText(e.what()), Title, mb::Ok | mb::IconError);
}

bool TApplication::TakeParams(const ArgumentPaths& paths) {
    params_.clear();
    if (Ui().TakeCommandLine(paths, params_)) return true;
    // Drops anything the backend left behind, so ParamCount gives 0 after a failure.
    params_.clear();
    return false;
}

// Entry 0 is the program path: three entries give 2, and an empty list gives 0 rather than -1.
int TApplication::ParamCount() const { return params_.empty() ? 0 : static_cast<int>(params_.size()) - 1; }

AnsiString TApplication::ParamStr(int index) const {
    if (index < 0 || index >= static_cast<int>(params_.size())) return AnsiString();
    return params_[static_cast<std::size_t>(index)];
}
