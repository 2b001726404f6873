#include "SmbFileSystem.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <vector>

#include "platform/files/posix/PosixTexts.h"
#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"
#include "SmbLibrary.h"
#include "SmbWorkerProcesses.h"

namespace {

// Only called once Url() has loaded the library.
const SmbLibrary& Smbc() {
    std::string unused;
    return *LoadSmbLibrary(unused);
}

constexpr std::uint32_t SettableBits =
    fileattr::ReadOnly | fileattr::Hidden | fileattr::System | fileattr::Archive;
constexpr const char* ModeName = "system.dos_attr.mode";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

using posixfiles::EpochDelta;
using posixfiles::ErrorText;
using posixfiles::ShownPath;
using posixfiles::FileTimeOf;
using posixfiles::Msgid;
using posixfiles::Say;
using posixfiles::Translate;

// What libsmbclient answers when the connection to the server broke.
bool ConnectionBroke(int error) {
    return error == ECONNRESET || error == ECONNABORTED || error == EPIPE || error == ETIMEDOUT ||
           error == ENOTCONN || error == ENETRESET || error == EIO;
}

// The word of a file from the Unix mode libsmbclient makes of it.
std::uint32_t FileWordOfMode(mode_t mode) {
    std::uint32_t word = 0;
    if (!(mode & S_IWUSR)) word |= fileattr::ReadOnly;
    if (mode & S_IXUSR) word |= fileattr::Archive;
    if (mode & S_IXGRP) word |= fileattr::System;
    if (mode & S_IXOTH) word |= fileattr::Hidden;
    return word == 0 ? fileattr::Normal : word;
}

// libsmbclient decodes %XX in a URL's path and ends the path at "?".
std::string Encoded(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        if (c == '%') out += "%25";
        else if (c == '?') out += "%3F";
        else out += c;
    }
    return out;
}

// Copies `text` into the library's buffer of `room` bytes.
void Put(char* into, int room, const std::string& text) {
    if (room <= 0) return;
    std::snprintf(into, static_cast<std::size_t>(room), "%s", text.c_str());
}

// Whether the library logs in to `server` with Kerberos at all: it does not
// to an address, "localhost" or "*SMBSERVER" (no service principal names
// those).
bool KerberosReaches(const std::string& server) {
    unsigned char address[sizeof(in6_addr)];
    return !server.empty() && inet_pton(AF_INET, server.c_str(), address) != 1 &&
           inet_pton(AF_INET6, server.c_str(), address) != 1 && strcasecmp(server.c_str(), "localhost") != 0 &&
           server != "*SMBSERVER";
}

struct Entry {
    std::string name;  // UTF-8, as the server has it
    std::uint32_t attributes = 0;
    std::uint64_t time = 0;
};

// Making or freeing a context changes the library's state that every
// context's calls use (two threads' calls while a third made its context
// failed: "convert_string_talloc: out of memory"): it waits for the calls in
// flight and holds the next, while calls on contexts made run side by side.
std::shared_mutex library;
using Change = std::unique_lock<std::shared_mutex>;
// Logins are made one at a time, each only until the library has the
// connection: a login uses process-wide state with no lock. It converts
// the NTLMSSP domain and workstation through the one glibc iconv
// descriptor every context shares (two at once failed 47 of 1,600 logins:
// "convert_string_talloc: out of memory"), and it makes a Kerberos context
// in the Heimdal Samba bundles, which Debian builds without thread
// support, changing its random number state unlocked. The calls on
// connections made use neither and run side by side, beside a login too.
std::timed_mutex connecting;
// Side by side where the library took thread functions (SmbLibrary),
// else one at a time.
class Calls {
public:
    explicit Calls(std::shared_mutex& m) {
        if (Smbc().Threads) shared_ = std::shared_lock<std::shared_mutex>(m);
        else alone_ = Change(m);
    }

private:
    std::shared_lock<std::shared_mutex> shared_;
    Change alone_;
};

}  // namespace

struct SmbFileSystem::Session {
    std::mutex lock;
    std::condition_variable decided;
    SmbLogin login;
    bool asked = false;
    // The principal of the Kerberos ticket a login without a password
    // uses, looked up at the first login.
    std::string ticket;
    bool ticketLooked = false;
    // What the first connection to a share ("host[:port]/share") decided.
    enum class Reach { Unknown, Trying, Reached, Refused };
    struct Share {
        Reach reach = Reach::Unknown;
        int error = 0;
        AnsiString why;
    };
    std::map<std::string, Share> shares;
    // Counts the logins given: a worker process is told each new one.
    unsigned loginVersion = 1;
    // In a worker process: the run's first connection to each share has
    // decided already, so the first call connects as part of itself.
    bool decidedElsewhere = false;
    // Made when a worker first needs a process; ends after them.
    SmbWorkerMother processes;

    bool Reached(const std::string& key) {
        const std::lock_guard<std::mutex> hold(lock);
        const auto found = shares.find(key);
        return found != shares.end() && found->second.reach == Reach::Reached;
    }

    ~Session() { ForgetPassword(login); }
};

