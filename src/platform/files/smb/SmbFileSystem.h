#pragma once
// The file services on an SMB server, reached through libsmbclient without
// mounting the share (the Linux command line).
//
// Paths. A path that starts "smb:" and two separators names an object on a
// server: "smb:\\srv:445\share\dir\a.txt" (a typed smb://srv:445/share/...
// with its "/" made "\", as every typed path is) is the URL
// smb://srv:445/share/dir/a.txt. Either separator may follow, so that a
// conversion whose NEW was typed with "/" joins the list's "\" paths. The
// rest is converted as NativeNames converts a Linux path (code page 932 to
// UTF-8, a 0x5C trail byte kept in its character). A host part with "@" is
// refused: a user name or password is never taken from a path. An IPv6
// address is written in brackets, smb://[::1]:445/share, and a port is a
// number from 1 to 65535 (SmbServerForLibrary).
//
// Attribute word. The DOS word through libsmbclient:
// - A search lists a folder with the server's own attribute word of every
//   entry (readdirplus2), so a walk makes no call per entry.
// - GetAttributes of one object: libsmbclient (4.17 and later) answers
//   "system.dos_attr.mode" and stat with a Unix mode made from the word:
//   0444 (0555 for a folder), 0200 without R, 0100 with A, 0010 with S,
//   0001 with H. For a file that gives R H S A exactly; for a folder, whose
//   x bits are always set, only R, so a folder's word is read from its own
//   entry "." in a listing of it. C, E and the other bits of a file are not
//   in that mode and read as off; a search has them.
// - SetAttributes writes R H S A through setxattr "system.dos_attr.mode";
//   a word without any of them through chmod 0644, since the library takes
//   "0" and "normal" in setxattr as "leave as it is". C and E are refused
//   with the reason: the library has no call for them.
// A connection that breaks (reset, timeout) is reconnected once and the
// call retried; a write is first read back, and written again only when
// the object still has the word it had before, so a write that landed is
// never made twice and another writer's change is never overwritten.
//
// Credentials come from SmbLogin, asked for by libsmbclient when it first
// connects to a share. Where no password was given and the library has a
// Kerberos ticket (its default credential cache holds one), the ticket is
// the login on every server named by name (the library takes none to an
// address): its principal, no prompt, and no other login after a refusal,
// so a refused ticket never becomes a guest session. Elsewhere, as
// smbclient: a password (NTLM, or Kerberos got with it), else a guest.
//
// One libsmbclient context per instance: a context is not safe to share
// between threads. NewWorker gives an instance with a context, and so a
// connection, of its own and the same login (a password asked on the
// terminal is asked once, for all of them). The first call of a run on a
// share connects alone, before any other instance may: when the server
// refuses the login (or the share, or is not there), the run's every call
// on that share fails with that answer and none connects again, so a wrong
// password is tried once, not by every worker and row into a lockout.
// Calls of all instances run side by side, except while one makes or frees
// its context (that changes what every context's calls use), and logins:
// one at a time in the process, each turn ending as soon as its login is
// done. A worker logs in before it takes work (Prepare). So that logins
// need not wait for each other, a worker makes its calls in a process of
// its own where one can be started (SmbWorkerProcesses.h), once the run's
// first connection to the share has decided, and logs in there with its
// first call; it makes them here otherwise.
//
// Lists are read through OpenForReading; none is written on a server
// (BeginFile refuses). Encrypt and Decrypt are Unavailable.

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/files/FileSystem.h"
#include "platform/files/posix/NativeNames.h"

class SmbWorkerProcess;
struct SmbFailure;

// Who connects, in UTF-8. Empty User and Password: as a guest.
struct SmbLogin {
    std::string User;
    std::string Domain;
    std::string Password;
    bool PasswordGiven = false;
    // Asks for the password of `prompt` when none was given; false when
    // there is nobody to ask (no terminal): then none is sent.
    std::function<bool(const std::string& prompt, std::string& password)> Ask;
};

// smbclient's authentication file ("username = ", "password = ",
// "domain = " lines): the login it gives, or false with the reason.
bool ReadAuthenticationFile(const std::string& text, SmbLogin& login, AnsiString& why);
// As smbclient takes them from the environment: USER ("name" or
// "name%password") and PASSWD.
void LoginFromEnvironment(SmbLogin& login);
// Overwrites a password's bytes before it is let go, so that it lasts in
// memory no longer than it is needed.
void ForgetPassword(std::string& password);
void ForgetPassword(SmbLogin& login);

// The server of a URL as typed ("host", "host:port", "[IPv6]" or
// "[IPv6]:port") in the form libsmbclient reads; false with the reason for
// one it would misread or that names no server.
bool SmbServerForLibrary(const std::string& typed, std::string& server, AnsiString& why);

// True for a path that names an object on a server.
bool IsSmbPath(const AnsiString& path);

class SmbFileSystem : public FileSystem {
public:
    // `local` converts times, as the local services do.
    explicit SmbFileSystem(FileSystem& local);
    ~SmbFileSystem() override;

