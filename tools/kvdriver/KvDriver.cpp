// Drives a running kovira.exe from outside, in the same Wine prefix: one
// command per invocation, results on stdout in UTF-8, exit code 0 on success,
// 1 on a failed check or a timeout (with the reason on stderr), 2 on bad usage.
//
// Arguments may be given as "hex:" followed by the UTF-8 bytes in hex, so
// Japanese reaches us intact whatever the Unix locale that Wine starts under.
//
// Every wait polls until its timeout (milliseconds); nothing sleeps blindly.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "KvDriverShared.h"

namespace {

// Pause between two looks in WaitFor. A condition that comes and goes within 50 ms can be missed,
// and a wait may end up to this much later than its event.
constexpr DWORD kPollMs = 50;
constexpr int kMessageBoxTextId = 0xFFFF;
// IsMessageBox accepts the icon under either of these two ids, so the same check works for boxes
// drawn by Windows and by Wine.
constexpr int kWindowsBoxIconId = 0x14;
constexpr int kWineBoxIconId = 0x440;
// FindControl recognises an open/save dialog by this field alone; file-dialog does not look at
// captions, which the program may choose freely.
constexpr int kFileNameFieldId = 0x47C;
constexpr int kFileTypeListId = 0x470;

// Carries the reason of a failed command up to wmain, which prints it on stderr and turns it into
// exit code 1. A type of its own keeps it apart from standard exceptions, which wmain does not
// catch.
struct Failure {
    std::string what;
};

// Ends the running command from any depth. None of the Enum callbacks below calls it, directly or
// through a helper, and that must stay so: an exception may not unwind through the system's own
// enumeration code.
[[noreturn]] void Fail(const std::string& what) { throw Failure{what}; }

// Measures first, then converts. The length is passed explicitly, so the count holds no terminator
// and embedded nulls survive. Empty input returns early because the conversion call rejects a
// length of 0.
std::string ToUtf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::wstring FromUtf8(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

// WriteFile may take only part of the data, as on a pipe, so the loop advances by what was really
// written. A failed write or one of 0 bytes ends it silently, which also prevents an endless loop.
void WriteOut(HANDLE h, const std::string& s) {
    DWORD written = 0;
    const char* p = s.data();
    size_t left = s.size();
    while (left > 0 && WriteFile(h, p, DWORD(left), &written, nullptr) && written > 0) {
        p += written;
        left -= written;
    }
}

// Windows line ends become "\n" so that shell comparisons see plain lines.
void Print(const std::wstring& text) {
    // Only a CR directly before an LF is dropped: "a\r\nb" prints as "a\nb", while a lone CR
    // stays. A final "\n" is added even to empty text, so each call gives at least one line.
    std::wstring t;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
        t += text[i];
    }
    WriteOut(GetStdHandle(STD_OUTPUT_HANDLE), ToUtf8(t) + "\n");
}

// Without the prefix the argument passes unchanged. With it, two digits make one byte:
// "hex:E8A1A8" gives the bytes E8 A1 A8, which FromUtf8 joins into the single character 表. The
// bytes must be collected first, as one character may span several pairs. "hex:" alone gives an
// empty string, and an odd last digit is ignored.
std::wstring DecodeArg(const std::wstring& arg) {
    if (arg.compare(0, 4, L"hex:") != 0) return arg;
    std::string bytes;
    for (size_t i = 4; i + 1 < arg.size(); i += 2) {
        wchar_t pair[3] = {arg[i], arg[i + 1], 0};
        bytes += char(wcstoul(pair, nullptr, 16));
    }
    return FromUtf8(bytes);
}

// Base 0 lets callers write ids as in the resource headers: "0x10" is 16 and "16" is 16, but "010"
// is octal, so 8. Trailing characters fail the command. Empty text needs its own test, since there
// the end pointer already stands on the terminator.
int ToInt(const std::wstring& s) {
    wchar_t* end = nullptr;
    long v = wcstol(s.c_str(), &end, 0);
    if (s.empty() || *end) Fail("not a number: " + ToUtf8(s));
    return int(v);
}

std::wstring ClassOf(HWND w) {
    wchar_t buf[256] = {};
    GetClassNameW(w, buf, 256);
    return buf;
}

// GetWindowTextW sends no message to a window of another process but reads the caption the system
// stores, so this returns even while the program is busy. That makes it fit for the searches
// below; AskedCaption is for when the program must prove it answers. Captions are cut at 1023
// characters.
std::wstring CaptionOf(HWND w) {
    wchar_t buf[1024] = {};
    GetWindowTextW(w, buf, 1024);
    return buf;
}

// The text a control holds; asked with a message because another process's
// edit control keeps its text to itself.
std::wstring TextOf(HWND w) {
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &len))
        Fail("the window does not answer WM_GETTEXTLENGTH");
    // One character more than the length, for the terminator WM_GETTEXT writes. The text may have
    // become shorter since the length was asked, so the size is set afterwards from the count
    // really copied, which also cuts the terminator off.
    std::wstring buf(len + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(w, WM_GETTEXT, len + 1, LPARAM(buf.data()), SMTO_ABORTIFHUNG, 5000, &got))
        Fail("the window does not answer WM_GETTEXT");
    buf.resize(got);
    return buf;
}