struct SmbFileSystem::Context {
    SMBCCTX* ctx = nullptr;
    Session* session = nullptr;
    // What the login callback was last asked for and answered: the key of
    // the connection it made in the library's cache.
    std::string server, share, workgroup, user;
    // Whether that login was the session's Kerberos ticket.
    bool ticket = false;
    // `connecting`, while this context logs in.
    std::unique_lock<std::timed_mutex> login;
    // The library's own way to keep a new connection, which Added calls.
    smbc_add_cached_srv_fn add = nullptr;

    // The library's connection to the share the login was last asked for,
    // if it holds one.
    SMBCSRV* Connection() const {
        if (server.empty()) return nullptr;
        return Smbc().smbc_getFunctionGetCachedServer(ctx)(ctx, server.c_str(), share.c_str(), workgroup.c_str(),
                                                            user.c_str());
    }

    ~Context() {
        if (!ctx) return;
        Change alone(library);
        Smbc().smbc_free_context(ctx, 1);
    }

    // The library keeps a connection once its login is done, the last step
    // of making one: the next login need not wait for the rest of the call.
    static int Added(SMBCCTX* c, SMBCSRV* connection, const char* server, const char* share,
                     const char* workgroup, const char* user) {
        auto* self = static_cast<Context*>(Smbc().smbc_getOptionUserData(c));
        const int failed = self->add(c, connection, server, share, workgroup, user);
        if (self->login.owns_lock()) self->login.unlock();
        return failed;
    }

    static void Login(SMBCCTX* c, const char* server, const char* share, char* workgroup, int workgroupRoom,
                      char* user, int userRoom, char* password, int passwordRoom) {
        auto* self = static_cast<Context*>(Smbc().smbc_getOptionUserData(c));
        Session& session = *self->session;
        // The library calls this before every call; the prompt comes once.
        std::lock_guard<std::mutex> hold(session.lock);
        SmbLogin& login = session.login;
        if (!session.ticketLooked) {
            session.ticketLooked = true;
            if (!login.PasswordGiven) session.ticket = KerberosTicketPrincipal(Smbc());
        }
        // With no password given, a Kerberos ticket is the login wherever
        // the library can use one: the ticket's principal, no prompt, and
        // no other login after it (a refused ticket must not become a
        // guest session, whose record would quietly leave out what a guest
        // cannot see). Set here, since the library reads the option for the
        // login this callback answers.
        self->ticket = !login.PasswordGiven && !session.ticket.empty() && KerberosReaches(server);
        Smbc().smbc_setOptionFallbackAfterKerberos(c, self->ticket ? 0 : 1);
        if (!self->ticket && !login.PasswordGiven && !session.asked && login.Ask) {
            session.asked = true;
            std::string typed;
            const std::string who = login.User.empty() ? std::string("guest") : login.User;
            if (login.Ask("Password for " + who + " on //" + server + "/" + share + ": ", typed)) {
                login.Password = std::move(typed);
                login.PasswordGiven = true;
                ++session.loginVersion;
            }
            ForgetPassword(typed);
        }
        if (!login.Domain.empty()) Put(workgroup, workgroupRoom, login.Domain);
        // Without a password: an anonymous session, which a share with
        // guest access takes, as smbclient -N has it. libsmbclient refuses
        // a named user without a password.
        const bool named = login.PasswordGiven && !login.Password.empty();
        if (self->ticket) Put(user, userRoom, session.ticket);
        else Put(user, userRoom, named ? login.User : std::string());
        Put(password, passwordRoom, named ? login.Password : std::string());
        self->server = server;
        self->share = share;
        self->workgroup = workgroupRoom > 0 ? workgroup : "";
        self->user = userRoom > 0 ? user : "";
    }
};

void ForgetPassword(std::string& password) {
    // Overwritten through a volatile pointer, so that the stores are kept.
    volatile char* bytes = password.data();
    for (std::size_t i = 0; i < password.size(); ++i) bytes[i] = 0;
    password.clear();
}

void ForgetPassword(SmbLogin& login) {
    ForgetPassword(login.Password);
    login.PasswordGiven = false;
}

bool ReadAuthenticationFile(const std::string& text, SmbLogin& login, AnsiString& why) {
    bool any = false;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const auto trim = [](std::string s) {
            const std::size_t a = s.find_first_not_of(" \t");
            if (a == std::string::npos) return std::string();
            return s.substr(a, s.find_last_not_of(" \t") - a + 1);
        };
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        if (key == "username") {
            login.User = value;
            any = true;
        } else if (key == "password") {
            login.Password = value;
            login.PasswordGiven = true;
            any = true;
        } else if (key == "domain") {
            login.Domain = value;
        }
    }
    if (!any) {
        why = "it has no \"username = \" or \"password = \" line";
        return false;
    }
    return true;
}

void LoginFromEnvironment(SmbLogin& login) {
    if (const char* user = std::getenv("USER")) {
        const std::string value = user;
        const std::size_t percent = value.find('%');
        login.User = value.substr(0, percent);
        if (percent != std::string::npos) {
            login.Password = value.substr(percent + 1);
            login.PasswordGiven = true;
        }
    }
    if (const char* password = std::getenv("PASSWD")) {
        login.Password = password;
        login.PasswordGiven = true;
    }
}

