#pragma once
// The main window: a top-level window with the form's menu, its log edit
// filling the client area, drops and keyboard shortcuts.

#include <memory>
#include <vector>

#include "platform/win32/Unique.h"
#include "Win32Peers.h"
#include "Win32Window.h"

class MainWindow : public Win32FormPeer {
public:
    // Makes the window (hidden) with its menu and controls, and binds them.
    MainWindow(TForm& form, HINSTANCE instance, int showCommand);
    // Destroys the window if it still exists.
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Handle() const override { return hwnd_; }
    // The form object is being destroyed: the window must no longer touch it.
    void FormGone() { form_ = nullptr; }

    void SetCaption(const AnsiString& caption) override;
    void Show() override;
    void Close() override;
    void SetWindowState(TWindowState state) override;
    void AcceptFiles(bool accept) override;

private:
    static LRESULT CALLBACK Thunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam);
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
    HWND hwnd_ = nullptr;
    int showCommand_;
    bool shownOnce_ = false;
    TWindowState state_ = TWindowState::Normal;
    UniqueFont logFont_;
    std::unique_ptr<ControlBinder> binder_;
    std::vector<std::unique_ptr<MenuItemPeer>> menuPeers_;
    std::vector<TMenuItem*> boundItems_;
};