// The caption as the window itself answers it: its program must be reading
// its messages. One request with room to spare, as the caption may grow
// between a length asked first and the text.
std::wstring AskedCaption(HWND w) {
    wchar_t buf[1024] = {};
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(w, WM_GETTEXT, 1024, LPARAM(buf), SMTO_ABORTIFHUNG, 5000, &got))
        Fail("the window does not answer WM_GETTEXT");
    return std::wstring(buf, got);
}

// The order matters: EnumWindows goes from the top of the Z order down, and FindBox, FindControl
// and FindWindowByText take the first match as the topmost window. The callback can't capture, so
// the vector travels through the LPARAM.
std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> all;
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            if (IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return TRUE;
        },
        LPARAM(&all));
    return all;  // topmost first
}

// Any descendant with this id (tab pages are child dialogs of their own).
HWND FindDescendant(HWND parent, int id) {
    struct Search {
        int id;
        HWND found;
    } s{id, nullptr};
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (GetDlgCtrlID(w) == s->id) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&s));
    return s.found;
}

// "Kovira", or "Kovira - done / total" while a run goes.
bool IsMainCaption(const std::wstring& caption) {
    // "Kovira - 3 / 10" matches by its first 9 characters and "Kovira" by equality, while
    // "Kovira2" fits neither. Message boxes pass this test too, which is why FindMain also asks
    // for the log control.
    return caption == L"Kovira" || caption.compare(0, 9, L"Kovira - ") == 0;
}

// The main window is told apart from message boxes (also captioned "Kovira")
// by its result log rather than by its window class.
HWND FindMain(bool visibleOnly) {
    HWND found = nullptr;
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            if (IsMainCaption(CaptionOf(w)) && FindDescendant(w, IDC_MEMO_RESULT)) {
                *reinterpret_cast<HWND*>(p) = w;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&found));
    if (found && visibleOnly && !IsWindowVisible(found)) return nullptr;
    return found;
}

// A message box is a dialog made only of its text (0xFFFF), its icon and
// standard buttons; a dialog of ours with an unnamed static label is not one.
// Only a shown one counts: a dialog is made hidden and shown once all its
// controls are there, and one caught halfway, with only its first label
// and button, would pass for a box.
bool IsMessageBox(HWND w) {
    if (!IsWindowVisible(w) || ClassOf(w) != L"#32770" || !GetDlgItem(w, kMessageBoxTextId)) return false;
    bool onlyBoxParts = true;
    EnumChildWindows(
        w,
        [](HWND c, LPARAM p) -> BOOL {
            int id = GetDlgCtrlID(c);
            // The range runs over the system's standard button ids, from IDOK (1) to IDCONTINUE
            // (11), so any mix of OK, Cancel, Yes, No, Retry and the like is accepted.
            bool part = (id >= IDOK && id <= IDCONTINUE) || id == kMessageBoxTextId || id == kWindowsBoxIconId ||
                        id == kWineBoxIconId;
            if (!part) *reinterpret_cast<bool*>(p) = false;
            return part;
        },
        LPARAM(&onlyBoxParts));
    return onlyBoxParts;
}

HWND FindBox() {
    for (HWND w : TopLevelWindows())
        if (IsMessageBox(w)) return w;
    return nullptr;
}

// The topmost visible window that holds a control with this id.
HWND FindControl(int id, HWND* owner = nullptr) {
    for (HWND w : TopLevelWindows()) {
        if (HWND c = FindDescendant(w, id)) {
            if (owner) *owner = w;
            return c;
        }
    }
    return nullptr;
}

// The topmost visible window captioned TEXT or holding a control whose text
// is TEXT (the folder browser shows its title inside, not as its caption).
// Shown windows only, as a user sees them: a dialog still being made is
// hidden until its controls are there, and keys sent to it before would go
// elsewhere.
HWND FindWindowByText(const std::wstring& text) {
    for (HWND w : TopLevelWindows()) {
        // The list was taken a moment ago, and a window may have been hidden since.
        if (!IsWindowVisible(w)) continue;
        if (CaptionOf(w) == text) return w;
        struct Search {
            const std::wstring* text;
            bool found;
        } s{&text, false};
        EnumChildWindows(
            w,
            [](HWND c, LPARAM p) -> BOOL {
                auto* s = reinterpret_cast<Search*>(p);
                // Only labels count, compared in full and with case, so an edit that happens to
                // hold the same text does not make its window a match.
                if (ClassOf(c) == L"Static" && CaptionOf(c) == *s->text) s->found = true;
                return !s->found;
            },
            LPARAM(&s));
        if (s.found) return w;
    }
    return nullptr;
}

