#include "Win32Ui.h"

#include <algorithm>
#include <exception>

#include "Win32Dialog.h"
#include "Win32LogView.h"
#include "Win32MainWindow.h"
#include "Win32Peers.h"
#include "platform/win32/WideText.h"

namespace {

// The one backend whose work a timer message resumes.
Win32Ui* workingUi = nullptr;

bool IsDialog(HWND hwnd) {
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    return lstrcmpW(name, L"#32770") == 0;
}
}  // namespace

Win32Ui::Win32Ui(HINSTANCE instance, int showCommand, const Win32Resources& resources)
    : instance_(instance), showCommand_(showCommand), resources_(resources) {
    if (resources_.Accelerators != 0)
        accelerators_ = LoadAcceleratorsW(instance_, MAKEINTRESOURCEW(resources_.Accelerators));
    // Dialog templates name the log view's class.
    LogView::Register(instance_);
    SetUi(this);
}

Win32Ui::~Win32Ui() {
    windows_.clear();
    SetUi(nullptr);
}

HWND Win32Ui::WindowOf(const TForm* form) const {
    for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it)
        if (it->first == form) return it->second->Handle();
    const auto found = windows_.find(form);
    return found == windows_.end() ? nullptr : found->second->Handle();
}

HWND Win32Ui::MainHandle() const {
    return Application->MainForm ? WindowOf(Application->MainForm) : nullptr;
}

HWND Win32Ui::OwnerWindow(TForm* owner) const {
    if (owner)
        if (HWND window = WindowOf(owner)) return window;
    if (HWND active = GetActiveWindow()) return active;
    HWND main = MainHandle();
    return main && IsWindowVisible(main) ? main : nullptr;
}

int Win32Ui::ShowMessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) {
    MemoPeer::FlushAll();
    HWND owner = OwnerWindow(nullptr);
    // Without an owner window the box still keeps every window of the
    // program from taking input.
    const UINT style = flags | (owner ? MB_APPLMODAL : MB_TASKMODAL);
    ++boxesOpen_;
    const int answer = MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), style);
    --boxesOpen_;
    return answer;
}

void Win32Ui::CreateFormWindow(TForm& form) {
    auto window = std::make_unique<MainWindow>(form, instance_, showCommand_, resources_.Icon);
    form.Bind(window.get());
    windows_[&form] = std::move(window);
}

void Win32Ui::DestroyFormWindow(TForm& form) {
    auto found = windows_.find(&form);
    if (found == windows_.end()) return;
    // Called from the form's destructor: its controls are already gone.
    found->second->FormGone();
    form.Bind(nullptr);
    windows_.erase(found);
}

int Win32Ui::ShowModal(TForm& form) {
    MemoPeer::FlushAll();
    DialogWindow dialog(form);
    const HWND owner = OwnerWindow(nullptr);
    dialogs_.emplace_back(&form, &dialog);
    int result = mrCancel;
    try {
        result = dialog.Run(instance_, owner);
    } catch (...) {
        dialogs_.pop_back();
        form.Bind(nullptr);
        throw;
    }
    dialogs_.pop_back();
    form.Bind(nullptr);
    return result;
}