bool SmbServerForLibrary(const std::string& typed, std::string& server, AnsiString& why) {
    std::string name = typed;
    std::size_t portAt = std::string::npos;  // where ":PORT" starts
    const bool ipv6 = !typed.empty() && typed[0] == '[';
    if (ipv6) {
        const std::size_t close = typed.find(']');
        if (close == std::string::npos) {
            why = Say("the IPv6 address has no closing ] (smb://[ADDRESS]:PORT/SHARE/...)");
            return false;
        }
        name = typed.substr(1, close - 1);
        in6_addr address;
        if (inet_pton(AF_INET6, name.c_str(), &address) != 1) {
            why = Say("%1 is not an IPv6 address", {typed.substr(0, close + 1)});
            return false;
        }
        if (close + 1 < typed.size()) {
            if (typed[close + 1] != ':') {
                why = Say("after the ] of an IPv6 address only :PORT can follow");
                return false;
            }
            portAt = close + 1;
        }
    } else if ((portAt = typed.find(':')) != std::string::npos) {
        if (typed.find(':', portAt + 1) != std::string::npos) {
            why = Say("an IPv6 address is written in brackets (smb://[ADDRESS]:PORT/SHARE/...)");
            return false;
        }
        name = typed.substr(0, portAt);
    }
    if (name.empty()) {
        why = Say("there is no server name");
        return false;
    }
    // libsmbclient casts the port to 16 bits: 70000 would reach 4464.
    unsigned long port = 0;
    if (portAt != std::string::npos) {
        const std::string digits = typed.substr(portAt + 1);
        if (!digits.empty() && digits.size() <= 5 && digits.find_first_not_of("0123456789") == std::string::npos)
            port = std::strtoul(digits.c_str(), nullptr, 10);
        if (port < 1 || port > 65535) {
            why = Say("the port must be a number from 1 to 65535");
            return false;
        }
    }
    // libsmbclient takes the server's first ':' for the port and decodes
    // %XX after that: an IPv6 address's colons go as %3A.
    server.clear();
    for (const char c : name) {
        if (c == ':') server += "%3A";
        else server += c;
    }
    if (port) server += ":" + std::to_string(port);
    return true;
}

bool IsSmbPath(const AnsiString& path) {
    // Asked of every path a run touches: compared in place, no upper-cased
    // copies. "smb:" has no double-byte character, so bytes compare alone.
    if (path.size() < 6 || !IsSeparator(path[4]) || !IsSeparator(path[5])) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = path[i] >= 'A' && path[i] <= 'Z' ? static_cast<char>(path[i] - 'A' + 'a') : path[i];
        if (c != "smb:"[i]) return false;
    }
    return true;
}

SmbFileSystem::SmbFileSystem(FileSystem& local) : SmbFileSystem(local, nullptr, std::make_shared<Session>()) {}

SmbFileSystem::SmbFileSystem(FileSystem& local, std::unique_ptr<FileSystem> ownLocal, std::shared_ptr<Session> session)
    : ownLocal_(std::move(ownLocal)),
      local_(ownLocal_ ? *ownLocal_ : local),
      session_(std::move(session)),
      context_(std::make_unique<Context>()) {
    context_->session = session_.get();
}

SmbFileSystem::~SmbFileSystem() = default;

void SmbFileSystem::SetLoginOfRun(SmbLogin login) {
    SetLogin(std::move(login));
    session_->decidedElsewhere = true;
}

void SmbFileSystem::SetLogin(SmbLogin login) {
    session_ = std::make_shared<Session>();
    session_->login = std::move(login);
    ForgetPassword(login);
    context_ = std::make_unique<Context>();
    context_->session = session_.get();
}

std::unique_ptr<FileSystem> SmbFileSystem::NewWorker() {
    std::unique_ptr<FileSystem> local = local_.NewWorker();
    if (!local) return nullptr;
    std::unique_ptr<SmbFileSystem> worker(new SmbFileSystem(local_, std::move(local), session_));
    worker->worker_ = true;
    // A run that has reached a server starts the worker's process now, to
    // be ready when its thread starts, or else makes its context, while its
    // threads have not started: making one waits for every call in flight.
    // A run that has not waits until the worker meets a path there (a
    // failure is said by that call).
    if (context_->ctx) {
        worker->remoteAsked_ = true;
        worker->remote_ = session_->processes.NewWorker();
        AnsiString unused;
        if (!worker->remote_) worker->MakeContext(unused);
    }
    return worker;
}

SmbFileSystem::LoginTurn::LoginTurn(Context& c, const std::atomic<bool>* stop) : c_(c) {
    // The library connects within a call where it holds no live connection
    // to the call's share; the last share the login was asked for is the
    // one a run's calls go to.
    if (SMBCSRV* server = c.Connection(); server && Smbc().smbc_getFunctionCheckServer(c.ctx)(c.ctx, server) == 0)
        return;
    if (!stop) {
        c.login = std::unique_lock<std::timed_mutex>(connecting);
    } else {
        c.login = std::unique_lock<std::timed_mutex>(connecting, std::defer_lock);
        while (!c.login.try_lock_for(std::chrono::milliseconds(5))) {
            if (*stop) return;
        }
    }
    logsIn_ = true;
}