// Looks at once and only then checks the clock, so a timeout of 0 means exactly one look. `find`
// may return anything that tests as true or false; on timeout the caller gets the empty value,
// null or false. The limit is checked between looks only: a `find` that itself waits 5 seconds for
// an answer can overrun it.
template <class F>
auto WaitFor(DWORD timeoutMs, F find) -> decltype(find()) {
    DWORD start = GetTickCount();
    for (;;) {
        if (auto r = find()) return r;
        // The unsigned difference stays right when the tick count wraps to 0: from 0xFFFFFFF0 to
        // 0x10 it gives 32 ms. Comparing against start + timeoutMs would not.
        if (GetTickCount() - start >= timeoutMs) return {};
        Sleep(kPollMs);
    }
}

// Accepts a hidden or minimized main window too, so commands can be sent to it in these states.
// The 5 seconds here come on top of any timeout given to the command.
HWND MainOrFail() {
    // A program busy in a menu loop on a loaded machine may answer the
    // caption query late: look again for a few seconds before giving up.
    HWND w = WaitFor(5000, [] { return FindMain(false); });
    if (!w) Fail("no main window");
    return w;
}

// Waiting here lets a script name a control right after the command that opens its dialog, with no
// separate wait in between.
HWND ControlOrFail(int id, DWORD timeoutMs) {
    HWND c = WaitFor(timeoutMs, [&] { return FindControl(id); });
    if (!c) Fail("no visible control with id " + std::to_string(id));
    return c;
}

// Compares the bare file name without regard to case. A failed snapshot must fail the command: an
// empty list would tell wait-exit that the program has ended.
std::vector<DWORD> ProcessesNamed(const std::wstring& name) {
    std::vector<DWORD> ids;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) Fail("no process snapshot");
    PROCESSENTRY32W e{};
    // Process32FirstW fails unless the structure states its size beforehand.
    e.dwSize = sizeof e;
    for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e))
        if (_wcsicmp(e.szExeFile, name.c_str()) == 0) ids.push_back(e.th32ProcessID);
    CloseHandle(snap);
    return ids;
}

// Only a path starting with "/" is Unix: "/tmp/a.csv" becomes "Z:\tmp\a.csv". Anything else, such
// as "C:/x" or a bare file name, passes unchanged.
std::wstring DosPath(const std::wstring& p) {
    if (p.empty() || p[0] != L'/') return p;
    std::wstring d = L"Z:" + p;  // the template maps Z: to the Unix root
    for (auto& c : d)
        if (c == L'/') c = L'\\';
    return d;
}

// Menus belong to their process under Wine, so the menu is read from inside
// the program: a hook DLL, called on the program's own thread, copies it into
// shared memory.
// Asks the hook DLL, loaded into the program's thread, to answer `request`
// sent to `target` there.
std::wstring AskInProgram(HWND target, const wchar_t* request) {
    HANDLE map = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(KvMenuDump), kKvMenuDumpName);
    if (!map) Fail("cannot create the shared menu buffer");
    auto* dump = static_cast<KvMenuDump*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(KvMenuDump)));
    // The mark must be down before the request goes out, because it alone tells an empty answer
    // from no answer.
    dump->ready = 0;
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dll = path;
    dll = dll.substr(0, dll.find_last_of(L'\\') + 1) + L"KvDriverHook.dll";
    HMODULE mod = LoadLibraryW(dll.c_str());
    if (!mod) Fail("cannot load " + ToUtf8(dll));
    auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(mod, "KvHookProc")));
    DWORD thread = GetWindowThreadProcessId(target, nullptr);
    // Hooking a thread of another process needs the procedure in a DLL, which the system then
    // loads over there. The hook is limited to the target's own thread.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, proc, mod, thread);
    if (!proc || !hook) Fail("cannot hook the program's thread");
    DWORD_PTR ignored = 0;
    // It has to be sent, not posted: a WH_CALLWNDPROC hook sees sent messages only. Both sides get
    // the same message number by registering the same string. Once the call has returned with an
    // answer, the hook has already run.
    SendMessageTimeoutW(target, RegisterWindowMessageW(request), 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    UnhookWindowsHookEx(hook);
    std::wstring text = dump->ready ? std::wstring(dump->text) : std::wstring();
    bool ready = dump->ready != 0;
    UnmapViewOfFile(dump);
    CloseHandle(map);
    if (!ready) Fail("the program did not answer the hook's request");
    return text;
}