    void SetLogin(SmbLogin login);
    // The same in a worker process of a run (SmbWorkerProcesses.h), whose
    // first connection to each share has decided already: here a share's
    // first call connects as part of itself.
    void SetLoginOfRun(SmbLogin login);
    // Whether the run will have workers: then the helper that starts their
    // processes (SmbWorkerProcesses.h) starts with the first connection,
    // loading while the run logs in, not once the first worker is asked for.
    void StartHelpersEarly(bool early) { helpersEarly_ = early; }

    // Another instance on the same login and connections' decisions, with
    // its own context; it connects when it is first used.
    std::unique_ptr<FileSystem> NewWorker() override;
    // Logs in to the share of `path` when this instance's context has no
    // connection to it.
    void Prepare(const AnsiString& path, const std::atomic<bool>& stop) override;
    bool RoundTrips(const AnsiString& path) override { return IsSmbPath(path); }

    std::unique_ptr<ReadingFile> OpenForReading(const AnsiString& path) override;
    std::unique_ptr<PendingFile> BeginFile(const AnsiString& path) override;
    // Refused as BeginFile is: nothing is written on the server.
    std::unique_ptr<GrowingFile> CreateNewFile(const AnsiString& path) override;
    // False: the server's file IDs are not read, so an undo list tells the
    // objects of a share apart by their URL.
    bool Identify(const AnsiString&, ObjectIdentity&) override { return false; }
    // A URL is full already.
    AnsiString FullPath(const AnsiString& path) override { return path; }
    std::uint32_t GetAttributes(const AnsiString& path) override;
    bool SetAttributes(const AnsiString& path, std::uint32_t word) override;
    bool SetCompression(const AnsiString& longPath, std::uint16_t format) override;
    CryptOutcome Encrypt(const AnsiString& path, std::uint32_t& error) override;
    CryptOutcome Decrypt(const AnsiString& path, std::uint32_t& error) override;
    std::unique_ptr<DirSearch> FindFirst(const AnsiString& pattern, DirEntry& first) override;
    bool ToLocalCalendar(std::uint64_t utcFileTime, CalendarTime& out) override;
    AnsiString LastFailure() const override { return failure_; }
    int LastFailureCode() const override { return failureCode_; }
    AnsiString LastFailureReason() const override { return reason_; }
    void ClearFailure() override {
        failure_.clear();
        reason_.clear();
        failureCode_ = 0;
    }

    // libsmbclient's context (SMBCCTX) and what its login callback saw.
    struct Context;
    // What an instance and its workers share: the login, and what the first
    // connection to each share decided.
    struct Session;

private:
    friend class SmbReadingFile;
    SmbFileSystem(FileSystem& local, std::unique_ptr<FileSystem> ownLocal, std::shared_ptr<Session> session);
    bool MakeContext(AnsiString& why);
    bool Url(const char* what, const AnsiString& path, std::string& decoded, std::string& url);
    // The worker process this worker's calls go to, told the run's login;
    // nullptr where they are made here.
    SmbWorkerProcess* Remote();
    // The failure a call in the worker process left, as this instance's.
    void Take(const SmbFailure& failure);
    // After the worker process ended (a crash): the calls are made here
    // from now on, the one under way included (a write as after a broken
    // connection: read back first). False, the call refused, without a
    // context here.
    bool Here(const char* what, const AnsiString& path);
    // Whether calls on the share `key` ("host[:port]/share") may go ahead;
    // the first connects it.
    bool Admit(const char* what, const AnsiString& path, const std::string& key);
    bool Connect(const std::string& key);
    // Over a call that will connect (the only kind that may not run beside
    // another), this context's turn to log in, which ends with the login;
    // nothing over one that will not.
    // While it waits for the turn, `stop` set ends the wait: then the call
    // is not to be made.
    class LoginTurn {
    public:
        explicit LoginTurn(Context& c, const std::atomic<bool>* stop = nullptr);
        ~LoginTurn();
        LoginTurn(const LoginTurn&) = delete;
        LoginTurn& operator=(const LoginTurn&) = delete;
        // Whether the call will log in (this context has the turn).
        bool LogsIn() const { return logsIn_; }

    private:
        Context& c_;
        bool logsIn_ = false;
    };
    // A folder's listing that one call read and the next may use again.
    struct Listing;
    bool ReadWord(const std::string& url, std::uint32_t& word, int& error, std::unique_ptr<Listing>& previous);
    bool WriteWord(const std::string& url, std::uint32_t bits, int& error);
    void Refuse(const char* what, const AnsiString& path, const AnsiString& why);
    void RefuseErrno(const char* what, const AnsiString& path, int error);
    // Why the server refused this instance's login to the share of `key`.
    AnsiString LoginRefusal(int error, const std::string& key) const;

