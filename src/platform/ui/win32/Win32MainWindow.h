#pragma once
// The main window: a top-level window with the form's menu, its log edit
// filling the client area, drops and keyboard shortcuts.

#include <memory>

#include "Win32Peers.h"
#include "Win32Window.h"
#include "platform/win32/Unique.h"

class MainWindow : public FormPeer, public WindowProcedure<FrameProcedure> {
public:
    // Makes the window (hidden) with its menu (the form's TemplateId) and
    // controls, and binds them. `iconId`: the class icon's resource, or 0.
    MainWindow(TForm& form, HINSTANCE instance, int showCommand, int iconId);
    // Destroys the window if it still exists.
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The form object is being destroyed: the window must no longer touch it.
    void FormGone() { form_ = nullptr; }

    void SetCaption(const AnsiString& caption) override;
    void Show() override;
    void Close() override;
    void SetWindowState(TWindowState state) override;
    void AcceptFiles(bool accept) override;

private:
    LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CreateControls();
    void Layout();
    // The form's menu handler for top-level menu `index`, then the items'
    // enabled states into the real menu.
    void MenuOpening(int index);
    void SyncMenu();
    int TopMenuHolding(int id) const;
    void WMCommand(WPARAM wParam, LPARAM lParam);
    void Unbind();

    TForm* form_;
    int showCommand_;
    bool shownOnce_ = false;
    TWindowState state_ = TWindowState::Normal;
    std::unique_ptr<ControlBinder> binder_;
};
