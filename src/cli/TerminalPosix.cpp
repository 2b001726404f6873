// Linux: arguments and output in UTF-8, converted with iconv.
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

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

class PosixTerminal : public Terminal {
public:
    PosixTerminal() {
        // A pipe or a file takes the row lines in large blocks (glibc's
        // default is the device's block size, 4 KB for most, and it takes
        // a size only with a buffer).
        static char buffer[1 << 16];
        if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    }
    void Out(const AnsiString& line) override {
        ClearStatus();
        // A row line of ASCII (most paths) is its own UTF-8: written as it is.
        if (std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            std::fwrite(line.data(), 1, line.size(), stdout);
        } else {
            const std::string text = Cp932ToUtf8(line);
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
        std::fputc('\n', stdout);
    }
    void Err(const AnsiString& line) override {
        ClearStatus();
        std::fflush(stdout);
        const std::string text = Cp932ToUtf8(line);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
    bool ErrIsTerminal() override { return isatty(STDERR_FILENO) == 1; }
    void Status(const AnsiString& text) override {
        std::fflush(stdout);
        const std::string line = Cp932ToUtf8(text);
        std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
        std::fflush(stderr);
        shown_ = !text.empty();
    }

private:
    void ClearStatus() {
        if (!shown_) return;
        std::fputs("\r\x1b[K", stderr);
        shown_ = false;
    }
    bool shown_ = false;
};

}  // namespace

Terminal& ProcessTerminal() {
    static PosixTerminal terminal;
    return terminal;
}

bool ProcessArguments(int argc, char** argv, std::vector<AnsiString>& args, std::string& unconvertible) {
    for (int i = 1; i < argc; ++i) {
        AnsiString converted;
        if (!Convert("CP932", "UTF-8", argv[i], converted)) {
            unconvertible = argv[i];
            return false;
        }
        args.push_back(converted);
    }
    return true;
}
