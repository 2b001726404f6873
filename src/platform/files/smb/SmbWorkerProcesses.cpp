#include "SmbWorkerProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstring>
#include <thread>

#include "SmbFileSystem.h"
#include "SmbLibrary.h"
#include "platform/files/posix/PosixFileSystem.h"
#include "platform/files/posix/PosixTexts.h"

extern char** environ;

namespace {

enum class Op : std::uint8_t { Login = 1, GetAttributes, SetAttributes, Search };

// The signals a terminal or a stopping user sends the whole process group:
// the run takes them and finishes its rows through its workers, so these
// must outlive them. A worker ends when its socket closes instead.
const int RunSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// A message is its length (4 bytes) and its body.
constexpr std::size_t LengthBytes = 4;
// A reply larger than this is not one a worker sends: a folder's listing of
// ten million entries stays below it.
constexpr std::uint32_t LargestMessage = 1u << 30;

class Writer {
public:
    // Starts `out` as a message whose body follows.
    explicit Writer(std::string& out) : out_(out) { out_.assign(LengthBytes, '\0'); }
    void Byte(std::uint8_t v) { out_ += static_cast<char>(v); }
    void Word(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_ += static_cast<char>(v >> (8 * i));
    }
    void Wide(std::uint64_t v) {
        Word(static_cast<std::uint32_t>(v));
        Word(static_cast<std::uint32_t>(v >> 32));
    }
    void Text(const std::string& v) {
        Word(static_cast<std::uint32_t>(v.size()));
        out_ += v;
    }
    // Where a word written later goes.
    std::size_t Mark() {
        Word(0);
        return out_.size() - 4;
    }
    void Patch(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<char>(v >> (8 * i));
    }

private:
    std::string& out_;
};

// Reads a message's body; a read past its end leaves it not Ok.
class Reader {
public:
    Reader(const std::string& in, std::size_t at) : in_(&in), at_(at) {}
    bool Ok() const { return ok_; }
    std::size_t At() const { return at_; }
    std::uint8_t Byte() { return Has(1) ? static_cast<std::uint8_t>((*in_)[at_++]) : 0; }
    std::uint32_t Word() {
        if (!Has(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>((*in_)[at_ + i])) << (8 * i);
        at_ += 4;
        return v;
    }
    std::uint64_t Wide() {
        const std::uint64_t low = Word();
        return low | static_cast<std::uint64_t>(Word()) << 32;
    }
    std::string Text() {
        const std::uint32_t size = Word();
        if (!Has(size)) return {};
        std::string v = in_->substr(at_, size);
        at_ += size;
        return v;
    }

private:
    bool Has(std::size_t n) {
        if (ok_ && in_->size() - at_ >= n) return true;
        ok_ = false;
        return false;
    }
    const std::string* in_;
    std::size_t at_;
    bool ok_ = true;
};

void WriteEntry(Writer& out, const DirEntry& e) {
    out.Text(e.Name);
    out.Word(e.Attributes);
    out.Wide(e.LastWriteTime);
    out.Byte(e.Unrepresentable ? 1 : 0);
    out.Text(e.NativeName);
    out.Text(e.AttributesUnreadable);
    out.Word(e.ReparseTag);
}

void ReadEntry(Reader& in, DirEntry& e) {
    e = DirEntry();
    e.Name = in.Text();
    e.Attributes = in.Word();
    e.LastWriteTime = in.Wide();
    e.Unrepresentable = in.Byte() != 0;
    e.NativeName = in.Text();
    e.AttributesUnreadable = in.Text();
    e.ReparseTag = in.Word();
}

bool SendAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool ReceiveAll(int fd, char* into, std::size_t size) {
    while (size > 0) {
        const ssize_t got = recv(fd, into, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Sends a message that Writer made, its length put in front.
bool SendMessage(int fd, std::string& message) {
    const std::size_t body = message.size() - LengthBytes;
    for (std::size_t i = 0; i < LengthBytes; ++i) message[i] = static_cast<char>(body >> (8 * i));
    return SendAll(fd, message.data(), message.size());
}

// The next message whole, its body from LengthBytes on; false at the end of
// the stream or on one too large to be a message.
bool ReceiveMessage(int fd, std::string& message) {
    unsigned char length[LengthBytes];
    if (!ReceiveAll(fd, reinterpret_cast<char*>(length), LengthBytes)) return false;
    std::uint32_t body = 0;
    for (std::size_t i = 0; i < LengthBytes; ++i) body |= static_cast<std::uint32_t>(length[i]) << (8 * i);
    if (body > LargestMessage) return false;
    message.assign(LengthBytes + body, '\0');
    return ReceiveAll(fd, message.data() + LengthBytes, body);
}

// The failure a call left, with the reply: the worker's services are
// cleared before each call, so a failure there is this call's.
void WriteFailure(Writer& out, const FileSystem& files) {
    const AnsiString failure = files.LastFailure();
    out.Byte(failure.empty() ? 0 : 1);
    if (failure.empty()) return;
    out.Text(failure);
    out.Text(files.LastFailureReason());
    out.Word(static_cast<std::uint32_t>(files.LastFailureCode()));
}

void ReadFailure(Reader& in, SmbFailure& failure) {
    if (in.Byte() == 0) return;
    failure.Failure = in.Text();
    failure.Reason = in.Text();
    failure.Code = static_cast<int>(in.Word());
}

// One worker: the calls that arrive on `fd`, until it closes.
void ServeWorker(int fd) {
    SmbFileSystem smb(PosixFiles());
    std::string request, reply;
    while (ReceiveMessage(fd, request)) {
        Reader in(request, LengthBytes);
        const Op op = static_cast<Op>(in.Byte());
        if (op == Op::Login) {
            SmbLogin login;
            login.User = in.Text();
            login.Domain = in.Text();
            login.Password = in.Text();
            login.PasswordGiven = in.Byte() != 0;
            ForgetPassword(request);
            if (!in.Ok()) break;
            smb.SetLoginOfRun(std::move(login));
            continue;
        }
        const AnsiString path = in.Text();
        const std::uint32_t word = op == Op::SetAttributes ? in.Word() : 0;
        if (!in.Ok()) break;  // not a request of a run's: nothing is done
        smb.ClearFailure();
        std::uint32_t result = 0;
        DirEntry entry;
        std::unique_ptr<DirSearch> search;
        switch (op) {
        case Op::GetAttributes: result = smb.GetAttributes(path); break;
        case Op::SetAttributes: result = smb.SetAttributes(path, word) ? 1 : 0; break;
        case Op::Search: search = smb.FindFirst(path, entry); break;
        default: return;
        }
        Writer out(reply);
        WriteFailure(out, smb);
        if (op != Op::Search) {
            out.Word(result);
        } else {
            const std::size_t count = out.Mark();
            std::uint32_t n = 0;
            for (bool more = search != nullptr; more; more = search->Next(entry), ++n) WriteEntry(out, entry);
            out.Patch(count, n);
        }
        if (!SendMessage(fd, reply)) break;
    }
}

// The rest of a worker's listing, read from its reply as the walk asks.
class ReplySearch : public DirSearch {
public:
    ReplySearch(std::string reply, std::size_t at, std::uint32_t left)
        : reply_(std::move(reply)), in_(reply_, at), left_(left) {}
    bool Next(DirEntry& entry) override {
        if (left_ == 0) return false;
        --left_;
        ReadEntry(in_, entry);
        return in_.Ok();
    }

private:
    std::string reply_;
    Reader in_;
    std::uint32_t left_;
};

}  // namespace

int ServeSmbWorkers(int control) {
    for (const int each : RunSignals) ::signal(each, SIG_IGN);
    ::signal(SIGCHLD, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // What the run had open stays the run's (a worker keeping a copy of
    // another's socket would keep that one from ever seeing its end).
    close_range(WorkerMotherSocket + 1, ~0u, 0);
    // Loaded once, here, before any fork: the workers share its pages. A
    // failure is said by each worker's first call.
    std::string unused;
    LoadSmbLibrary(unused);
    for (;;) {
        char byte;
        iovec data{&byte, 1};
        alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))];
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = room;
        message.msg_controllen = sizeof room;
        const ssize_t got = recvmsg(control, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        const cmsghdr* header = CMSG_FIRSTHDR(&message);
        if (!header || header->cmsg_type != SCM_RIGHTS || header->cmsg_len != CMSG_LEN(sizeof(int))) continue;
        int fd;
        std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
        const pid_t pid = fork();
        if (pid == 0) {
            close(control);
            ServeWorker(fd);
            // Nothing of the exec'd program's exit: its streams are not ours.
            _exit(0);
        }
        close(fd);
        while (waitpid(-1, nullptr, WNOHANG) > 0) {}
    }
    // The run ends once its workers have logged off.
    while (wait(nullptr) > 0 || errno == EINTR) {}
    return 0;
}

SmbWorkerProcess::~SmbWorkerProcess() { close(socket_); }

bool SmbWorkerProcess::Send(std::string& message) {
    if (!broken_ && !SendMessage(socket_, message)) broken_ = true;
    return !broken_;
}

bool SmbWorkerProcess::SendLogin(const SmbLogin& login) {
    std::string message;
    Writer out(message);
    out.Byte(static_cast<std::uint8_t>(Op::Login));
    out.Text(login.User);
    out.Text(login.Domain);
    out.Text(login.Password);
    out.Byte(login.PasswordGiven ? 1 : 0);
    const bool sent = Send(message);
    ForgetPassword(message);
    return sent;
}

bool SmbWorkerProcess::Call(std::uint8_t op, const AnsiString& path, std::uint32_t word, std::uint32_t& result,
                            SmbFailure& failure) {
    std::string request;
    Writer out(request);
    out.Byte(op);
    out.Text(path);
    if (static_cast<Op>(op) == Op::SetAttributes) out.Word(word);
    if (!Send(request) || !ReceiveMessage(socket_, reply_)) return !(broken_ = true);
    // Each reply: the failure, then the result.
    Reader in(reply_, LengthBytes);
    ReadFailure(in, failure);
    result = in.Word();
    replyAt_ = in.At();
    return in.Ok() || !(broken_ = true);
}

bool SmbWorkerProcess::GetAttributes(const AnsiString& path, std::uint32_t& word, SmbFailure& failure) {
    return Call(static_cast<std::uint8_t>(Op::GetAttributes), path, 0, word, failure);
}

bool SmbWorkerProcess::SetAttributes(const AnsiString& path, std::uint32_t word, bool& done, SmbFailure& failure) {
    std::uint32_t result = 0;
    if (!Call(static_cast<std::uint8_t>(Op::SetAttributes), path, word, result, failure)) return false;
    done = result == 1;
    return true;
}

bool SmbWorkerProcess::Search(const AnsiString& pattern, DirEntry& first, std::unique_ptr<DirSearch>& search,
                              SmbFailure& failure) {
    std::uint32_t count = 0;
    search.reset();
    if (!Call(static_cast<std::uint8_t>(Op::Search), pattern, 0, count, failure)) return false;
    if (count == 0) return true;
    auto listed = std::make_unique<ReplySearch>(std::move(reply_), replyAt_, count);
    if (!listed->Next(first)) return !(broken_ = true);
    search = std::move(listed);
    return true;
}

SmbWorkerMother::~SmbWorkerMother() {
    if (control_ < 0) return;
    close(control_);
    // It ends once its workers have logged off; a server that does not
    // answer them is not waited for past a few seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid_, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

namespace {
std::atomic<bool> processesAllowed{false};
}  // namespace

void AllowSmbWorkerProcesses() { processesAllowed = true; }

bool SmbWorkerMother::Start() {
    if (!processesAllowed) return false;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&files, pair[1], WorkerMotherSocket);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Nothing of a worker's may reach the run's output (a list on stdout);
    // the library's own messages still go to stderr.
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Held until it ignores them: a Ctrl+C at its start must not end it.
    sigset_t held, defaults;
    sigemptyset(&held);
    for (const int each : RunSignals) sigaddset(&held, each);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &held);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char name[] = "kovira";
    char argument[64];
    std::snprintf(argument, sizeof argument, "%s", WorkerMotherArgument);
    char* argv[] = {name, argument, nullptr};
    // The program that runs: its file by name (so that a tool that runs it,
    // valgrind, runs the helper too), or where that file has been replaced
    // since it started, the running one itself.
    std::string program(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", program.data(), program.size());
    program.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    const std::string deleted = " (deleted)";
    if (program.empty() || program.size() == PATH_MAX ||
        (program.size() >= deleted.size() && program.compare(program.size() - deleted.size(), deleted.size(), deleted) == 0))
        program = "/proc/self/exe";
    const int failed = posix_spawn(&pid_, program.c_str(), &files, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    close(pair[1]);
    if (failed != 0) {
        close(pair[0]);
        return false;
    }
    control_ = pair[0];
    return true;
}

void SmbWorkerMother::StartEarly() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!tried_) {
        tried_ = true;
        Start();
    }
}

std::unique_ptr<SmbWorkerProcess> SmbWorkerMother::NewWorker() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!tried_) {
        tried_ = true;
        Start();
    }
    if (control_ < 0) return nullptr;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = room;
    message.msg_controllen = sizeof room;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &pair[1], sizeof(int));
    ssize_t sent;
    while ((sent = sendmsg(control_, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {}
    close(pair[1]);
    if (sent != 1) {
        close(pair[0]);
        return nullptr;
    }
    return std::make_unique<SmbWorkerProcess>(pair[0]);
}
