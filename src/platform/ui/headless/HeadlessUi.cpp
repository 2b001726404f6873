/*
 * Plays the part of a user interface without waiting for anybody: a request is recorded first and
 * then answered from a queue or callback filled in beforehand. Each scripted answer is used once,
 * and an empty queue gives a fixed default. Construction puts the object in as the global backend
 * and destruction puts the former one back, so nested instances must go in reverse order of their
 * making.
 */
#include "HeadlessUi.h"

#include "KoviraVersion.h"
#include "platform/text/Cp932.h"

namespace {
// An exception from Ui() becomes null, so the object can also be made when Ui() has no backend to
// give.
UiBackend* CurrentBackendOrNull() {
    try {
        return &Ui();
    } catch (...) {
        return nullptr;
    }
}
}  // namespace

// previous_ is read in the initializer list, before SetUi changes what Ui() returns; read later,
// the destructor would put back the object being destroyed.
HeadlessUi::HeadlessUi() : ProductVersion(KOVIRA_VERSION_TEXT), previous_(CurrentBackendOrNull()) {
    SetUi(this);
    Application->Title.clear();
    Application->Terminated = false;
    Application->MainForm = nullptr;
}

HeadlessUi::~HeadlessUi() {
    Application->MainForm = nullptr;
    SetUi(previous_);
}

// With answers 6 and 7 queued, the first box returns 6, the second 7 and the third IdOk.
int HeadlessUi::ShowMessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) {
    MessageBoxes.push_back({text, caption, flags});
    if (OnMessageBox) return OnMessageBox(MessageBoxes.back());
    if (MessageBoxAnswers.empty()) return mb::IdOk;
    const int answer = MessageBoxAnswers.front();
    MessageBoxAnswers.pop_front();
    return answer;
}

bool HeadlessUi::TakeCommandLine(const ArgumentPaths& paths, std::vector<AnsiString>& arguments) {
    // Ranges are gathered before the refusal below, so they are on record even when the result is
    // false.
    ArgumentPathRanges.assign(Arguments.size(), {});
    for (std::size_t i = 1; i < Arguments.size(); ++i)
        ArgumentPathRanges[i] = paths(static_cast<int>(i), Cp932ToUtf16(Arguments[i]));
    arguments.clear();
    // Index 0 and indexes past the end count as no unusable argument.
    if (UnusableArgument >= 1 && static_cast<std::size_t>(UnusableArgument) < Arguments.size()) {
        ShowMessageBox(UnusablePathMessage() + "\n\n" + Arguments[static_cast<std::size_t>(UnusableArgument)],
                       Application->Title, mb::Ok | mb::IconError);
        return false;
    }
    arguments = Arguments;
    return true;
}

bool HeadlessUi::ExecuteFileDialog(TOpenDialog& dialog, bool save, TForm*) {
    FileDialogs.push_back({save, dialog.Filter, dialog.InitialDir, dialog.DefaultExt, dialog.FileName,
                           dialog.FilterIndex, dialog.OverwritePrompt, dialog.HideReadOnly, dialog.EnableSizing});
    // A cancel leaves the dialog's fields as they were.
    if (FileDialogAnswers.empty()) return false;
    auto answer = FileDialogAnswers.front();
    FileDialogAnswers.pop_front();
    if (!answer) return false;
    dialog.FileName = answer->FileName;
    dialog.FilterIndex = answer->FilterIndex;
    return true;
}

AnsiString HeadlessUi::BrowseForFolder(const AnsiString& title, const AnsiString& initialFolder, TForm* owner) {
    FolderBrowses.push_back({title, initialFolder, owner});
    if (FolderAnswers.empty()) return AnsiString();
    AnsiString answer = FolderAnswers.front();
    FolderAnswers.pop_front();
    return answer;
}

int HeadlessUi::ShowModal(TForm& form) {
    ModalForms.push_back(&form);
    return OnShowModal ? OnShowModal(form) : mrCancel;
}

void HeadlessUi::ProcessMessages() {
    ++ProcessMessagesCalls;
    if (OnProcessMessages) OnProcessMessages();
}

AnsiString HeadlessUi::OwnVersionString(const AnsiString& name) {
    if (name == "ProductVersion") return ProductVersion;
    if (name == "LegalCopyright") return LegalCopyright;
    return AnsiString();
}
