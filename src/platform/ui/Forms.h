#pragma once
// Forms and the application object of our user-interface layer.

#include <functional>
#include <string_view>
#include <vector>

#include "Controls.h"
#include "platform/text/CommandLine.h"
#include "platform/text/Errors.h"

namespace mb {
constexpr unsigned Ok = 0x0;
constexpr unsigned OkCancel = 0x1;
constexpr unsigned YesNo = 0x4;
constexpr unsigned IconError = 0x10;
constexpr unsigned IconQuestion = 0x20;
constexpr unsigned IconWarning = 0x30;
constexpr unsigned IconInformation = 0x40;
constexpr unsigned DefButton1 = 0x0;
constexpr unsigned DefButton2 = 0x100;
constexpr int IdOk = 1;
constexpr int IdCancel = 2;
constexpr int IdYes = 6;
constexpr int IdNo = 7;
}  // namespace mb

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// The backend's binding of one form to a real window.
class FormPeer {
public:
    virtual ~FormPeer() = default;
    virtual void SetCaption(const AnsiString& caption) = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;  // main window: destroy; modal dialog: end the dialog
    virtual void SetWindowState(TWindowState state) = 0;
    virtual void AcceptFiles(bool accept) = 0;
};

class TForm {
public:
    // `templateId`: the dialog template or window resource of this form.
    explicit TForm(int templateId) : TemplateId(templateId) {}
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;
    virtual ~TForm();

    const int TemplateId;
    AnsiString Caption;
    int ModalResult = mrNone;

    // Controls the backend binds by id when the window is made; radio groups,
    // up-downs and the like are bound as a whole by the backend.
    std::vector<TControl*> Controls;
    std::vector<TMenuItem*> MenuItems;
    // The button that Enter presses and the one that Esc presses (may be null).
    TButton* DefaultButton = nullptr;
    TButton* CancelButton = nullptr;

    // Modal display; returns ModalResult (mrCancel for Esc or the close box).
    int ShowModal();
    // Main window: closes it, which ends the application. Modal: mrCancel.
    // Nothing happens while CloseQuery refuses (the backend calls Close for
    // the close box and Alt+F4 too).
    void Close();
    virtual bool CloseQuery() { return true; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Changes the caption of the form's window.
    void SetCaption(const AnsiString& caption);
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState state);
    // Registers the window as a target for files dragged from the shell.
    void DragAcceptFiles();
    bool AcceptsFiles() const { return acceptFiles_; }

    // --- called by the backend ---
    // The creation handler of the form (main window: FormCreate).
    virtual void FormCreate() {}
    // A menu command, button or check box with this id was used.
    virtual void HandleCommand(int id);
    // A top-level menu (zero-based index) is about to open, or a shortcut of
    // one of its items was pressed.
    virtual void MenuOpening(int menuIndex) { (void)menuIndex; }
    // Items dropped from the shell, as full paths in code page 932.
    virtual void DropFiles(const std::vector<AnsiString>& paths) { (void)paths; }
    void Bind(FormPeer* peer) { peer_ = peer; }
    FormPeer* Peer() const { return peer_; }

protected:
    void Register(TControl& control) { Controls.push_back(&control); }

private:
    FormPeer* peer_ = nullptr;
    bool visible_ = false;
    bool acceptFiles_ = false;
    bool modal_ = false;
    TWindowState windowState_ = TWindowState::Normal;
};

// Where command-line argument `index` (1: the first after the program
// path) carries paths, as ranges of its UTF-16 text, in order.
using ArgumentPaths = std::function<std::vector<TextRange>(int index, std::u16string_view argument)>;