    // A worker's own local services (their time conversion keeps state).
    std::unique_ptr<FileSystem> ownLocal_;
    FileSystem& local_;
    NativeNames names_;
    std::shared_ptr<Session> session_;
    std::unique_ptr<Context> context_;
    AnsiString failure_, reason_;
    int failureCode_ = 0;
    // The shares this instance's context has connected to, and why the
    // last connection failed.
    std::set<std::string> reached_;
    int connectError_ = 0;
    // The last word GetAttributes read, and of which URL: what a write
    // whose connection broke is checked against.
    std::string readUrl_;
    std::uint32_t readWord_ = fileattr::Invalid;
    // The folder listing this instance's last call read: the next call on
    // the same folder within a second takes its entries from it instead of
    // asking again (a record asks for the root three times at its start:
    // its word, its own entry and its entries). Every other call drops it,
    // a write above all.
    std::unique_ptr<Listing> listed_;
    // The mode of the share's root as the first connection read it, for the
    // call that made that connection when it is on the root itself.
    std::string connectedRoot_;
    mode_t connectedMode_ = 0;
    // A worker's process (SmbWorkerProcesses.h), made once it is needed, and
    // the version of the login it was told. After session_: it ends first.
    bool worker_ = false;
    bool helpersEarly_ = false;
    bool remoteAsked_ = false;
    std::unique_ptr<SmbWorkerProcess> remote_;
    unsigned remoteLogin_ = 0;
};

// Sends paths that name an object on a server to `smb` and all others to
// `local`, so that one list may hold both.
class RoutedFileSystem : public FileSystem {
public:
    RoutedFileSystem(FileSystem& local, FileSystem& smb) : local_(&local), smb_(&smb) {}

    std::unique_ptr<ReadingFile> OpenForReading(const AnsiString& path) override { return To(path).OpenForReading(path); }
    std::unique_ptr<PendingFile> BeginFile(const AnsiString& path) override { return To(path).BeginFile(path); }
    std::unique_ptr<GrowingFile> CreateNewFile(const AnsiString& path) override { return To(path).CreateNewFile(path); }
    bool Identify(const AnsiString& path, ObjectIdentity& identity) override { return To(path).Identify(path, identity); }
    AnsiString FullPath(const AnsiString& path) override { return To(path).FullPath(path); }
    std::uint32_t GetAttributes(const AnsiString& path) override { return To(path).GetAttributes(path); }
    bool SetAttributes(const AnsiString& path, std::uint32_t word) override { return To(path).SetAttributes(path, word); }
    bool SetCompression(const AnsiString& longPath, std::uint16_t format) override {
        return To(longPath).SetCompression(longPath, format);
    }
    CryptOutcome Encrypt(const AnsiString& path, std::uint32_t& error) override { return To(path).Encrypt(path, error); }
    CryptOutcome Decrypt(const AnsiString& path, std::uint32_t& error) override { return To(path).Decrypt(path, error); }
    std::unique_ptr<DirSearch> FindFirst(const AnsiString& pattern, DirEntry& first) override {
        return To(pattern).FindFirst(pattern, first);
    }
    // One server's share is one volume to a walk that stays on one.
    std::uint64_t VolumeOf(const AnsiString& path) override { return To(path).VolumeOf(path); }
    bool ToLocalCalendar(std::uint64_t utcFileTime, CalendarTime& out) override {
        return local_->ToLocalCalendar(utcFileTime, out);
    }
    // The reason of the services the last refused call went to.
    AnsiString LastFailure() const override {
        const AnsiString smb = smb_->LastFailure();
        return smb.empty() ? local_->LastFailure() : smb;
    }
    int LastFailureCode() const override {
        return smb_->LastFailure().empty() ? local_->LastFailureCode() : smb_->LastFailureCode();
    }
    AnsiString LastFailureReason() const override {
        return smb_->LastFailure().empty() ? local_->LastFailureReason() : smb_->LastFailureReason();
    }
    void ClearFailure() override {
        local_->ClearFailure();
        smb_->ClearFailure();
    }
    // A worker of each side. The server's side opens no connection and
    // loads no library before it meets an smb: path, so a run on local
    // paths alone reaches no server. nullptr when a side makes no workers.
    std::unique_ptr<FileSystem> NewWorker() override;
    void Prepare(const AnsiString& path, const std::atomic<bool>& stop) override { To(path).Prepare(path, stop); }
    bool RoundTrips(const AnsiString& path) override { return To(path).RoundTrips(path); }
    bool CallsOverlap(const AnsiString& path) override { return To(path).CallsOverlap(path); }

private:
    RoutedFileSystem(std::unique_ptr<FileSystem> local, std::unique_ptr<FileSystem> smb);
    FileSystem& To(const AnsiString& path) { return IsSmbPath(path) ? *smb_ : *local_; }
    FileSystem* local_;
    FileSystem* smb_;
    // A worker's own services.
    std::unique_ptr<FileSystem> ownLocal_;
    std::unique_ptr<FileSystem> ownSmb_;
};
