// Shell services: opening documents and links, the command line, the
// program's own version information.
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include "platform/win32/Unique.h"
#include "Win32Ui.h"
#include "Win32Window.h"
#include "platform/files/win32/Cp932Names.h"
#include "platform/text/CommandLine.h"
#include "platform/win32/WideText.h"

namespace {

// Code page 932 of `text` exactly; an empty text is one.
bool ExactCp932(const std::u16string& text, AnsiString& out) {
    out.clear();
    return text.empty() || LosslessCp932(text, out);
}

// One argument: exact, or with `paths` (in order, within it) taken as a
// user's paths and the rest exact.
bool ArgumentCp932(const std::u16string& argument, const std::vector<TextRange>& paths, AnsiString& out) {
    if (ExactCp932(argument, out)) return true;
    out.clear();
    std::size_t at = 0;
    AnsiString part;
    for (const TextRange& path : paths) {
        if (path.Begin < at || path.End < path.Begin || path.End > argument.size()) return false;
        if (!ExactCp932(argument.substr(at, path.Begin - at), part)) return false;
        out += part;
        if (!UserPathCp932(argument.substr(path.Begin, path.End - path.Begin), part)) return false;
        out += part;
        at = path.End;
    }
    if (!ExactCp932(argument.substr(at), part)) return false;
    out += part;
    return true;
}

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

bool CommandLineCp932(std::u16string_view line, const ArgumentPaths& paths, std::vector<AnsiString>& arguments,
                      std::u16string& unusable) {
    arguments.clear();
    unusable.clear();
    const std::vector<std::u16string> split = SplitCommandLine(line);
    for (std::size_t i = 0; i < split.size(); ++i) {
        const std::u16string& argument = split[i];
        AnsiString taken;
        if (i == 0) {
            // The program's own path, which nothing reads, is never refused.
            if (!UserPathCp932(argument, taken)) LosslessCp932(argument, taken);
        } else if (!ArgumentCp932(argument, paths(static_cast<int>(i), argument), taken)) {
            arguments.clear();
            unusable = argument;
            return false;
        }
        arguments.push_back(std::move(taken));
    }
    return true;
}

bool Win32Ui::TakeCommandLine(const ArgumentPaths& paths, std::vector<AnsiString>& arguments) {
    // Not CommandLineToArgvW: its backslash-quote escape turns a batch file's
    // /b:"D:\My Folder\" /q into one broken argument.
    const wchar_t* line = GetCommandLineW();
    const std::u16string wide(line, line + wcslen(line));
    std::u16string unusable;
    if (CommandLineCp932(wide, paths, arguments, unusable)) return true;
    ShowUnusablePathBox(std::wstring(unusable.begin(), unusable.end()), OwnerWindow(nullptr));
    return false;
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
