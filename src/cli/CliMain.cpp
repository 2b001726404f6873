// Process entry of the command-line front end: `kovira` on Linux,
// kovira-cli.exe on Windows.
#include "KoviraCli.h"

#include <cstdio>

#include "Catalogue.h"
#include "Messages.h"
#include "platform/text/Cp932.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/files/win32/Win32FileSystem.h"
#include "platform/text/Cp932.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/files/posix/PosixFileSystem.h"
#ifdef KOVIRA_SMB
#include "platform/files/smb/SmbFileSystem.h"
#include "platform/files/smb/SmbWorkerProcesses.h"
#include "platform/text/Errors.h"
#endif
#endif

namespace {

#ifdef _WIN32
// Typed paths become full paths, as the window's pickers give them.
class WindowsPaths : public PathStyle {
public:
    AnsiString FromUser(const AnsiString& typed) override {
        const std::u16string wide16 = Cp932ToUtf16(typed);
        const std::wstring wide(wide16.begin(), wide16.end());
        const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        if (n == 0) return typed;
        std::wstring full(n, L'\0');
        const DWORD got = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
        full.resize(got);
        return Utf16ToCp932(std::u16string(full.begin(), full.end()));
    }
    AnsiString SeparatorsFromUser(const AnsiString& typed) override { return typed; }
    void AppendForUser(std::string_view path, AnsiString& out) override { out += path; }
};
#else
// A Linux path /srv/data/a.txt is named \srv\data\a.txt: the list's
// separators, so that a prefix conversion carries a list between systems.
class LinuxPaths : public PathStyle {
public:
    AnsiString FromUser(const AnsiString& typed) override {
        // "." is the current folder itself, not a name "." below it.
        AnsiString path = typed == "." ? AnsiString() : typed;
        // A URL smb://host/share/... is absolute: smb:\\host\share\...
        const bool url = path.size() >= 6 && SameText(path.substr(0, 6), "smb://");
        if (!url && (path.empty() || path[0] != '/')) {
            char cwd[PATH_MAX];
            if (getcwd(cwd, sizeof cwd)) {
                std::vector<AnsiString> converted;
                std::string bad;
                char* argv[] = {nullptr, cwd};
                if (ProcessArguments(2, argv, converted, bad) && !converted.empty())
                    path = converted[0] + "/" + path;
            }
        }
        return SeparatorsFromUser(path);
    }
    AnsiString SeparatorsFromUser(const AnsiString& typed) override {
        RefuseUnusableUrl(typed);
        AnsiString path = typed;
        // Only a single-byte '/' is a separator; code page 932 has no trail byte 0x2F.
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }
    void AppendForUser(std::string_view path, AnsiString& out) override {
        // A 0x5C trail byte (表 is 0x95 0x5C) stays part of its character.
        const std::size_t start = out.size();
        out += path;
        for (std::size_t i = start; i < out.size(); i += CharLen(out, i))
            if (out[i] == '\\') out[i] = '/';
    }

private:
    // Every typed path passes here (FOLDER, -b, LIST, both sides of -c):
    // a URL that names no server the library would reach as meant is
    // refused at once, with its reason.
    static void RefuseUnusableUrl(const AnsiString& typed) {
        if (typed.size() < 6 || !SameText(typed.substr(0, 6), "smb://")) return;
        const AnsiString server = typed.substr(6, typed.find('/', 6) - 6);
        // Said without the URL: what it holds before "@" may be a password.
        if (server.find('@') != AnsiString::npos)
            throw Exception(climsg::UserInUrl().substr(climsg::Prefix("").size()));
#ifdef KOVIRA_SMB
        std::string unused;
        AnsiString why;
        if (!server.empty() && !SmbServerForLibrary(Cp932ToUtf8(server), unused, why))
            throw Exception(climsg::UnusableUrl(typed, why).substr(climsg::Prefix("").size()));
#endif
    }
};

#ifdef KOVIRA_SMB
// The password, typed on the terminal without echo; false without one.
// The terminal as it was before a prompt turned its echo off, and the
// handlers the prompt stood in for: a signal at the prompt gives the
// terminal its echo back first, then goes where it would have gone.
int promptTty = -1;
struct termios promptSaved;
const int PromptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction promptFormer[4];

extern "C" void SignalAtPrompt(int signal) {
    tcsetattr(promptTty, TCSANOW, &promptSaved);
    for (int i = 0; i < 4; ++i) {
        if (PromptSignals[i] != signal) continue;
        const struct sigaction& former = promptFormer[i];
        if (former.sa_handler == SIG_IGN) return;
        if (former.sa_handler == SIG_DFL || (former.sa_flags & SA_SIGINFO)) {
            ::signal(signal, SIG_DFL);
            raise(signal);
            return;
        }
        former.sa_handler(signal);  // the run's own: it stops after its row
    }
}

// The password, typed on the terminal without echo; false without one,
// and when a signal came at the prompt.
bool AskOnTerminal(const std::string& prompt, std::string& password) {
    if (!isatty(STDIN_FILENO)) return false;
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) return false;
    const bool quiet = tcgetattr(tty, &promptSaved) == 0;
    if (quiet) {
        promptTty = tty;
        struct sigaction at = {};
        at.sa_handler = SignalAtPrompt;  // no SA_RESTART: the read ends
        sigemptyset(&at.sa_mask);
        for (int i = 0; i < 4; ++i) {
            sigaction(PromptSignals[i], &at, &promptFormer[i]);
            // One the program was started to ignore stays ignored.
            if (promptFormer[i].sa_handler == SIG_IGN) sigaction(PromptSignals[i], &promptFormer[i], nullptr);
        }
        struct termios silent = promptSaved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(tty, TCSAFLUSH, &silent);
    }
    if (write(tty, prompt.data(), prompt.size()) < 0) {}
    password.clear();
    char c;
    ssize_t got;
    while ((got = read(tty, &c, 1)) == 1 && c != '\n') password += c;
    if (quiet) {
        tcsetattr(tty, TCSAFLUSH, &promptSaved);
        for (int i = 0; i < 4; ++i) sigaction(PromptSignals[i], &promptFormer[i], nullptr);
    }
    if (write(tty, "\n", 1) < 0) {}
    close(tty);
    return got == 1;
}

