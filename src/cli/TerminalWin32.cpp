// Windows: arguments from the wide command line, output in the console's
// code page (WriteConsoleW when the stream is the console itself).
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include "Catalogue.h"
#include "Messages.h"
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

// One output stream, looked at once: under Wine asking a handle whether it
// is a console, or the console its code page, is a round trip to the
// server, which per line cost more than the line's row.
class Stream {
public:
    explicit Stream(DWORD which)
        : handle_(GetStdHandle(which)), console_(IsConsole(handle_)), pipe_(GetFileType(handle_) == FILE_TYPE_PIPE) {
        codePage_ = GetConsoleOutputCP();
        if (codePage_ == 0) codePage_ = GetACP();
    }
    ~Stream() { Flush(); }

    bool Console() const { return console_; }

    // Written at once to a console; kept until `Flush` or a full buffer
    // when redirected, so that a long run's lines are not a write each.
    void Write(const AnsiString& text, bool buffered) {
        const std::wstring wide = Wide(text);
        DWORD written = 0;
        if (failed_ != 0) return;
        if (console_) {
            WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
            return;
        }
        // Redirected: the bytes of the console's code page, as other console programs write.
        const int n = WideCharToMultiByte(codePage_, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                          nullptr, nullptr);
        if (n <= 0) return;
        const std::size_t at = pending_.size();
        pending_.resize(at + static_cast<std::size_t>(n));
        WideCharToMultiByte(codePage_, 0, wide.data(), static_cast<int>(wide.size()), pending_.data() + at, n,
                            nullptr, nullptr);
        // A reader at the other end of a pipe sees the rows within 20 ms,
        // and a run learns as soon that it has gone.
        if (!buffered || pending_.size() >= (1u << 16) || (pipe_ && GetTickCount64() - flushed_ >= 20)) Flush();
    }

    void Flush() {
        if (pipe_) flushed_ = GetTickCount64();
        std::size_t done = 0;
        while (done < pending_.size() && failed_ == 0) {
            DWORD written = 0;
            if (!WriteFile(handle_, pending_.data() + done, static_cast<DWORD>(pending_.size() - done), &written,
                           nullptr)) {
                failed_ = GetLastError();  // the rest has nowhere to go
                if (failed_ == 0) failed_ = ERROR_WRITE_FAULT;
            } else if (written == 0) {
                failed_ = ERROR_WRITE_FAULT;
            }
            done += written;
        }
        pending_.clear();
    }

    // Bytes as they are: a list, code page 932 with its own line ends. A
    // console is shown their text.
    void WriteBytes(std::string_view bytes) {
        if (failed_ != 0) return;
        if (console_) {
            Write(AnsiString(bytes), false);
            return;
        }
        pending_.append(bytes);
        if (pending_.size() >= (1u << 16)) Flush();
    }

    // The system's error code of the first failed write; 0 while none failed.
    DWORD Failed() const { return failed_; }

private:
    HANDLE handle_;
    bool console_;
    bool pipe_;
    ULONGLONG flushed_ = 0;
    UINT codePage_;
    std::string pending_;
    DWORD failed_ = 0;
};

// What asked the run to stop: the console event + 1, or PipeClosed; 0: none.
constexpr LONG PipeClosed = 100;
volatile LONG stopEvent = 0;
// Set once the run is over, for a console that is being closed.
HANDLE runOver = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
    InterlockedCompareExchange(&stopEvent, static_cast<LONG>(type) + 1, 0);
    // Once this returns after the console closed, the system ends the
    // process: it waits (the system allows 5 s) for the current row to end
    // and the undo list to be put in place.
    if (type == CTRL_CLOSE_EVENT && runOver) WaitForSingleObject(runOver, 4500);
    return TRUE;
}

// Windows says ERROR_NO_DATA for a pipe whose reader has gone; Wine, on a
// Unix pipe, ERROR_PIPE_NOT_CONNECTED.
bool IsClosedPipe(DWORD error) {
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

class Win32Terminal : public Terminal {
public:
    void Out(const AnsiString& line) override {
        ClearStatus();
        out_.Write(line + "\r\n", true);
        Check();
    }
    void Err(const AnsiString& line) override {
        ClearStatus();
        // What stdout holds comes first: both may go to the same file.
        out_.Flush();
        err_.Write(line + "\r\n", false);
        Check();
    }
    void OutBytes(std::string_view bytes) override {
        ClearStatus();
        out_.WriteBytes(bytes);
        Check();
    }
    bool FlushOutBytes() override {
        out_.Flush();
        Check();
        return out_.Failed() == 0;
    }
    int ReadStdin(std::string& bytes) override {
        const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        char buffer[1 << 16];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr)) {
                const DWORD error = GetLastError();
                // The writer of a pipe has closed it: the end of the input.
                return error == ERROR_BROKEN_PIPE ? 0 : static_cast<int>(error);
            }
            if (got == 0) return 0;
            bytes.append(buffer, got);
        }
    }
    bool ErrIsTerminal() override { return err_.Console(); }
    // Read at every draw (at most ten a second): a console says its size
    // when asked, and a resized window is seen at the next draw.
    std::size_t Columns() override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
        return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    }
    void Status(const AnsiString& text) override {
        out_.Flush();
        // Blanks over what is left of a longer line before.
        AnsiString line = "\r" + text;
        if (text.size() < width_) line.append(width_ - text.size(), ' ');
        line += "\r" + text;
        err_.Write(line, false);
        width_ = text.size();
        Check();
    }

    void CatchStops() override {
        runOver = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
        catching_ = true;
    }
    bool StopRequested() override { return stopEvent != 0; }
    AnsiString StopCause() override {
        switch (stopEvent) {
        case CTRL_C_EVENT + 1: return "Ctrl+C";
        case CTRL_BREAK_EVENT + 1: return "Ctrl+Break";
        case CTRL_CLOSE_EVENT + 1: return climsg::ConsoleClosed();
        default: return AnsiString();
        }
    }
    // A process ended by Ctrl+C ends with STATUS_CONTROL_C_EXIT; a closed
    // pipe has no such code, and takes the system's error for it.
    int StopStatus() override {
        return stopEvent == PipeClosed ? ERROR_BROKEN_PIPE : static_cast<int>(0xC000013AL);
    }
    AnsiString WriteFailure() override {
        out_.Flush();
        Check();
        return failure_;
    }
    void RunOver(bool) override {
        out_.Flush();
        if (runOver) SetEvent(runOver);
    }

private:
    // A closed pipe stops the run; any other failure is kept to be reported.
    void Check() {
        for (const auto& [stream, name] : {std::pair<Stream*, const char*>{&out_, "stdout"}, {&err_, "stderr"}}) {
            const DWORD error = stream->Failed();
            if (error == 0) continue;
            if (IsClosedPipe(error)) {
                if (catching_) InterlockedCompareExchange(&stopEvent, PipeClosed, 0);
            } else if (failure_.empty()) {
                failure_ = climsg::CannotWriteStream(name, SystemReason(static_cast<int>(error)));
            }
        }
    }
    void ClearStatus() {
        if (width_ == 0) return;
        err_.Write("\r" + AnsiString(width_, ' ') + "\r", false);
        width_ = 0;
    }
    // Destroyed in the reverse order: stdout's last lines before stderr's.
    Stream err_{STD_ERROR_HANDLE};
    Stream out_{STD_OUTPUT_HANDLE};
    std::size_t width_ = 0;
    bool catching_ = false;
    AnsiString failure_;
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