SmbFileSystem::LoginTurn::~LoginTurn() {
    // Still held when the login failed, or the call made none.
    if (c_.login.owns_lock()) c_.login.unlock();
}

namespace {
// The URL of the share's own folder; `key` is "host[:port]/share".
std::string ShareRoot(const std::string& key) {
    const std::size_t slash = key.find('/');
    return "smb://" + key.substr(0, slash) + "/" + Encoded(key.substr(slash + 1)) + "/";
}
}  // namespace

void SmbFileSystem::Prepare(const AnsiString& path, const std::atomic<bool>& stop) {
    listed_.reset();
    connectedRoot_.clear();
    std::string decoded, url;
    if (IsSmbPath(path) && Url(Msgid("cannot read the folder"), path, decoded, url)) {
        // smb://HOST/SHARE/, from the URL as the library takes it.
        const std::string root = url.substr(0, url.find('/', url.find('/', 6) + 1)) + "/";
        // A worker process waits for no other's login: its first call logs
        // in as part of it.
        if (!remote_) {
            Calls calls(library);
            const LoginTurn turn(*context_, &stop);
            if (turn.LogsIn()) {
                // Any call logs in; what it says is the next call's to say.
                struct stat st;
                SMBCCTX* c = context_->ctx;
                Smbc().smbc_getFunctionStat(c)(c, root.c_str(), &st);
            }
        }
    }
    ClearFailure();
}

SmbWorkerProcess* SmbFileSystem::Remote() {
    if (!remote_) return nullptr;
    SmbLogin login;
    {
        const std::lock_guard<std::mutex> hold(session_->lock);
        if (session_->loginVersion == remoteLogin_) return remote_.get();
        remoteLogin_ = session_->loginVersion;
        login = session_->login;
    }
    remote_->SendLogin(login);
    ForgetPassword(login);
    return remote_.get();
}

void SmbFileSystem::Take(const SmbFailure& failure) {
    if (failure.Failure.empty()) return;
    failure_ = failure.Failure;
    reason_ = failure.Reason;
    failureCode_ = failure.Code;
}

bool SmbFileSystem::Here(const char* what, const AnsiString& path) {
    remote_.reset();
    AnsiString why;
    if (context_->ctx || MakeContext(why)) return true;
    Refuse(what, path, why);
    return false;
}

bool SmbFileSystem::Connect(const std::string& key) {
    const std::string root = ShareRoot(key);
    Context& c = *context_;
    Calls calls(library);
    c.server.clear();
    const LoginTurn turn(c);
    struct stat st;
    errno = 0;
    if (Smbc().smbc_getFunctionStat(c.ctx)(c.ctx, root.c_str(), &st) == 0) {
        connectedRoot_ = root;
        connectedMode_ = st.st_mode;
        return true;
    }
    connectError_ = errno ? errno : EIO;
    // A share whose own folder may not be looked at is reached all the
    // same: the library holds the connection.
    return c.Connection() != nullptr;
}

bool SmbFileSystem::Admit(const char* what, const AnsiString& path, const std::string& key) {
    if (reached_.count(key)) return true;
    Session& session = *session_;
    std::unique_lock<std::mutex> hold(session.lock);
    if (session.decidedElsewhere) {
        reached_.insert(key);
        return true;
    }
    Session::Share* share = &session.shares[key];
    while (share->reach == Session::Reach::Trying) {
        session.decided.wait(hold);
        share = &session.shares[key];
    }
    if (share->reach == Session::Reach::Refused) {
        const int error = share->error;
        const AnsiString why = share->why;
        hold.unlock();
        Refuse(what, path, why);
        failureCode_ = error;
        return false;
    }
    if (share->reach == Session::Reach::Reached) {
        // Another instance logged in: this one's first call connects.
        reached_.insert(key);
        return true;
    }
    // The run's first connection to the share, alone, decides for all: a
    // refused login (or share, or server) is not tried again by every
    // worker and row.
    share->reach = Session::Reach::Trying;
    hold.unlock();
    const bool reached = Connect(key);
    hold.lock();
    share = &session.shares[key];
    share->reach = reached ? Session::Reach::Reached : Session::Reach::Refused;
    share->error = connectError_;
    share->why = reached ? AnsiString() : LoginRefusal(connectError_, key);
    hold.unlock();
    session.decided.notify_all();
    if (!reached) {
        Refuse(what, path, share->why);
        failureCode_ = connectError_;
        return false;
    }
    reached_.insert(key);
    return true;
}

void SmbFileSystem::Refuse(const char* what, const AnsiString& path, const AnsiString& why) {
    // Named as a URL, the form the user typed.
    failure_ = Translate(what) + ": " + ShownPath(path) + ": " + why;
    reason_ = why;
    failureCode_ = 0;
}