class SmbServerLogin : public ServerLogin {
public:
    SmbServerLogin(SmbFileSystem& smb, FileSystem& local) : smb_(smb), local_(local) {
        LoginFromEnvironment(login_);
        login_.Ask = AskOnTerminal;
        smb_.SetLogin(login_);
    }
    ~SmbServerLogin() override { ForgetPassword(login_); }
    bool UseAuthenticationFile(const AnsiString& path, AnsiString& why) override {
        std::string text;
        try {
            text = local_.ReadWholeFile(path);
        } catch (const Exception& e) {
            why = e.Message;
            return false;
        }
        if (!ReadAuthenticationFile(text, login_, why)) return false;
        smb_.SetLogin(login_);
        return true;
    }
    void WorkersAsked(unsigned jobs) override { smb_.StartHelpersEarly(jobs != 1); }

private:
    SmbFileSystem& smb_;
    FileSystem& local_;
    SmbLogin login_;
};
#endif
#endif

}  // namespace

int main(int argc, char** argv) {
    StartCatalogue();
#if !defined(_WIN32) && defined(KOVIRA_SMB)
    // The helper of a run's SMB workers, which the run starts itself with
    // its socket in place; nothing a user types starts one.
    struct stat control;
    if (argc == 2 && std::strcmp(argv[1], WorkerMotherArgument) == 0 && fstat(WorkerMotherSocket, &control) == 0 &&
        S_ISSOCK(control.st_mode))
        return ServeSmbWorkers(WorkerMotherSocket);
    AllowSmbWorkerProcesses();
#endif
    std::vector<AnsiString> args;
    std::string unconvertible;
    Terminal& terminal = ProcessTerminal();
    if (!ProcessArguments(argc, argv, args, unconvertible)) {
#ifdef _WIN32
        // The console takes code page 932 (or its own): the argument is
        // shown with "?" where it has no such character.
        terminal.Err(climsg::ArgumentWithoutCp932Form(Utf8ToCp932(unconvertible)));
#else
        // Said with the argument in the terminal's own bytes: it has no
        // code page 932 text to go through the terminal's conversion.
        const std::string message = Cp932ToUtf8(climsg::ArgumentWithoutCp932Form("%1"));
        const std::size_t at = message.find("%1");
        std::fprintf(stderr, "%s%s%s\n", message.substr(0, at).c_str(), unconvertible.c_str(),
                     at == std::string::npos ? "" : message.substr(at + 2).c_str());
#endif
        return ExitUnusable;
    }
#ifdef _WIN32
    WindowsPaths paths;
    return RunKoviraCli(args, Win32Files(), paths, terminal);
#else
    LinuxPaths paths;
#ifdef KOVIRA_SMB
    SmbFileSystem smb(PosixFiles());
    RoutedFileSystem files(PosixFiles(), smb);
    SmbServerLogin login(smb, PosixFiles());
    return RunKoviraCli(args, files, paths, terminal, &login);
#else
    return RunKoviraCli(args, PosixFiles(), paths, terminal);
#endif
#endif
}
