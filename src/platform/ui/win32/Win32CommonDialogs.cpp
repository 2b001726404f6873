// The file-open/save dialogs and the shell's folder browser.
#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <stdexcept>

#include "platform/win32/Unique.h"
#include "Win32Peers.h"
#include "Win32Ui.h"
#include "Win32Window.h"
#include "platform/win32/WideText.h"

namespace {

// "caption|pattern|caption|pattern" -> NUL-separated with a final double
// NUL. Split after conversion: 0x7C can be the second byte of a character.
std::wstring FilterList(const AnsiString& filter) {
    std::wstring list = Wide(filter);
    for (wchar_t& c : list)
        if (c == L'|') c = L'\0';
    list.push_back(L'\0');
    list.push_back(L'\0');
    return list;
}

// The dialogs may move the current folder; url.dat and the help page are
// looked up there, so it is put back.
class KeepCurrentFolder {
public:
    KeepCurrentFolder() {
        const DWORD length = GetCurrentDirectoryW(0, nullptr);
        folder_.resize(length);
        folder_.resize(GetCurrentDirectoryW(length, folder_.data()));
    }
    ~KeepCurrentFolder() {
        if (!folder_.empty()) SetCurrentDirectoryW(folder_.c_str());
    }
    KeepCurrentFolder(const KeepCurrentFolder&) = delete;
    KeepCurrentFolder& operator=(const KeepCurrentFolder&) = delete;

private:
    std::wstring folder_;
};

// comdlg32 is loaded when a file dialog is first wanted, not at start: it
// brings the print spooler with it, under Wine about 9 MB of every window's
// memory that a run from the command line never uses. Only the system
// folder is searched, so no file beside a list can stand in for it.
using FileDialogCall = BOOL(WINAPI*)(LPOPENFILENAMEW);
FileDialogCall FileDialogEntry(bool save) {
    static const HMODULE module = LoadLibraryExW(L"comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    FARPROC entry = module ? GetProcAddress(module, save ? "GetSaveFileNameW" : "GetOpenFileNameW") : nullptr;
    if (!entry) throw std::runtime_error("the file dialog cannot be opened (comdlg32.dll)");
    return reinterpret_cast<FileDialogCall>(reinterpret_cast<void*>(entry));
}

int CALLBACK BrowseCallback(HWND hwnd, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED) SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

bool Win32Ui::ExecuteFileDialog(TOpenDialog& dialog, bool save, TForm* owner) {
    MemoPeer::FlushAll();
    const std::wstring filter = FilterList(dialog.Filter);
    const std::wstring initialDir = Wide(dialog.InitialDir);
    AnsiString extension = dialog.DefaultExt;
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    const std::wstring defaultExt = Wide(extension);
    const std::wstring title = Wide(dialog.Title);
    std::wstring file = Wide(dialog.FileName);
    file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');

    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = OwnerWindow(owner);
    ofn.lpstrFilter = dialog.Filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(dialog.FilterIndex);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
    if (dialog.OverwritePrompt) ofn.Flags |= OFN_OVERWRITEPROMPT;
    if (dialog.HideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
    if (dialog.EnableSizing) ofn.Flags |= OFN_ENABLESIZING;

    const FileDialogCall show = FileDialogEntry(save);
    BOOL chosen;
    {
        KeepCurrentFolder keep;
        chosen = show(&ofn);
    }
    if (!chosen) return false;
    // A name that cannot be used ends the command as a cancel does.
    AnsiString fileName;
    if (!TakeUserPath(file.c_str(), OwnerWindow(owner), fileName)) return false;
    dialog.FileName = fileName;
    dialog.FilterIndex = static_cast<int>(ofn.nFilterIndex);
    return true;
}

AnsiString Win32Ui::BrowseForFolder(const AnsiString& title, const AnsiString& initialFolder, TForm* owner) {
    MemoPeer::FlushAll();
    wchar_t initial[MAX_PATH] = {};
    const std::wstring wideInitial = Wide(CutToBytes(initialFolder, MAX_PATH - 1));
    wideInitial.copy(initial, std::min<std::size_t>(wideInitial.size(), MAX_PATH - 1));
    wchar_t displayName[MAX_PATH] = {};
    const std::wstring wideTitle = Wide(title);

    BROWSEINFOW info = {};
    info.hwndOwner = OwnerWindow(owner);
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = wideTitle.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = &BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(initial);

    UniqueItemIdList chosen(SHBrowseForFolderW(&info));
    if (!chosen) return AnsiString();
    // The Ex form takes a buffer of any size: a folder deeper than MAX_PATH
    // is returned whole instead of failing like a cancel.
    std::wstring path(32768, L'\0');
    if (!SHGetPathFromIDListEx(chosen.get(), path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT))
        return AnsiString();
    path.resize(wcslen(path.c_str()));
    AnsiString folder;
    if (!TakeUserPath(path, OwnerWindow(owner), folder)) return AnsiString();
    return folder;
}
