#pragma once
// In-memory file services for tests and benchmarks. Paths are Windows paths
// in code page 932: drive ("C:\dir\file"), UNC ("\\srv\share\x") and long
// forms ("\\?\C:\...", "\\?\UNC\srv\share\..."); letters compare without
// case (ASCII only), "\" and "/" separate, "." and ".." are folded, and a
// relative path is taken from the current folder (C:\ unless changed).
//
// Behaviour follows NTFS on Windows where tests depend on it:
// - an object with no attribute reads back as 0x80 (file) or 0x10 (folder);
// - SetAttributes never touches the directory, compressed and encrypted
//   bits, and 0x80 alone clears R, H, S and A;
// - SetCompression opens the object for writing, so it fails on a missing
//   or locked object and on a read-only file (not on a read-only folder);
//   compressing an encrypted object opens fine but leaves it unchanged;
// - Encrypt on a compressed object succeeds and leaves it encrypted and
//   uncompressed (NTFS never holds both); it fails with 6009 on a read-only
//   file and with 32 on a locked one;
// - a folder search lists "." and ".." first except at a drive or share
//   root; "folder\." yields the folder's own entry, named ".";
// - WriteWholeFile replaces an existing file as ReplaceFile does: it keeps
//   the old file's attributes (and gains A), and refuses a read-only one;
// - a file being read stops its reader when it changes (written, removed,
//   replaced), as the Linux backend does; Windows keeps writers out.
// Every call through the FileSystem interface is recorded in order.
//
// Threads: every call takes one lock, so NewWorker's views may be used from
// several threads at once, beside the fake itself; the calls of all of them
// go to one tree and one record, in the order they took the lock. Setting
// the fake up and reading AllCalls() are for when no worker is at work.

#include <initializer_list>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/files/FileSystem.h"

// One recorded call: operation name, the path as given, its number
// (SetAttributes: the word; SetCompression: the format; WriteWholeFile: the
// byte count; otherwise 0).
struct FileCall {
    std::string Operation;
    AnsiString Path;
    std::uint64_t Argument = 0;
};

class FakeFileSystem : public FileSystem {
public:
    FakeFileSystem();
    ~FakeFileSystem() override;
    FakeFileSystem(const FakeFileSystem&) = delete;
    FakeFileSystem& operator=(const FakeFileSystem&) = delete;

    // Building the tree. Missing parent folders are created (no attribute,
    // time 0). Adding an existing path replaces its attributes and time
    // (and a file's content) but keeps its place in the enumeration order.
    void AddFolder(const AnsiString& path, std::uint32_t attrs = 0, std::uint64_t lastWrite = 0);
    void AddFile(const AnsiString& path, std::uint32_t attrs = 0, std::uint64_t lastWrite = 0,
                 const AnsiString& content = {});
    void SetFileContent(const AnsiString& path, const AnsiString& content);
    // Makes the object a reparse point with this tag (attribute 0x400 and
    // the tag in its entries); tag 0 makes it a plain object again.
    void SetReparseTag(const AnsiString& path, std::uint32_t tag);
    // The object is on file system `volume` (every other is on 1).
    void SetVolume(const AnsiString& path, std::uint64_t volume);
    // Removes the object and everything below it.
    void Remove(const AnsiString& path);
    // Folder for relative paths.
    void SetCurrentFolder(const AnsiString& path);

    // Inspection without recording.
    bool Exists(const AnsiString& path) const;
    // The word GetAttributes would return (fileattr::Invalid when missing).
    std::uint32_t Attributes(const AnsiString& path) const;
    // A file's content; empty when missing.
    AnsiString Content(const AnsiString& path) const;
    // Searches opened and not yet closed.
    int OpenSearches() const;

    // Faults.
    void MakeUnreadable(const AnsiString& folder, bool unreadable = true);  // FindFirst inside fails
    // Opened elsewhere, sharing nothing: reading, replacing, compressing and
    // encrypting it fail. A locked folder takes no new file (no write access).
    void Lock(const AnsiString& path, bool locked = true);
    void FailWrites(bool fail = true);                      // WriteWholeFile: EWriteError mid-write
    void DenySetAttributes(const AnsiString& path, bool deny = true);  // access denied
    void SetCompressionUnsupported(bool unsupported = true);  // the volume cannot compress: open fails
    // Encrypt/Decrypt outcome for every path (Succeeded = behave normally).
    void SetEncryptResult(CryptOutcome outcome, std::uint32_t error = 0);
    void SetDecryptResult(CryptOutcome outcome, std::uint32_t error = 0);

    // Time: local = UTC + offset. Times with the top bit set never convert,
    // as with FileTimeToSystemTime; more can be made unconvertible.
    void SetTimeZoneOffsetMinutes(int minutes) { offsetMinutes_ = minutes; }
    void MakeTimeUnconvertible(std::uint64_t utcFileTime) { badTimes_.insert(utcFileTime); }
    // Last-write time given to files that WriteWholeFile creates.
    void SetNow(std::uint64_t utcFileTime) { now_ = utcFileTime; }