// What a backend provides besides the bindings of forms and controls.
class UiBackend {
public:
    virtual ~UiBackend() = default;
    // A modal message box; returns the pressed button (mb::IdOk ...).
    virtual int ShowMessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) = 0;
    // A path chosen in a file dialog or the folder browser, and every
    // dropped item, reaches the forms in code page 932 without a best fit;
    // one the backend cannot give so has been named in an error box and
    // counts as a cancel (a drop holding one is not handed on).
    virtual bool ExecuteFileDialog(TOpenDialog& dialog, bool save, TForm* owner) = 0;
    // The shell's folder browser with this title, preselecting
    // `initialFolder` (cut to the 259-byte path buffer); only file-system
    // folders can be confirmed. Empty on cancel.
    virtual AnsiString BrowseForFolder(const AnsiString& title, const AnsiString& initialFolder, TForm* owner) = 0;
    // Makes the (hidden) window of a modeless form and binds it.
    virtual void CreateFormWindow(TForm& form) = 0;
    virtual void DestroyFormWindow(TForm& form) = 0;
    virtual int ShowModal(TForm& form) = 0;
    // Runs until the application is told to end.
    virtual void RunMessageLoop() = 0;
    virtual void PostQuit() = 0;
    virtual void Minimize() = 0;
    // Dispatches every pending window message, then returns.
    virtual void ProcessMessages() = 0;
    // Runs long work (a restore, a verify, a walk) that calls
    // ProcessMessages often, and returns when it has returned, rethrowing
    // what it threw. A backend whose own modal loops (an open menu, a
    // window being moved or sized) would hold the work runs it beside them;
    // while a message box of the forms is open, the work waits.
    virtual void RunWork(const std::function<void()>& work) { work(); }
    // ShellExecute with the default verb, no owner, no parameters, SW_SHOW.
    virtual void ShellOpen(const AnsiString& file) = 0;
    // The arguments as the platform splits them ([0] is the program path),
    // in code page 932 without a best fit: each as it is when code page 932
    // holds it exactly, else with the ranges `paths` names taken by the rule
    // of a path the user hands in (a name code page 932 cannot hold by its
    // short name) and the rest exact. False when an argument after [0]
    // cannot be so: an error box has named it as it is, and `arguments` is
    // empty.
    virtual bool TakeCommandLine(const ArgumentPaths& paths, std::vector<AnsiString>& arguments) = 0;
    // A string of the program's own version information (string table
    // 041103A4), or empty.
    virtual AnsiString OwnVersionString(const AnsiString& name) = 0;
};

UiBackend& Ui();
void SetUi(UiBackend* backend);

class TApplication {
public:
    AnsiString Title;
    bool Terminated = false;

    void Initialize() { Terminated = false; }
    // Makes `form` the main window: its window, then its creation handler;
    // an exception from the handler is shown and the rest of it skipped.
    void CreateForm(TForm& form);
    // Message loop; first shows the main window (or minimises when its
    // state is minimised). Returns at once when the end was requested.
    void Run();
    void Terminate();
    void Minimize() { Ui().Minimize(); }
    void ProcessMessages() { Ui().ProcessMessages(); }
    void RunWork(const std::function<void()>& work) { Ui().RunWork(work); }
    int MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags);
    // The standard error box: the message (with a full stop appended when
    // its last character sorts after "."), the title, error icon, OK.
    void ShowException(const Exception& e);
    void ShowException(const std::exception& e);
    // Takes the command line (UiBackend::TakeCommandLine) for ParamCount
    // and ParamStr. False when it cannot be used: the box has said so, and
    // there are no arguments.
    bool TakeParams(const ArgumentPaths& paths);
    // Of the command line taken last; none before TakeParams.
    int ParamCount() const;
    AnsiString ParamStr(int index) const;
    TForm* MainForm = nullptr;

private:
    std::vector<AnsiString> params_;
};

extern TApplication* Application;

// The box that refuses a path code page 932 cannot hold says this, then a
// blank line and the path as it is.
const AnsiString& UnusablePathMessage();

// Text of the standard error box for `message`.
AnsiString ErrorBoxText(const AnsiString& message);