namespace {

// The system's reason for `error`, with what it means on a server.
AnsiString ServerReason(int error) {
    AnsiString why = ErrorText(error);
    if (error == EACCES || error == EPERM) why += " " + Say("(the server refused: check the user name, the password and the share's permissions)");
    if (error == ECONNREFUSED) why += " " + Say("(the server is not running, or the port is wrong)");
    if (error == ENOENT) why += " " + Say("(the share or the path is not on the server)");
    return why;
}

}  // namespace

void SmbFileSystem::RefuseErrno(const char* what, const AnsiString& path, int error) {
    Refuse(what, path, ServerReason(error));
    failureCode_ = error;
}

namespace {

// True where `host` is a name that the system's resolver knows nothing of.
// The library then says only EINVAL, which reads as a fault of the URL.
bool NoSuchHost(const std::string& host) {
    if (!KerberosReaches(host)) return false;  // an address: nothing to resolve
    addrinfo* found = nullptr;
    const int result = getaddrinfo(host.c_str(), nullptr, nullptr, &found);
    if (found) freeaddrinfo(found);
    return result == EAI_NONAME || result == EAI_NODATA;
}

}  // namespace

AnsiString SmbFileSystem::LoginRefusal(int error, const std::string& key) const {
    const std::string host = key.substr(0, key.find_first_of(":/"));
    if (error == EINVAL && NoSuchHost(host))
        return Say("no server named %1 was found (check the name, or give the server's address)", {Utf8ToCp932(host)});
    // Said with what the login offered. The library answers EINVAL where
    // the server offers no Kerberos at all or the ticket has expired.
    const bool refused = error == EACCES || error == EPERM || (context_->ticket && error == EINVAL);
    if (refused && context_->ticket)
        return Say("the login with the Kerberos ticket of %1 failed (klist shows the ticket, kinit gets a new one)",
                   {Utf8ToCp932(session_->ticket)});
    if (refused && !session_->login.PasswordGiven)
        return ErrorText(error) + " " +
               Say("(no password was given and no Kerberos ticket could be used, so the server was asked for a guest "
                   "session: give -A FILE, or kinit)");
    return ServerReason(error);
}

bool SmbFileSystem::MakeContext(AnsiString& why) {
    std::string missing;
    if (!LoadSmbLibrary(missing)) {
        why = Say("cannot load libsmbclient (the Debian package libsmbclient0): %1", {missing});
        return false;
    }
    Change alone(library);
    SMBCCTX* c = Smbc().smbc_new_context();
    if (!c) {
        why = Say("cannot set up libsmbclient: %1", {ErrorText(errno)});
        return false;
    }
    Smbc().smbc_setOptionUserData(c, context_.get());
    context_->add = Smbc().smbc_getFunctionAddCachedServer(c);
    Smbc().smbc_setFunctionAddCachedServer(c, &Context::Added);
    Smbc().smbc_setFunctionAuthDataWithContext(c, &Context::Login);
    Smbc().smbc_setOptionDebugToStderr(c, 1);
    Smbc().smbc_setDebug(c, 0);
    // Kerberos where a login can use it: a ticket (the login callback then
    // turns the fallback off), or a password the library gets a ticket with
    // before it falls back to NTLM, as smbclient does. UseCCache is
    // winbindd's cache of logins, where one runs.
    Smbc().smbc_setOptionUseKerberos(c, 1);
    Smbc().smbc_setOptionFallbackAfterKerberos(c, 1);
    Smbc().smbc_setOptionUseCCache(c, 1);
    // A refused login is an error, not a silent guest session.
    Smbc().smbc_setOptionNoAutoAnonymousLogin(c, 1);
    if (!Smbc().smbc_init_context(c)) {
        const int error = errno;
        Smbc().smbc_free_context(c, 0);
        why = Say("cannot set up libsmbclient: %1", {ErrorText(error)});
        return false;
    }
    context_->ctx = c;
    if (helpersEarly_ && !worker_) session_->processes.StartEarly();
    return true;
}

bool SmbFileSystem::Url(const char* what, const AnsiString& path, std::string& decoded, std::string& url) {
    if (!IsSmbPath(path)) {
        Refuse(what, path, Say("the path does not start with smb://"));
        return false;
    }
    AnsiString rest = path.substr(6);
    AnsiString why;
    if (rest.empty() || IsSeparator(rest[0]) || !names_.ToNativePath(rest, decoded, why)) {
        Refuse(what, path, why.empty() ? Say("there is no server name") : why);
        return false;
    }
    while (!decoded.empty() && decoded.back() == '/') decoded.pop_back();
    const std::size_t slash = decoded.find('/');
    std::string host = decoded.substr(0, slash);
    if (host.find('@') != std::string::npos) {
        Refuse(what, path, Say("a URL cannot hold a user name or a password (give them with -A)"));
        return false;
    }
    if (!SmbServerForLibrary(decoded.substr(0, slash), host, why)) {
        Refuse(what, path, why);
        return false;
    }
    if (slash == std::string::npos || slash + 1 == decoded.size()) {
        Refuse(what, path, Say("there is no share name (smb://SERVER/SHARE/...)"));
        return false;
    }
    if (worker_ && !remoteAsked_) {
        remoteAsked_ = true;
        remote_ = session_->processes.NewWorker();
    }
    const std::size_t shareEnd = decoded.find('/', slash + 1);
    const std::string key = host + decoded.substr(slash, shareEnd - slash);
    // A worker whose calls go to its process needs a context here only to
    // make the run's first connection to a share, if it is the one to.
    AnsiString failed;
    if (!context_->ctx && !(remote_ && session_->Reached(key)) && !MakeContext(failed)) {
        Refuse(what, path, failed);
        return false;
    }
    if (!Admit(what, path, key)) return false;
    url = "smb://" + host + Encoded(decoded.substr(slash));
    return true;
}

