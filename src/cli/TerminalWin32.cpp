// Windows: arguments from the wide command line, output in the console's
// code page (WriteConsoleW when the stream is the console itself).
#include <windows.h>

#include <cstdio>

#include "Terminal.h"
#include "platform/text/CommandLine.h"
#include "platform/text/Cp932.h"

namespace {

std::wstring Wide(const AnsiString& s) {
    const std::u16string u = Cp932ToUtf16(s);
    return std::wstring(u.begin(), u.end());
}

bool IsConsole(HANDLE h) {
    DWORD mode = 0;
    return GetConsoleMode(h, &mode) != 0;
}

void Write(HANDLE h, const AnsiString& text) {
    const std::wstring wide = Wide(text);
    DWORD written = 0;
    if (IsConsole(h)) {
        WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // Redirected: the bytes of the console's code page, as other console programs write.
    UINT codePage = GetConsoleOutputCP();
    if (codePage == 0) codePage = GetACP();
    const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string bytes(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n, nullptr,
                            nullptr);
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

class Win32Terminal : public Terminal {
public:
    void Out(const AnsiString& line) override {
        ClearStatus();
        Write(GetStdHandle(STD_OUTPUT_HANDLE), line + "\r\n");
    }
    void Err(const AnsiString& line) override {
        ClearStatus();
        Write(GetStdHandle(STD_ERROR_HANDLE), line + "\r\n");
    }
    bool ErrIsTerminal() override { return IsConsole(GetStdHandle(STD_ERROR_HANDLE)); }
    void Status(const AnsiString& text) override {
        // Blanks over what is left of a longer line before.
        AnsiString line = "\r" + text;
        if (text.size() < width_) line.append(width_ - text.size(), ' ');
        line += "\r" + text;
        Write(GetStdHandle(STD_ERROR_HANDLE), line);
        width_ = text.size();
    }

private:
    void ClearStatus() {
        if (width_ == 0) return;
        Write(GetStdHandle(STD_ERROR_HANDLE), "\r" + AnsiString(width_, ' ') + "\r");
        width_ = 0;
    }
    std::size_t width_ = 0;
};

}  // namespace

Terminal& ProcessTerminal() {
    static Win32Terminal terminal;
    return terminal;
}

bool ProcessArguments(int, char**, std::vector<AnsiString>& args, std::string& unconvertible) {
    // The wide command line, not argv: argv went through the ANSI code page,
    // which bends names best-fit. Split as kovira.exe splits it, so that a
    // batch line such as /b:"D:\My Folder\" /q carries over unchanged.
    const wchar_t* line = GetCommandLineW();
    const std::u16string whole(line, line + wcslen(line));
    const std::vector<std::u16string> parts = SplitCommandLine(whole);
    bool ok = true;
    for (std::size_t i = 1; i < parts.size() && ok; ++i) {
        const std::wstring arg(parts[i].begin(), parts[i].end());
        BOOL lossy = FALSE;
        const int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, arg.data(), static_cast<int>(arg.size()),
                                          nullptr, 0, nullptr, &lossy);
        AnsiString bytes(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
        if (n > 0)
            WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, arg.data(), static_cast<int>(arg.size()), bytes.data(), n,
                                nullptr, &lossy);
        if (lossy || (n == 0 && !arg.empty())) {
            const int u = WideCharToMultiByte(CP_UTF8, 0, arg.data(), static_cast<int>(arg.size()), nullptr, 0,
                                              nullptr, nullptr);
            unconvertible.assign(static_cast<std::size_t>(u > 0 ? u : 0), '\0');
            if (u > 0)
                WideCharToMultiByte(CP_UTF8, 0, arg.data(), static_cast<int>(arg.size()), unconvertible.data(), u,
                                    nullptr, nullptr);
            ok = false;
        } else {
            args.push_back(bytes);
        }
    }
    return ok;
}