bool Win32Ui::Dispatch(MSG& msg) {
    HWND main = MainHandle();
    // The main window's shortcuts are its own: keys of a dialog whose loop
    // this is for a while (a preview being read) keep Esc, Enter and the rest.
    if (accelerators_ && main && (msg.hwnd == main || IsChild(main, msg.hwnd)) &&
        TranslateAcceleratorW(main, accelerators_, &msg))
        return true;
    HWND active = GetActiveWindow();
    // As the dialog's own loop does: its message filter first.
    if (active && active != main && IsDialog(active) &&
        (CallMsgFilterW(&msg, MSGF_DIALOGBOX) || IsDialogMessageW(active, &msg)))
        return true;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

void Win32Ui::RunMessageLoop() {
    loopStarted_ = true;
    if (quitRequested_) return;
    MSG msg;
    for (;;) {
        MemoPeer::FlushAll();
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        Dispatch(msg);
    }
}

void Win32Ui::PostQuit() {
    // An end requested before the loop runs (during the start-up) is served
    // when the loop starts. Posting WM_QUIT now would make every message box
    // of the start-up run vanish unread: a modal loop ends on WM_QUIT.
    if (loopStarted_) PostQuitMessage(0);
    else quitRequested_ = true;
}

void Win32Ui::Minimize() {
    if (HWND main = MainHandle()) ShowWindow(main, SW_MINIMIZE);
}

struct Win32Ui::Work {
    const std::function<void()>* run;
    void* mainFiber;
    void* fiber = nullptr;
    bool done = false;
    std::exception_ptr error;

    static void CALLBACK Start(void* param) {
        auto* work = static_cast<Work*>(param);
        try {
            (*work->run)();
        } catch (...) {
            work->error = std::current_exception();
        }
        // Out of the handler before the switch: the thread's record of the
        // exceptions being handled is shared by both fibers.
        work->done = true;
        SwitchToFiber(work->mainFiber);  // a fiber must never return
    }
};

void Win32Ui::RunWork(const std::function<void()>& work) {
    if (work_) {  // never nested: the forms refuse a second run
        work();
        return;
    }
    if (!mainFiber_) mainFiber_ = ConvertThreadToFiber(nullptr);
    Work state{&work, mainFiber_, nullptr, false, nullptr};
    // The walk goes down the folders recursively: a stack as large as a
    // thread's own.
    if (mainFiber_) state.fiber = CreateFiberEx(64 * 1024, 8 * 1024 * 1024, FIBER_FLAG_FLOAT_SWITCH, &Work::Start, &state);
    if (!state.fiber) {
        work();
        return;
    }
    work_ = &state;
    workingUi = this;
    workTimer_ = SetTimer(nullptr, 0, WorkTickMs, &Win32Ui::WorkTick);
    while (!state.done) {
        SwitchToWork();
        if (!state.done) Pump();
    }
    if (workTimer_) KillTimer(nullptr, workTimer_);
    workTimer_ = 0;
    workingUi = nullptr;
    work_ = nullptr;
    DeleteFiber(state.fiber);
    nextPeekAt_ = 0;
    if (state.error) std::rethrow_exception(state.error);
}

void Win32Ui::SwitchToWork() {
    onWork_ = true;
    SwitchToFiber(work_->fiber);  // back when the work calls ProcessMessages or ends
    onWork_ = false;
}

void CALLBACK Win32Ui::WorkTick(HWND, UINT, UINT_PTR, DWORD) {
    Win32Ui* ui = workingUi;
    // Not from the work's own fiber (a box it shows), not while the forms
    // ask the user something, not once the work has ended.
    if (!ui || !ui->work_ || ui->work_->done || ui->onWork_ || ui->boxesOpen_ > 0) return;
    // A turn of a few tens of milliseconds: the modal loop still answers
    // the user at once, and the work goes on at most of its speed.
    ui->nextPeekAt_ = GetTickCount64() + WorkSliceMs;
    ui->SwitchToWork();
}

void Win32Ui::ProcessMessages() {
    MemoPeer::FlushAll();
    if (onWork_) {
        // On the work's fiber: the loop of RunWork (or a modal loop's
        // timer) dispatches, when it is time to.
        if (nextPeekAt_ != 0 && GetTickCount64() < nextPeekAt_) return;
        SwitchToFiber(mainFiber_);
        return;
    }
    Pump();
}

void Win32Ui::Pump() {
    // A walk or a run calls this after every entry. Under Wine each look at
    // the queue is a round trip to the server (~50 us, more than reading the
    // entry), and a repaint of the log can take milliseconds, so the queue is
    // looked at when the last look is a few milliseconds old, and never so
    // often that handling messages takes more than a fiftieth of the run: the
    // window stays lively, and a long run does not pay for it per entry.
    const ULONGLONG now = GetTickCount64();
    if (nextPeekAt_ != 0 && now < nextPeekAt_) return;
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceCounter(&start);
    MSG msg;
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Left for the message loop, which ends on it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            quit = true;
            break;
        }
        // The work's timer serves the modal loops only: here the work gets
        // its turn as soon as this returns.
        if (msg.message == WM_TIMER && !msg.hwnd && workTimer_ && msg.wParam == workTimer_) continue;
        Dispatch(msg);
    }
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    // In microseconds: a repaint of a millisecond or two would otherwise
    // count as nothing, and the window take a fifth of the run. A repaint
    // of the log with a scroll bar costs ~4 ms under Wine: the window is
    // then brought up to date about five times a second.
    const auto spentUs = static_cast<ULONGLONG>((end.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart);
    // Within limits: a window whose repaints take long still answers a few
    // times a second.
    const ULONGLONG wait = std::clamp(spentUs * PumpWaitFactor / 1000, PeekIntervalMs, MaxPeekWaitMs);
    nextPeekAt_ = GetTickCount64() + (quit ? 0 : wait);
}