namespace {

// Every entry of the folder at `url`, "." included, ".." left out.
bool ListFolder(SMBCCTX* c, const std::string& url, std::vector<Entry>& entries, int& error) {
    errno = 0;
    SMBCFILE* dir = Smbc().smbc_getFunctionOpendir(c)(c, url.c_str());
    if (!dir) {
        error = errno ? errno : EIO;
        return false;
    }
    struct stat st;
    while (const libsmb_file_info* info = Smbc().smbc_getFunctionReaddirPlus2(c)(c, dir, &st)) {
        if (std::strcmp(info->name, "..") == 0) continue;
        entries.push_back(Entry{info->name, info->attrs, FileTimeOf(info->mtime_ts)});
    }
    Smbc().smbc_getFunctionClosedir(c)(c, dir);
    return true;
}

class DoneSearch : public DirSearch {
public:
    bool Next(DirEntry&) override { return false; }
};

class ListedSearch : public DirSearch {
public:
    ListedSearch(NativeNames& names, std::vector<Entry> entries) : names_(names), entries_(std::move(entries)) {}
    bool Next(DirEntry& entry) override {
        if (next_ == entries_.size()) return false;
        Fill(names_, entries_[next_++], entry);
        return true;
    }
    static void Fill(NativeNames& names, const Entry& e, DirEntry& entry) {
        entry = DirEntry();
        entry.Attributes = e.attributes;
        entry.LastWriteTime = e.time;
        if (e.name == ".") {
            entry.Name = ".";
        } else if (!names.ToListName(e.name, entry.Name)) {
            entry.Name.clear();
            entry.Unrepresentable = true;
            entry.NativeName = e.name;
        }
    }

private:
    NativeNames& names_;
    std::vector<Entry> entries_;
    std::size_t next_ = 0;
};

}  // namespace

struct SmbFileSystem::Listing {
    std::string url;
    std::vector<Entry> entries;
    std::chrono::steady_clock::time_point at;

    // What a call may take from the listing the call before it read.
    static const Listing* Of(const std::unique_ptr<Listing>& previous, const std::string& url) {
        if (!previous || previous->url != url) return nullptr;
        return std::chrono::steady_clock::now() - previous->at < std::chrono::seconds(1) ? previous.get() : nullptr;
    }
    // Kept for the next call, where it is small enough: copying a longer
    // one would cost more than the requests it saves.
    static void Keep(std::unique_ptr<Listing>& into, const std::string& url, const std::vector<Entry>& entries) {
        if (entries.size() <= 16384) into.reset(new Listing{url, entries, std::chrono::steady_clock::now()});
    }
};

bool SmbFileSystem::ReadWord(const std::string& url, std::uint32_t& word, int& error,
                             std::unique_ptr<Listing>& previous) {
    const auto own = [&](const std::vector<Entry>& entries) {
        for (const Entry& e : entries) {
            if (e.name == ".") {
                word = e.attributes | fileattr::Directory;
                return true;
            }
        }
        error = EIO;
        return false;
    };
    if (const Listing* listed = Listing::Of(previous, url)) {
        if (!own(listed->entries)) return false;
        listed_ = std::move(previous);
        return true;
    }
    const LoginTurn turn(*context_);
    SMBCCTX* c = context_->ctx;
    struct stat st;
    errno = 0;
    if (url + "/" == connectedRoot_) {
        // The share's root, which this call's connection has just read.
        st.st_mode = connectedMode_;
    } else if (Smbc().smbc_getFunctionStat(c)(c, url.c_str(), &st) != 0) {
        error = errno ? errno : EIO;
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        word = FileWordOfMode(st.st_mode);
        return true;
    }
    // A folder's mode has every x bit: its word is its own entry's.
    std::vector<Entry> entries;
    if (!ListFolder(c, url, entries, error) || !own(entries)) return false;
    Listing::Keep(listed_, url, entries);
    return true;
}

bool SmbFileSystem::WriteWord(const std::string& url, std::uint32_t bits, int& error) {
    const LoginTurn turn(*context_);
    SMBCCTX* c = context_->ctx;
    int result;
    errno = 0;
    if (bits == 0) {
        // chmod without x bits and with the owner's write bit is the word 0.
        result = Smbc().smbc_getFunctionChmod(c)(c, url.c_str(), 0644);
    } else {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(bits));
        result = Smbc().smbc_getFunctionSetxattr(c)(c, url.c_str(), ModeName, hex, std::strlen(hex), 0);
    }
    if (result != 0) {
        error = errno ? errno : EIO;
        return false;
    }
    return true;
}

