#pragma once
// The calls of SMB workers in processes of their own.
//
// Logins cannot run side by side in one process: libsmbclient's NTLMSSP
// converts through one glibc iconv descriptor that every context shares,
// and the Heimdal it bundles keeps its random number state without a lock.
// Logins one at a time cost a walk on a share most of what its workers
// gain (16 logins of ~30 ms each behind a 1 ms link, against a 2.4 s walk).
// So each worker of a run makes its calls in a process of its own, where
// its login runs beside the others'.
//
// The processes are forked from one helper process (the "worker mother"):
// the kovira program itself started again with WorkerMotherArgument and
// its control socket on fd 3. It loads libsmbclient once, alone in its
// process, and forks a worker for each socket the run hands it; a fork
// shares the loaded library's pages, where 16 programs started apart would
// each relocate their own (~3 MB each). The run itself never forks: it has
// threads, whose locks a fork could copy held.
//
// A worker serves one SmbFileSystem with the run's login on its socket:
// each request is one call, each reply its result and the services'
// failure after it. The password goes over the socket, never through the
// command line or the environment. A worker ends when its socket closes,
// logging off first; the worker mother ends when the run closes its
// control socket, after its workers. Neither takes the terminal's signals
// (Ctrl+C stops the run, which finishes its rows through the workers).

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/FileSystem.h"

struct SmbLogin;

// What a worker's call left in its services' failure (FileSystem's
// LastFailure, LastFailureReason and LastFailureCode).
struct SmbFailure {
    AnsiString Failure, Reason;
    int Code = 0;
};

// The argument that makes the kovira program a worker mother.
constexpr const char* WorkerMotherArgument = "--serve-smb-workers";
constexpr int WorkerMotherSocket = 3;
// The worker mother's life: forks a worker for each socket that arrives on
// `control`; returns the process's exit status once it is closed.
int ServeSmbWorkers(int control);
// Says that this program's main serves WorkerMotherArgument (with
// ServeSmbWorkers): only then are worker processes started. Elsewhere (a
// test program) workers make their calls in the run's own process.
void AllowSmbWorkerProcesses();

// The run's side of one worker process.
class SmbWorkerProcess {
public:
    explicit SmbWorkerProcess(int socket) : socket_(socket) {}
    ~SmbWorkerProcess();
    SmbWorkerProcess(const SmbWorkerProcess&) = delete;
    SmbWorkerProcess& operator=(const SmbWorkerProcess&) = delete;

    // The login its calls use from now on (sent before the next call).
    bool SendLogin(const SmbLogin& login);
    // FileSystem's calls of the same names, made in the worker, with the
    // failure each left there. False where the worker could not be
    // reached: it ended, or its socket broke.
    bool GetAttributes(const AnsiString& path, std::uint32_t& word, SmbFailure& failure);
    bool SetAttributes(const AnsiString& path, std::uint32_t word, bool& done, SmbFailure& failure);
    bool Search(const AnsiString& pattern, DirEntry& first, std::unique_ptr<DirSearch>& search, SmbFailure& failure);

private:
    bool Send(std::string& message);
    bool Call(std::uint8_t op, const AnsiString& path, std::uint32_t word, std::uint32_t& result, SmbFailure& failure);
    int socket_;
    bool broken_ = false;
    // The last reply, and where its result ends.
    std::string reply_;
    std::size_t replyAt_ = 0;
};

// The worker mother of a run, started at the first worker asked for.
class SmbWorkerMother {
public:
    ~SmbWorkerMother();
    // A new worker process; nullptr when none can be made (then the run's
    // workers make their calls in its own process, one login at a time).
    std::unique_ptr<SmbWorkerProcess> NewWorker();
    // Starts the helper now, for workers to come (NewWorker starts it
    // otherwise).
    void StartEarly();

private:
    bool Start();
    std::mutex lock_;
    bool tried_ = false;
    int control_ = -1;
    pid_t pid_ = -1;
};
