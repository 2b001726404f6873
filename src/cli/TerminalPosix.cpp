// Linux: arguments and output in UTF-8, converted with iconv.
#include <iconv.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "Catalogue.h"
#include "Messages.h"
#include "Terminal.h"
#include "platform/text/Cp932.h"

namespace {

// Strict conversion: false when any character has no place in the target.
bool Convert(const char* to, const char* from, const std::string& in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.assign(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) &&
                    iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return ok;
}

// The signal that asked the run to stop (SIGPIPE for a closed pipe); 0: none.
volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
    if (stopSignal == 0) stopSignal = signal;
}

// Set by SIGWINCH: the terminal's size is to be read again.
volatile std::sig_atomic_t resized = 0;

class PosixTerminal : public Terminal {
public:
    PosixTerminal() {
        // A pipe or a file takes the row lines in large blocks (glibc's
        // default is the device's block size, 4 KB for most, and it takes
        // a size only with a buffer).
        static char buffer[1 << 16];
        if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
        struct stat st {};
        outIsPipe_ = fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode);
        outIsTerminal_ = isatty(STDOUT_FILENO) == 1;
    }
    void Out(const AnsiString& line) override {
        // Only a row for the same terminal takes the status line's place.
        if (outIsTerminal_) ClearStatus();
        if (outDead_) return;
        // A row line of ASCII (most paths) is its own UTF-8: written as it is.
        if (std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            std::fwrite(line.data(), 1, line.size(), stdout);
        } else {
            const std::string text = Cp932ToUtf8(line);
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
        std::fputc('\n', stdout);
        // A reader at the other end of a pipe (less, head) sees the rows
        // within 20 ms, and a run learns as soon that it has gone.
        if (outIsPipe_) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastFlush_ >= std::chrono::milliseconds(20)) {
                std::fflush(stdout);
                lastFlush_ = now;
            }
        }
        Check(stdout, outDead_, "stdout");
    }
    void Err(const AnsiString& line) override {
        ClearStatus();
        FlushOut();
        if (errDead_) return;
        const std::string text = Cp932ToUtf8(line);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
        Check(stderr, errDead_, "stderr");
    }
    void OutBytes(std::string_view bytes) override {
        if (outIsTerminal_) ClearStatus();
        if (outDead_) return;
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        Check(stdout, outDead_, "stdout");
    }
    bool FlushOutBytes() override {
        FlushOut();
        return !outDead_;
    }
    int ReadStdin(std::string& bytes) override {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got > 0) bytes.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0) return 0;
            else if (errno != EINTR) return errno;
        }
    }
    bool ErrIsTerminal() override { return isatty(STDERR_FILENO) == 1; }
    std::size_t Columns() override {
        if (!watching_) {
            // Told of every resize from the first question on.
            struct sigaction action {};
            action.sa_handler = [](int) { resized = 1; };
            action.sa_flags = SA_RESTART;
            sigemptyset(&action.sa_mask);
            sigaction(SIGWINCH, &action, nullptr);
            watching_ = true;
            resized = 1;
        }
        if (resized) {
            resized = 0;
            struct winsize size {};
            columns_ = ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
        }
        return columns_;
    }
    void Status(const AnsiString& text) override {
        // stdout goes first only for Out and Err: the status line is drawn on
        // a terminal alone, and stdout is then that terminal (line-buffered,
        // nothing held back) or elsewhere. Flushing here would wait on a
        // slow reader of stdout with the line undrawn.
        if (errDead_) return;
        const std::string line = Cp932ToUtf8(text);
        std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
        std::fflush(stderr);
        Check(stderr, errDead_, "stderr");
        shown_ = !text.empty();
    }

    void CatchStops() override {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction old {};
            if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
            struct sigaction on {};
            on.sa_handler = OnStopSignal;
            sigemptyset(&on.sa_mask);
            // A second Ctrl+C ends the process at once, as its user then wants.
            on.sa_flags = SA_RESTART | (signal == SIGINT ? SA_RESETHAND : 0);
            sigaction(signal, &on, nullptr);
        }
        // A closed pipe becomes a failed write, which stops the run.
        std::signal(SIGPIPE, SIG_IGN);
        catching_ = true;
    }
    bool StopRequested() override { return stopSignal != 0; }
    AnsiString StopCause() override {
        switch (stopSignal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return AnsiString();
        }
    }
    int StopStatus() override { return 128 + stopSignal; }
    AnsiString WriteFailure() override {
        FlushOut();
        return failure_;
    }
    void RunOver(bool stopped) override {
        FlushOut();
        const int signal = stopSignal;
        if (!stopped || signal == 0) return;
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }

private:
    void FlushOut() {
        if (outDead_) return;
        std::fflush(stdout);
        Check(stdout, outDead_, "stdout");
    }
    // After a failed write the stream takes nothing more: a closed pipe
    // stops the run; any other failure is kept to be reported.
    void Check(std::FILE* stream, bool& dead, const char* name) {
        if (dead || !std::ferror(stream)) return;
        const int error = errno;
        dead = true;
        if (error == EPIPE && catching_) {
            OnStopSignal(SIGPIPE);
        } else if (error != EPIPE && failure_.empty()) {
            failure_ = climsg::CannotWriteStream(name, SystemReason(error));
        }
    }
    void ClearStatus() {
        if (!shown_) return;
        if (!errDead_) std::fputs("\r\x1b[K", stderr);
        shown_ = false;
    }
    bool shown_ = false;
    bool outIsTerminal_ = false;
    bool watching_ = false;
    std::size_t columns_ = 0;
    bool outIsPipe_ = false;
    bool outDead_ = false;
    bool errDead_ = false;
    bool catching_ = false;
    AnsiString failure_;
    std::chrono::steady_clock::time_point lastFlush_;
};

}  // namespace

Terminal& ProcessTerminal() {
    static PosixTerminal terminal;
    return terminal;
}

bool ProcessArguments(int argc, char** argv, std::vector<AnsiString>& args, std::string& unconvertible) {
    for (int i = 1; i < argc; ++i) {
        AnsiString converted;
        std::string back;
        // Exactly, both ways: U+301C (the wave dash Linux input methods
        // type) goes to 0x81 0x60, which is U+FF5E, another name.
        if (!Convert("CP932", "UTF-8", argv[i], converted) || !Convert("UTF-8", "CP932", converted, back) ||
            back != argv[i]) {
            unconvertible = argv[i];
            return false;
        }
        args.push_back(converted);
    }
    return true;
}