std::uint32_t SmbFileSystem::GetAttributes(const AnsiString& path) {
    static const char* const what = Msgid("cannot read the attributes");
    std::string decoded, url;
    readUrl_.clear();
    connectedRoot_.clear();
    std::unique_ptr<Listing> previous = std::move(listed_);
    if (!Url(what, path, decoded, url)) return fileattr::Invalid;
    if (SmbWorkerProcess* remote = Remote()) {
        SmbFailure failure;
        std::uint32_t word = fileattr::Invalid;
        if (remote->GetAttributes(path, word, failure)) {
            Take(failure);
            if (word != fileattr::Invalid) {
                readUrl_ = url;
                readWord_ = word;
            }
            return word;
        }
        if (!Here(what, path)) return fileattr::Invalid;
    }
    Calls calls(library);
    std::uint32_t word = 0;
    int error = 0;
    if (!ReadWord(url, word, error, previous)) {
        // Once more on a new connection: a read changes nothing.
        if (!ConnectionBroke(error) || !ReadWord(url, word, error, previous)) {
            RefuseErrno(what, path, error);
            return fileattr::Invalid;
        }
    }
    readUrl_ = url;
    readWord_ = word;
    return word;
}

bool SmbFileSystem::SetAttributes(const AnsiString& path, std::uint32_t word) {
    static const char* const what = Msgid("cannot change the attributes");
    listed_.reset();
    connectedRoot_.clear();
    std::string decoded, url;
    if (!Url(what, path, decoded, url)) return false;
    const std::uint32_t bits = word & SettableBits;
    const std::uint32_t before = readUrl_ == url ? readWord_ : fileattr::Invalid;
    readUrl_.clear();
    int error = 0;
    // What the object has after a write, for a next write whose
    // connection breaks (a restore clears, then writes the word).
    const auto written = [&] {
        readUrl_ = url;
        readWord_ = (before == fileattr::Invalid ? 0 : before & ~SettableBits) | bits;
        return true;
    };
    bool broke = false;
    if (SmbWorkerProcess* remote = Remote()) {
        SmbFailure failure;
        bool done = false;
        if (remote->SetAttributes(path, word, done, failure)) {
            Take(failure);
            return done && written();
        }
        if (!Here(what, path)) return false;
        broke = true;
    }
    Calls calls(library);
    if (!broke) {
        if (WriteWord(url, bits, error)) return written();
        if (!ConnectionBroke(error)) {
            RefuseErrno(what, path, error);
            return false;
        }
    }
    // The write may have landed before the connection broke (or the worker
    // process ended): what the object has now decides.
    std::uint32_t now = 0;
    std::unique_ptr<Listing> none;
    if (!ReadWord(url, now, error, none)) {
        RefuseErrno(what, path, error);
        return false;
    }
    if ((now & SettableBits) == bits) return written();
    if (before == fileattr::Invalid || (now & SettableBits) != (before & SettableBits)) {
        Refuse(what, path, Say("after the connection broke, the attributes were neither those before nor those written, so they are not written again"));
        return false;
    }
    if (!WriteWord(url, bits, error)) {
        RefuseErrno(what, path, error);
        return false;
    }
    return written();
}

bool SmbFileSystem::SetCompression(const AnsiString& longPath, std::uint16_t) {
    Refuse(Msgid("cannot change the compression state"), longPath, Say("libsmbclient has no call that changes compression"));
    return false;
}

CryptOutcome SmbFileSystem::Encrypt(const AnsiString& path, std::uint32_t&) {
    Refuse(Msgid("cannot encrypt"), path, Say("libsmbclient has no call for encryption"));
    return CryptOutcome::Unavailable;
}

CryptOutcome SmbFileSystem::Decrypt(const AnsiString& path, std::uint32_t&) {
    Refuse(Msgid("cannot decrypt"), path, Say("libsmbclient has no call for encryption"));
    return CryptOutcome::Unavailable;
}