// Drops `paths` onto `target` as the shell would. Built in the program's
// own memory: a global handle made here means nothing there.
void DropOnto(HWND target, const std::vector<std::wstring>& paths) {
    std::wstring names;
    // Each path ends with a null and one more null closes the list. For "/a" and "/b" that is
    // "Z:\a", null, "Z:\b", null, null: 11 characters or 22 bytes, placed after the 20 bytes of
    // DROPFILES, so the block has 42 bytes.
    for (auto& p : paths) names += DosPath(p) + L'\0';
    names += L'\0';
    std::vector<char> block(sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    auto* df = reinterpret_cast<DROPFILES*>(block.data());
    // The offset from the start of the block to the names, not a pointer, so it holds at whatever
    // address the block gets in the program.
    df->pFiles = sizeof(DROPFILES);
    df->pt = {20, 20};
    df->fNC = FALSE;
    df->fWide = TRUE;
    memcpy(block.data() + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    DWORD pid = 0;
    GetWindowThreadProcessId(target, &pid);
    HANDLE proc = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
    if (!proc) Fail("cannot open the program's process");
    void* remote = VirtualAllocEx(proc, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    SIZE_T written = 0;
    bool ok = remote && WriteProcessMemory(proc, remote, block.data(), block.size(), &written) && written == block.size();
    CloseHandle(proc);
    if (!ok) Fail("cannot write the drop into the program");
    // Posted, so a drop that opens a box or starts a long run doesn't hold up the driver. The
    // program reads the block after this function has returned, which is why it is not released
    // here.
    PostMessageW(target, WM_DROPFILES, WPARAM(remote), 0);
}

// Tells a window its DPI changed, as a move to another screen would:
// the suggested rectangle (the window's own, scaled) lies in the program's
// memory, where the message's pointer has to point.
void TellDpiChanged(HWND window, int dpi) {
    RECT r{};
    GetWindowRect(window, &r);
    // The present size is taken as the size at 96 DPI and the top left corner stays: a window 800
    // wide told 144 is offered 1200. A second call starts from the size the window has by then.
    r.right = r.left + MulDiv(r.right - r.left, dpi, 96);
    r.bottom = r.top + MulDiv(r.bottom - r.top, dpi, 96);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE proc = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
    if (!proc) Fail("cannot open the program's process");
    void* remote = VirtualAllocEx(proc, nullptr, sizeof r, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    SIZE_T written = 0;
    bool ok = remote && WriteProcessMemory(proc, remote, &r, sizeof r, &written) && written == sizeof r;
    CloseHandle(proc);
    if (!ok) Fail("cannot write the rectangle into the program");
    DWORD_PTR ignored = 0;
    // Sent rather than posted, so the window has dealt with the change when the command ends and
    // the next one can measure it. The horizontal and vertical DPI are the same value.
    if (!SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), LPARAM(remote), SMTO_ABORTIFHUNG, 5000, &ignored))
        Fail("the window does not answer WM_DPICHANGED");
}

// The thread's modal modes as the system keeps them: a menu being tracked,
// the window being moved or sized.
std::wstring GuiState(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return L"unknown";
    std::wstring out;
    if (info.flags & GUI_INMENUMODE) out += L"menu ";
    if (info.flags & GUI_SYSTEMMENUMODE) out += L"sysmenu ";
    if (info.flags & GUI_POPUPMENUMODE) out += L"popup ";
    if (info.flags & GUI_INMOVESIZE) out += L"movesize ";
    if (out.empty()) return L"none";
    out.pop_back();
    return out;
}

// `i` is the place of the optional timeout among the command's arguments, so it has to agree with
// the usage line. Left out, the wait is 15 seconds.
DWORD TimeoutArg(const std::vector<std::wstring>& a, size_t i, DWORD fallback = 15000) {
    return i < a.size() ? DWORD(ToInt(a[i])) : fallback;
}

// Ends the process at once with code 2, so wrong usage never looks like a failed check. Commands
// may therefore read their first minArgs arguments without a test.
void Need(const std::vector<std::wstring>& a, size_t n, const char* usage) {
    if (a.size() < n) {
        WriteOut(GetStdHandle(STD_ERROR_HANDLE), std::string("usage: KvDriver ") + usage + "\n");
        std::exit(2);
    }
}

// A sent BM_CLICK would return only after the program has handled the click, which for a button
// that opens a modal dialog means after that dialog is closed. Posting returns at once; the effect
// has to be waited for with another command.
void PostClick(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

using Command = std::function<void(const std::vector<std::wstring>&)>;

// One command. `usage` serves both the message of Need and the full list wmain prints. `minArgs`
// counts the required arguments only, not those in brackets, which each command checks itself.
struct Entry {
    const char* name;
    const char* usage;
    size_t minArgs;
    Command run;
};

// Built on the first call and kept for the process. wmain takes the first entry whose name
// matches, so names must be unique.
const std::vector<Entry>& Commands() {
    static const std::vector<Entry> commands = {
        {"wait-main", "wait-main [ms]: the main window is visible and its program waits for input", 0,
         [](auto& a) {
             DWORD limit = TimeoutArg(a, 0), start = GetTickCount();
             HWND main = WaitFor(limit, [] { return FindMain(true); });
             if (!main) Fail("timeout: no visible main window");
             // Whatever the program does right after showing its window (a
             // start-up run, its boxes) has happened once it waits for input.
             DWORD pid = 0;
             GetWindowThreadProcessId(main, &pid);
             HANDLE proc = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
             if (!proc) return;
             DWORD spent = GetTickCount() - start;
             // Both waits share one limit: with 15000 ms given and 4000 spent until the window
             // showed, 11000 remain for becoming idle. If nothing is left, 0 asks for the state
             // just once.
             DWORD idle = WaitForInputIdle(proc, spent < limit ? limit - spent : 0);
             CloseHandle(proc);
             if (idle == WAIT_TIMEOUT) Fail("timeout: the program does not become idle");
         }},
        {"main-state", "main-state: prints none, hidden, minimized or shown", 0,
         [](auto&) {
             // Looks once and without MainOrFail, because a missing window is a valid answer here
             // and not a failure. Hidden is tested before minimized, so a window that is both
             // counts as hidden.
             HWND w = FindMain(false);
             Print(!w ? L"none" : !IsWindowVisible(w) ? L"hidden" : IsIconic(w) ? L"minimized" : L"shown");
         }},
        {"menu", "menu ID: posts the menu command ID to the main window", 1,
         [](auto& a) { PostMessageW(MainOrFail(), WM_COMMAND, MAKEWPARAM(ToInt(a[0]), 0), 0); }},
        {"close", "close: posts WM_CLOSE to the main window, as its close box would", 0,
         [](auto&) { PostMessageW(MainOrFail(), WM_CLOSE, 0, 0); }},
        {"menu-items", "menu-items: prints the main menu, one item a line", 0,
         [](auto&) { Print(AskInProgram(MainOrFail(), kKvMenuDumpMessage)); }},
        {"gui-state", "gui-state: prints the modes of the main window's thread: menu, sysmenu, popup, movesize, or none", 0,
         [](auto&) { Print(GuiState(MainOrFail())); }},
        {"wait-gui-state", "wait-gui-state STATE [ms]: waits until gui-state prints STATE", 1,
         [](auto& a) {
             HWND w = MainOrFail();
             if (!WaitFor(TimeoutArg(a, 1), [&] { return GuiState(w) == a[0]; }))
                 Fail("timeout: the program's modes are " + ToUtf8(GuiState(w)) + ", not " + ToUtf8(a[0]));
         }},
        {"font", "font ID [ms]: prints the font of control ID of the topmost window that has one: lfHeight tmHeight width-of-0", 1,
         [](auto& a) { Print(AskInProgram(ControlOrFail(ToInt(a[0]), TimeoutArg(a, 1)), kKvFontMessage)); }},
        {"dpi-changed", "dpi-changed DPI [TEXT]: sends WM_DPICHANGED for DPI to the main window, or to the window captioned TEXT", 1,
         [](auto& a) {
             HWND w = a.size() < 2 ? MainOrFail() : FindWindowByText(a[1]);
             // a[1] exists whenever this fails: without TEXT the window came from MainOrFail,
             // which never returns null.
             if (!w) Fail("no window " + ToUtf8(a[1]));
             TellDpiChanged(w, ToInt(a[0]));
         }},
        {"client-origin", "client-origin ID: prints the screen position (x y) of the client area of the main window's control ID", 1,
         [](auto& a) {
             HWND c = FindDescendant(MainOrFail(), ToInt(a[0]));
             if (!c) Fail("no control " + ToUtf8(a[0]));
             POINT p = {0, 0};
             ClientToScreen(c, &p);
             Print(std::to_wstring(p.x) + L" " + std::to_wstring(p.y));
         }},
        {"caption", "caption: prints the main window's caption, asked of the window (its program must answer)", 0,
         [](auto&) { Print(AskedCaption(MainOrFail())); }},
        {"wait-caption-change", "wait-caption-change [ms]: asks the main window's caption until it differs from the first answer; prints both", 0,
         [](auto& a) {
             HWND main = MainOrFail();
             const std::wstring first = AskedCaption(main);
             std::wstring now;
             // The answer is kept inside the condition, so the caption printed is the very one
             // that differed. Asking again could bring a third one while a run is counting.
             if (!WaitFor(TimeoutArg(a, 0), [&] { return (now = AskedCaption(main)) != first; }))
                 Fail("timeout: the caption stays " + ToUtf8(first));
             Print(first);
             Print(now);
         }},
        {"memo", "memo: prints the result log", 0,
         [](auto&) {
             HWND memo = FindDescendant(MainOrFail(), IDC_MEMO_RESULT);
             Print(TextOf(memo));
         }},
        {"clipboard-clear", "clipboard-clear: empties the clipboard", 0,
         [](auto&) {
             if (!OpenClipboard(nullptr)) Fail("cannot open the clipboard");
             EmptyClipboard();
             CloseClipboard();
         }},
        {"clipboard", "clipboard [ms]: waits for text on the clipboard; prints it with each CR shown as <CR>", 0,
         [](auto& a) {
             std::wstring text;
             const bool got = WaitFor(TimeoutArg(a, 0), [&] {
                 // Only one window can hold the clipboard open, so a refusal counts as "not yet"
                 // and is tried again. Once opened, it is closed on both ways out, with or without
                 // text.
                 if (!OpenClipboard(nullptr)) return false;
                 bool found = false;
                 if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                     if (const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(data))) {
                         // Copied while locked: the memory belongs to the clipboard and may not be
                         // used after it is closed.
                         text = p;
                         found = true;
                         GlobalUnlock(data);
                     }
                 }
                 CloseClipboard();
                 return found;
             });
             if (!got) Fail("timeout: no text on the clipboard");
             // Print would drop the CR of each CR LF, and this command exists to show it: "a\r\nb"
             // comes out as "a<CR>", a line end, then "b".
             std::wstring shown;
             for (wchar_t c : text) {
                 if (c == L'\r') shown += L"<CR>";
                 else shown += c;
             }
             WriteOut(GetStdHandle(STD_OUTPUT_HANDLE), ToUtf8(shown) + "\n");
         }},
        {"wait-box", "wait-box [ms]: waits for a message box; prints its caption, then its text", 0,
         [](auto& a) {
             HWND box = WaitFor(TimeoutArg(a, 0), [] { return FindBox(); });
             if (!box) Fail("timeout: no message box");
             Print(CaptionOf(box));
             Print(TextOf(FindDescendant(box, kMessageBoxTextId)));
         }},
        {"wait-no-box", "wait-no-box [ms]: waits until no message box is shown", 0,
         [](auto& a) {
             if (!WaitFor(TimeoutArg(a, 0), [] { return !FindBox(); })) Fail("timeout: a message box is still shown");
         }},
        {"press", "press ID [ms]: clicks button ID of the topmost window that has one (1 OK, 2 Cancel)", 1,
         [](auto& a) { PostClick(ControlOrFail(ToInt(a[0]), TimeoutArg(a, 1))); }},
        {"click", "click ID [ms]: same as press, for radio buttons and check boxes", 1,
         [](auto& a) { PostClick(ControlOrFail(ToInt(a[0]), TimeoutArg(a, 1))); }},
        {"set-text", "set-text ID TEXT [ms]: sets the text of control ID", 2,
         [](auto& a) {
             HWND c = ControlOrFail(ToInt(a[0]), TimeoutArg(a, 2));
             DWORD_PTR r = 0;
             if (!SendMessageTimeoutW(c, WM_SETTEXT, 0, LPARAM(a[1].c_str()), SMTO_ABORTIFHUNG, 5000, &r))
                 Fail("the control does not answer WM_SETTEXT");
         }},
        {"get-text", "get-text ID [ms]: prints the text of control ID", 1,
         [](auto& a) { Print(TextOf(ControlOrFail(ToInt(a[0]), TimeoutArg(a, 1)))); }},
        {"checked", "checked ID [ms]: prints 1 when button ID is checked, else 0", 1,
         [](auto& a) {
             DWORD_PTR r = 0;
             SendMessageTimeoutW(ControlOrFail(ToInt(a[0]), TimeoutArg(a, 1)), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
             Print(r == BST_CHECKED ? L"1" : L"0");
         }},
        {"enabled", "enabled ID [ms]: prints 1 when control ID is enabled, else 0", 1,
         [](auto& a) { Print(IsWindowEnabled(ControlOrFail(ToInt(a[0]), TimeoutArg(a, 1))) ? L"1" : L"0"); }},
        {"tab", "tab ID INDEX [ms]: selects page INDEX of tab control ID", 2,
         [](auto& a) {
             HWND tab = ControlOrFail(ToInt(a[0]), TimeoutArg(a, 2));
             DWORD_PTR r = 0;
             // TCM_SETCURFOCUS makes an ordinary tab control notify its parent as a click would,
             // so the program changes the page; TCM_SETCURSEL would move the tab without a
             // notification.
             SendMessageTimeoutW(tab, TCM_SETCURFOCUS, ToInt(a[1]), 0, SMTO_ABORTIFHUNG, 5000, &r);
             SendMessageTimeoutW(tab, TCM_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
             // Read back because the message returns no result, and the program may refuse the
             // change or the index may not exist.
             if (int(r) != ToInt(a[1])) Fail("the tab control did not switch");
         }},
        {"tab-index", "tab-index ID [ms]: prints the selected page of tab control ID", 1,
         [](auto& a) {
             DWORD_PTR r = 0;
             SendMessageTimeoutW(ControlOrFail(ToInt(a[0]), TimeoutArg(a, 1)), TCM_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 5000,
                                 &r);
             // The cast turns the control's "nothing selected" back into -1 instead of a huge
             // unsigned number.
             Print(std::to_wstring(static_cast<int>(r)));
         }},
        {"wait-text-start", "wait-text-start ID TEXT [ms]: waits until the text of control ID begins with TEXT (only that much is asked); prints the milliseconds it took", 2,
         [](auto& a) {
             HWND c = ControlOrFail(ToInt(a[0]), TimeoutArg(a, 2));
             const std::wstring& want = a[1];
             const ULONGLONG start = GetTickCount64();
             // The size of the buffer limits what is copied. For "abc" it has 4 places: a log
             // "abcdef" returns 3 characters and matches, "ab" returns 2 and does not. A long log
             // is thus never fetched whole. The time printed starts after the control was found,
             // and this wait gets the full timeout anew.
             std::wstring buf(want.size() + 1, L'\0');
             const bool got = WaitFor(TimeoutArg(a, 2), [&] {
                 DWORD_PTR n = 0;
                 return SendMessageTimeoutW(c, WM_GETTEXT, buf.size(), LPARAM(buf.data()), SMTO_ABORTIFHUNG, 5000, &n) &&
                        n == want.size() && buf.compare(0, want.size(), want) == 0;
             });
             if (!got) Fail("timeout: the text does not begin with " + ToUtf8(want));
             Print(std::to_wstring(GetTickCount64() - start));
         }},
        {"text-length", "text-length ID [ms]: prints the length of control ID's text (WM_GETTEXTLENGTH)", 1,
         [](auto& a) {
             DWORD_PTR n = 0;
             if (!SendMessageTimeoutW(ControlOrFail(ToInt(a[0]), TimeoutArg(a, 1)), WM_GETTEXTLENGTH, 0, 0,
                                      SMTO_ABORTIFHUNG, 5000, &n))
                 Fail("the control does not answer WM_GETTEXTLENGTH");
             Print(std::to_wstring(n));
         }},
        {"focus-id", "focus-id: prints the control id of the window that has the keyboard focus (0: none)", 0,
         [](auto&) {
             GUITHREADINFO info = {sizeof info};
             HWND main = MainOrFail();
             // GetFocus knows only the calling thread's focus, so the system is asked about the
             // main window's thread. A dialog run on that same thread is covered too.
             GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info);
             Print(std::to_wstring(info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0));
         }},
        {"file-dialog", "file-dialog NAME [ms]: types NAME into an open/save dialog and presses OK", 1,
         [](auto& a) {
             HWND dialog = nullptr;
             // The dialog is taken from the same look that finds the field, so the OK button
             // pressed below belongs to the window that received the name.
             HWND field = WaitFor(TimeoutArg(a, 1), [&] { return FindControl(kFileNameFieldId, &dialog); });
             if (!field) Fail("timeout: no file dialog");
             DWORD_PTR r = 0;
             std::wstring name = DosPath(a[0]);
             if (!SendMessageTimeoutW(field, WM_SETTEXT, 0, LPARAM(name.c_str()), SMTO_ABORTIFHUNG, 5000, &r))
                 Fail("the file name field does not answer");
             HWND ok = GetDlgItem(dialog, IDOK);
             if (!ok) Fail("the file dialog has no OK button");
             PostClick(ok);
         }},
        {"file-filter", "file-filter INDEX [ms]: selects file type INDEX (from 1) of an open/save dialog; prints its text", 1,
         [](auto& a) {
             HWND combo = WaitFor(TimeoutArg(a, 1), [] { return FindControl(kFileTypeListId); });
             if (!combo) Fail("timeout: no file dialog with a file-type list");
             // The list counts from 0, so INDEX 2 selects item 1.
             const int index = ToInt(a[0]) - 1;
             DWORD_PTR r = 0;
             if (!SendMessageTimeoutW(combo, CB_SETCURSEL, index, 0, SMTO_ABORTIFHUNG, 5000, &r) || int(r) != index)
                 Fail("no file type " + ToUtf8(a[0]));
             // A program's CB_SETCURSEL notifies nobody: tell the dialog as a
             // user's choice would (Wine's dialog reads it on CBN_SELENDOK).
             for (WORD code : {WORD(CBN_SELCHANGE), WORD(CBN_SELENDOK)})
                 SendMessageTimeoutW(GetParent(combo), WM_COMMAND, MAKEWPARAM(kFileTypeListId, code), LPARAM(combo),
                                     SMTO_ABORTIFHUNG, 5000, &r);
             Print(TextOf(combo));
         }},
        {"drop", "drop PATH...: drops these files or folders onto the main window", 1,
         [](auto& a) { DropOnto(MainOrFail(), a); }},
        {"drop-on", "drop-on TEXT PATH...: drops these onto the window captioned TEXT or showing TEXT", 2,
         [](auto& a) {
             // The wait is fixed because everything after TEXT is a path; a timeout at the end
             // could not be told from a file name.
             HWND w = WaitFor(5000, [&] { return FindWindowByText(a[0]); });
             if (!w) Fail("no window " + ToUtf8(a[0]));
             DropOnto(w, std::vector<std::wstring>(a.begin() + 1, a.end()));
         }},
        {"wait-key-down", "wait-key-down VK [ms]: waits until virtual key VK is held down on the desktop's keyboard", 1,
         [](auto& a) {
             // Wine sets this state when it queues the key for the window,
             // so every key typed before it has been queued too.
             const int key = ToInt(a[0]);
             // The high bit says the key is down now. The low bit may only record an earlier
             // press, so it is masked out.
             if (!WaitFor(TimeoutArg(a, 1), [&] { return (GetAsyncKeyState(key) & 0x8000) != 0; }))
                 Fail("timeout: key " + ToUtf8(a[0]) + " is not down");
         }},
        {"wait-exit", "wait-exit [ms] [NAME]: waits until no process NAME (kovira.exe) runs", 0,
         [](auto& a) {
             // NAME comes second, so it can be given only together with a timeout.
             std::wstring name = a.size() > 1 ? a[1] : L"kovira.exe";
             if (!WaitFor(TimeoutArg(a, 0), [&] { return ProcessesNamed(name).empty(); }))
                 Fail("timeout: " + ToUtf8(name) + " still runs");
         }},
        {"wait-window", "wait-window TEXT [ms]: waits for a window captioned TEXT or showing TEXT; prints its caption", 1,
         [](auto& a) {
             HWND w = WaitFor(TimeoutArg(a, 1), [&] { return FindWindowByText(a[0]); });
             if (!w) Fail("timeout: no window " + ToUtf8(a[0]));
             Print(CaptionOf(w));
         }},
        {"wait-no-window", "wait-no-window TEXT [ms]: waits until no window is captioned TEXT or shows TEXT", 1,
         [](auto& a) {
             if (!WaitFor(TimeoutArg(a, 1), [&] { return !FindWindowByText(a[0]); }))
                 Fail("timeout: window " + ToUtf8(a[0]) + " is still shown");
         }},
        {"window-rect", "window-rect TEXT: prints x y width height of that window (or the main window for main)", 1,
         [](auto& a) {
             // The word "main" stands for the main window because its caption changes during a run
             // and could not be matched by a fixed text.
             HWND w = a[0] == L"main" ? MainOrFail() : FindWindowByText(a[0]);
             if (!w) Fail("no window " + ToUtf8(a[0]));
             RECT r{};
             GetWindowRect(w, &r);
             Print(std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) +
                   L" " + std::to_wstring(r.bottom - r.top));
         }},
        {"windows", "windows: prints class and caption of every visible top-level window", 0,
         [](auto&) {
             for (HWND w : TopLevelWindows()) Print(ClassOf(w) + L"\t" + CaptionOf(w));
         }},
    };
    return commands;
}

}  // namespace

// The command name is taken as it stands; only the arguments after it may be in hex form.
// Arguments are counted before the command runs. An unknown or missing name falls through to the
// full usage list and code 2.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::wstring> args;
    for (int i = 2; i < argc; ++i) args.push_back(DecodeArg(argv[i]));
    std::string name = argc > 1 ? ToUtf8(argv[1]) : "";
    for (const Entry& e : Commands()) {
        if (name != e.name) continue;
        Need(args, e.minArgs, e.usage);
        try {
            e.run(args);
            return 0;
        } catch (const Failure& f) {
            WriteOut(GetStdHandle(STD_ERROR_HANDLE), "KvDriver " + name + ": " + f.what + "\n");
            return 1;
        }
    }
    std::string usage = "usage: KvDriver COMMAND [ARGS]\n";
    for (const Entry& e : Commands()) usage += std::string("  ") + e.usage + "\n";
    WriteOut(GetStdHandle(STD_ERROR_HANDLE), usage);
    return 2;
}
