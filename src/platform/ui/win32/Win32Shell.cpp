// Shell services: opening documents and links, the command line, the
// program's own version information.
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include "platform/win32/Unique.h"
#include "Win32Ui.h"
#include "platform/text/CommandLine.h"
#include "platform/win32/WideText.h"

namespace {

bool Succeeded(HINSTANCE result) { return reinterpret_cast<INT_PTR>(result) > 32; }

// The program registered for ".htm" files, or empty.
std::wstring HtmlProgram() {
    wchar_t program[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (FAILED(AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, L".htm", L"open", program, &size)))
        return {};
    return program;
}

}  // namespace

void Win32Ui::ShellOpen(const AnsiString& file) {
    const std::wstring target = Wide(file);
    if (Succeeded(ShellExecuteW(nullptr, nullptr, target.c_str(), nullptr, nullptr, SW_SHOW))) return;
    if (file.compare(0, 7, "http://") != 0) return;
    // No handler for the address itself: hand it to the browser of ".htm"
    // files, as one quoted argument (an address holding a quote is not
    // passed on, it could split into further arguments).
    if (target.find(L'"') != std::wstring::npos) return;
    const std::wstring program = HtmlProgram();
    if (program.empty()) return;
    const std::wstring argument = L"\"" + target + L"\"";
    ShellExecuteW(nullptr, L"open", program.c_str(), argument.c_str(), nullptr, SW_SHOW);
}

std::vector<AnsiString> Win32Ui::CommandLine() {
    // Not CommandLineToArgvW: its backslash-quote escape turns a batch file's
    // /b:"D:\My Folder\" /q into one broken argument.
    const wchar_t* line = GetCommandLineW();
    const std::u16string wide(line, line + wcslen(line));
    std::vector<AnsiString> arguments;
    for (const std::u16string& argument : SplitCommandLine(wide)) arguments.push_back(Utf16ToCp932(argument));
    return arguments;
}

AnsiString Win32Ui::OwnVersionString(const AnsiString& name) {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return AnsiString();
    const wchar_t* self = path.c_str();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(self, &handle);
    if (size == 0) return AnsiString();
    UniqueHeapBlock block(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
    if (!block) return AnsiString();
    if (!GetFileVersionInfoW(self, 0, size, block.get())) return AnsiString();
    const std::wstring query = L"\\StringFileInfo\\041103A4\\" + Wide(name);
    void* value = nullptr;
    UINT valueLength = 0;
    if (!VerQueryValueW(block.get(), query.c_str(), &value, &valueLength) || !value) return AnsiString();
    const auto* text = static_cast<const wchar_t*>(value);
    return Narrow(text, wcsnlen(text, valueLength));
}