std::unique_ptr<DirSearch> SmbFileSystem::FindFirst(const AnsiString& pattern, DirEntry& first) {
    static const char* const what = Msgid("cannot read the folder");
    readUrl_.clear();
    connectedRoot_.clear();
    std::unique_ptr<Listing> previous = std::move(listed_);
    std::string decoded, url;
    if (!Url(what, pattern, decoded, url)) return nullptr;
    const std::size_t slash = decoded.rfind('/');
    const std::string last = decoded.substr(slash + 1);
    const bool all = last == "*" || last == "*.*";
    if (!all && last.find_first_of("*?") != std::string::npos) {
        Refuse(what, pattern, Say("after the folder only *, . or a name can be given"));
        return nullptr;
    }
    const std::string folder = decoded.substr(0, slash);
    if (folder.find('/') == std::string::npos) {
        Refuse(what, pattern, Say("there is no share name (smb://SERVER/SHARE/...)"));
        return nullptr;
    }
    // A name has no "/": the URL's last one ends the folder.
    if (SmbWorkerProcess* remote = Remote()) {
        SmbFailure failure;
        std::unique_ptr<DirSearch> search;
        if (remote->Search(pattern, first, search, failure)) {
            Take(failure);
            return search;
        }
        if (!Here(what, pattern)) return nullptr;
    }
    const std::string folderUrl = url.substr(0, url.rfind('/'));
    std::vector<Entry> entries;
    int error = 0;
    Calls calls(library);
    const auto list = [&] {
        const LoginTurn turn(*context_);
        entries.clear();
        return ListFolder(context_->ctx, folderUrl, entries, error);
    };
    if (const Listing* listed = Listing::Of(previous, folderUrl)) {
        entries = listed->entries;
        listed_ = std::move(previous);
    } else if (!list() && (!ConnectionBroke(error) || !list())) {
        RefuseErrno(what, pattern, error);
        return nullptr;
    } else {
        Listing::Keep(listed_, folderUrl, entries);
    }
    const auto own = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.name == "."; });
    const auto ownEntry = [&]() -> std::unique_ptr<DirSearch> {
        if (own == entries.end()) {
            Refuse(what, pattern, Say("the server did not return the folder's own entry ."));
            return nullptr;
        }
        Entry e = *own;
        e.attributes |= fileattr::Directory;
        ListedSearch::Fill(names_, e, first);
        return std::make_unique<DoneSearch>();
    };
    if (last == ".") return ownEntry();
    if (!all) {
        const auto named = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == last; });
        if (named == entries.end()) {
            RefuseErrno(what, pattern, ENOENT);
            return nullptr;
        }
        ListedSearch::Fill(names_, *named, first);
        return std::make_unique<DoneSearch>();
    }
    std::vector<Entry> listed;
    for (const Entry& e : entries)
        if (e.name != ".") listed.push_back(e);
    // As the local services do: an empty folder yields its own entry, and
    // the entries come in byte order of their names on every run.
    if (listed.empty()) return ownEntry();
    std::sort(listed.begin(), listed.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    auto search = std::make_unique<ListedSearch>(names_, std::move(listed));
    search->Next(first);
    return search;
}

bool SmbFileSystem::ToLocalCalendar(std::uint64_t utcFileTime, CalendarTime& out) {
    return local_.ToLocalCalendar(utcFileTime, out);
}

class SmbReadingFile : public ReadingFile {
public:
    SmbReadingFile(SMBCCTX* c, SMBCFILE* file) : c_(c), file_(file) {}
    ~SmbReadingFile() override {
        Calls calls(library);
        Smbc().smbc_getFunctionClose(c_)(c_, file_);
    }
    std::size_t Read(char* into, std::size_t room) override {
        Calls calls(library);
        const ssize_t got = Smbc().smbc_getFunctionRead(c_)(c_, file_, into, room);
        if (got < 0) throw Exception(Say("stream read error"));
        return static_cast<std::size_t>(got);
    }
    void Rewind() override {
        Calls calls(library);
        if (Smbc().smbc_getFunctionLseek(c_)(c_, file_, 0, SEEK_SET) < 0) throw Exception(Say("stream read error"));
    }

private:
    SMBCCTX* c_;
    SMBCFILE* file_;
};

std::unique_ptr<ReadingFile> SmbFileSystem::OpenForReading(const AnsiString& path) {
    static const char* const what = Msgid("cannot open the file");
    readUrl_.clear();
    listed_.reset();
    connectedRoot_.clear();
    std::string decoded, url;
    if (!Url(what, path, decoded, url)) throw MakeOpenError(path);
    Calls calls(library);
    SMBCCTX* c = context_->ctx;
    errno = 0;
    SMBCFILE* file = [&] {
        const LoginTurn turn(*context_);
        return Smbc().smbc_getFunctionOpen(c)(c, url.c_str(), O_RDONLY, 0);
    }();
    if (!file) {
        RefuseErrno(what, path, errno ? errno : EIO);
        throw MakeOpenError(path);
    }
    return std::make_unique<SmbReadingFile>(c, file);
}

namespace {
const char* const NoWriteOnServer = "nothing is written on a server: give a local file";
}

std::unique_ptr<PendingFile> SmbFileSystem::BeginFile(const AnsiString& path) {
    Refuse(Msgid("cannot create the file"), path, Say(NoWriteOnServer));
    throw MakeCreateError(path);
}

std::unique_ptr<GrowingFile> SmbFileSystem::CreateNewFile(const AnsiString& path) {
    Refuse(Msgid("cannot create the file"), path, Say(NoWriteOnServer));
    throw MakeCreateError(path, Say(NoWriteOnServer));
}

RoutedFileSystem::RoutedFileSystem(std::unique_ptr<FileSystem> local, std::unique_ptr<FileSystem> smb)
    : local_(local.get()), smb_(smb.get()), ownLocal_(std::move(local)), ownSmb_(std::move(smb)) {}

std::unique_ptr<FileSystem> RoutedFileSystem::NewWorker() {
    std::unique_ptr<FileSystem> local = local_->NewWorker();
    std::unique_ptr<FileSystem> smb = local ? smb_->NewWorker() : nullptr;
    if (!smb) return nullptr;
    return std::unique_ptr<FileSystem>(new RoutedFileSystem(std::move(local), std::move(smb)));
}
