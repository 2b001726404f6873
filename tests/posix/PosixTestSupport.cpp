/*
 * Builds the files, links, sockets and raw attribute values the posix tests need, and reads
 * results back with system calls instead of the file services under test. Shell is the one way to
 * bash and the helper scripts, Quote keeps paths intact on that way, and even a TempFolder is
 * removed through it. GetXattr, KindOf and Mode answer a failure with a value instead of throwing.
 */
#include "PosixTestSupport.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/text/Cp932.h"

#ifndef KOVIRA_POSIX_TEST_DIR
#error "KOVIRA_POSIX_TEST_DIR names the folder of lib-ntfs.sh and lib-samba.sh"
#endif

namespace posixtest {

// An empty TMPDIR counts as unset. mkdtemp writes the chosen name over the X's in place, so it
// needs a writable, NUL-terminated copy, from which path_ is then taken.
TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kovira-posix.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempFolder::~TempFolder() {
    // --one-file-system: a volume a failed test left mounted is not emptied.
    Shell("rm -rf --one-file-system " + Quote(path_));
}

// A character takes at least one byte in UTF-8 and at most two in code page 932, so twice the
// input is room enough. iconv counts outLeft down, and what remains is cut off.
AnsiString Cp932(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("test text without a code page 932 form");
    out.resize(out.size() - outLeft);
    return out;
}

AnsiString ListPath(const std::string& utf8Path) {
    std::string backslashed = utf8Path;
    // Replaced while still UTF-8, where a '/' byte is never part of a longer character. In code
    // page 932 a second byte can itself be 0x5C, the backslash, as in 表.
    for (char& c : backslashed)
        if (c == '/') c = '\\';
    return Cp932(backslashed);
}

std::string Hex(const char* digits) {
    std::string out;
    for (const char* p = digits; p[0] && p[1]; p += 2) out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    return out;
}

std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, so that 0xdd gives the indexes 13 and 13; a signed char would shift to a negative
    // one.
    for (const unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string Show(const AnsiString& cp932) { return Cp932ToUtf8(cp932); }

void MakeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

void MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("mkdir " + path);
}

// Any failure gives nullopt, also a missing file or a value over 4096 bytes. NULs inside a value
// are kept.
std::optional<std::string> GetXattr(const std::string& path, const char* name) {
    char buffer[4096];
    const ssize_t n = lgetxattr(path.c_str(), name, buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

void SetXattr(const std::string& path, const char* name, const std::string& value) {
    if (lsetxattr(path.c_str(), name, value.data(), value.size(), 0) != 0)
        throw std::runtime_error("setxattr " + path + " " + name);
}

const char* const SpecialNames[3] = {"link", "fifo", "sock"};

void MakeSpecials(const std::string& folder) {
    if (symlink("target.txt", (folder + "/link").c_str()) != 0) throw std::runtime_error("symlink in " + folder);
    if (mkfifo((folder + "/fifo").c_str(), 0644) != 0) throw std::runtime_error("mkfifo in " + folder);
    const std::string sock = folder + "/sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (sock.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + sock);
    std::memcpy(address.sun_path, sock.c_str(), sock.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // bind makes the socket's entry in the folder, and it stays there after the descriptor is
    // closed.
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    if (!bound) throw std::runtime_error("bind " + sock);
}

std::string KindOf(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = readlink(path.c_str(), target, sizeof target);
        // readlink adds no NUL, so its count sets the length.
        return "link -> " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISSOCK(st.st_mode)) return "socket";
    if (S_ISDIR(st.st_mode)) return "folder";
    if (S_ISREG(st.st_mode)) return "file " + std::to_string(st.st_size) + " bytes";
    return "device";
}

void SetMtime(const std::string& path, long long seconds) {
    const struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("utimensat " + path);
}

// ~0u lies outside the 07777 mask, so a failure can't be taken for a mode.
unsigned Mode(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : ~0u;
}

void UsePathAndLetterRows(OptionSet& options) {
    options.ListType = ListKind::Absolute;
    options.FileColumn = 0;
    options.AtbColumn = 1;
}

std::string Quote(const std::string& word) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped one
    // and opens it again: it's becomes 'it'\''s'.
    for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool Shell(const std::string& script, std::string* out) {
    const std::string dir = KOVIRA_POSIX_TEST_DIR;
    // The daemons a script starts stop once this test program is gone.
    const std::string command = "KOVIRA_TEST_OWNER=" + std::to_string(getpid()) + " bash -c " + Quote(". " + Quote(dir + "/lib-ntfs.sh") + " && . " +
                                                   Quote(dir + "/lib-samba.sh") + " && " + script);
    // popen hands the command to sh, hence the outer Quote round all that bash is to run and the
    // inner ones round the library paths.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = pclose(pipe);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Filled in for a failed script too, so that its output can explain the failure.
    if (out) *out = text;
    return status == 0;
}

std::string DosShape(const std::optional<std::string>& value) {
    if (!value) return "(none)";
    const std::string& v = *value;
    const std::size_t nul = v.find('\0');
    const std::string text = v.substr(0, nul);
    if (nul == std::string::npos || nul + 1 == v.size()) return "text " + text;
    // This is nul + 1 rounded up to an even offset: a NUL at 4, after "0x23", puts the version at
    // 6, and a NUL at 0 puts it at 2.
    const std::size_t at = (nul + 2) & ~std::size_t{1};
    if (at + 2 > v.size()) return "truncated";
    const unsigned version = static_cast<unsigned char>(v[at]) | static_cast<unsigned char>(v[at + 1]) << 8;
    return "level " + std::to_string(version) + " " + text;
}

long long ParseHexWord(const std::string& text) {
    if (text.size() < 3 || text.compare(0, 2, "0x") != 0) return -1;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str() + 2, &end, 16);
    // Text left after the digits, such as the g of 0x2g, makes it no number.
    return *end ? -1 : value;
}

}  // namespace posixtest