    // Every call through the FileSystem interface (of the fake and of its
    // workers) first sleeps a random time of 0 to `mostMicroseconds`,
    // outside the lock, drawn from a generator seeded with `seed`, so that
    // workers' calls interleave in ever other orders. 0: no delays.
    void SetRandomDelays(std::uint32_t seed, unsigned mostMicroseconds);

    // Recorded calls.
    void SetRecording(bool on) { recording_ = on; }
    void ClearCalls();
    const std::vector<FileCall>& AllCalls() const { return calls_; }
    // The calls of the named operations (all when none is named), each as
    // "Operation(path)" or "Operation(path,argument)": SetAttributes with a
    // hex word ("SetAttributes(C:\a,0x21)"), SetCompression with the format,
    // WriteWholeFile with the byte count. Closing a search records
    // "FindClose()"; ToLocalCalendar is not recorded.
    std::vector<std::string> Calls(std::initializer_list<const char*> operations = {}) const;

    // FileSystem
    std::unique_ptr<ReadingFile> OpenForReading(const AnsiString& path) override;
    // Recorded as "WriteWholeFile" with the total byte count when the file
    // is put in place, however many pieces the bytes came in. Under
    // FailWrites every Append fails.
    std::unique_ptr<PendingFile> BeginFile(const AnsiString& path) override;
    // Made at once, with A, as an empty file; every piece lands in it when
    // appended. Under FailWrites every Append fails (a full disk). Recorded
    // as "CreateNewFile".
    std::unique_ptr<GrowingFile> CreateNewFile(const AnsiString& path) override;
    // The volume is 1 for every path; each object has a number of its own.
    bool Identify(const AnsiString& path, ObjectIdentity& identity) override;
    // The path with ".", ".." and doubled separators folded, from the
    // current folder when relative.
    AnsiString FullPath(const AnsiString& path) override;
    std::uint32_t GetAttributes(const AnsiString& path) override;
    bool SetAttributes(const AnsiString& path, std::uint32_t word) override;
    bool SetCompression(const AnsiString& longPath, std::uint16_t format) override;
    CryptOutcome Encrypt(const AnsiString& path, std::uint32_t& error) override;
    CryptOutcome Decrypt(const AnsiString& path, std::uint32_t& error) override;
    std::unique_ptr<DirSearch> FindFirst(const AnsiString& pattern, DirEntry& first) override;
    bool ToLocalCalendar(std::uint64_t utcFileTime, CalendarTime& out) override;
    std::uint64_t VolumeOf(const AnsiString& path) override;
    // A view of this fake for another thread: the same tree, the same
    // record, the same lock. It must not outlive the fake. nullptr after
    // GiveWorkers(false), as from services that serve one thread only.
    std::unique_ptr<FileSystem> NewWorker() override;
    void GiveWorkers(bool give) { giveWorkers_ = give; }
    // Identify fails for every path, as on services that cannot tell an
    // object's identity (SMB's): the engine then knows objects by path.
    void CannotIdentify(bool cannot = true) { cannotIdentify_ = cannot; }

private:
    struct Node;
    class Search;
    class Pending;
    class Growing;
    class Reading;
    class Worker;
    using Guard = std::lock_guard<std::recursive_mutex>;

    // The random delay of SetRandomDelays, before a call takes the lock.
    void Pause();

    Node* CheckReplaceable(const AnsiString& path);  // throws EFCreateError

    Node* Find(const AnsiString& path) const;
    Node& Existing(const AnsiString& path) const;  // throws for a missing object
    Node* Make(const AnsiString& path, bool folder);
    void Record(const char* operation, const AnsiString& path, std::uint64_t argument = 0);
    static DirEntry EntryOf(const Node& node, const AnsiString& name);

    // Recursive: the calls use the inspection functions, which lock too.
    mutable std::recursive_mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<Node>> nodes_;  // by upper-cased full path
    AnsiString current_;
    std::vector<FileCall> calls_;
    bool recording_ = true;
    bool failWrites_ = false;
    bool compressionUnsupported_ = false;
    CryptOutcome encryptResult_ = CryptOutcome::Succeeded;
    CryptOutcome decryptResult_ = CryptOutcome::Succeeded;
    std::uint32_t encryptError_ = 0, decryptError_ = 0;
    int offsetMinutes_ = 0;
    std::unordered_map<std::string, std::uint64_t> volumes_;  // by upper-cased full path
    std::unordered_set<std::uint64_t> badTimes_;
    std::uint64_t now_ = 0;
    int openSearches_ = 0;
    std::uint64_t lastId_ = 0;
    bool giveWorkers_ = true;
    bool cannotIdentify_ = false;
    unsigned mostDelay_ = 0;  // microseconds
    std::minstd_rand delays_;
};
