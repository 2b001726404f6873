#pragma once
// The file services the engine needs. Paths are code page 932 byte strings
// of any length; the win32 backend converts them with code page 932 and
// calls the W functions (a fully qualified path in its "\\?\" form, so no
// ANSI path limit applies), the posix backend converts them to UTF-8 for
// Linux, the fake backend keeps an in-memory tree and records calls.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/AnsiText.h"

namespace fileattr {
constexpr std::uint32_t ReadOnly = 0x1;
constexpr std::uint32_t Hidden = 0x2;
constexpr std::uint32_t System = 0x4;
constexpr std::uint32_t Directory = 0x10;
constexpr std::uint32_t Archive = 0x20;
constexpr std::uint32_t Normal = 0x80;
constexpr std::uint32_t Compressed = 0x800;
constexpr std::uint32_t Encrypted = 0x4000;
constexpr std::uint32_t Invalid = 0xFFFFFFFF;
}  // namespace fileattr

// One directory entry as a search delivers it.
struct DirEntry {
    AnsiString Name;               // long name
    std::uint32_t Attributes = 0;  // attribute word, directory bit included
    std::uint64_t LastWriteTime = 0;  // UTC, 100 ns units since 1601 (FILETIME)
    // The name on disk has no code page 932 form that names this entry
    // again (é, U+301C, a "\" inside a Linux name), or holds what a list
    // row cannot carry (a control character, a double quote). Name is then
    // empty and NativeName holds the name's bytes as stored; attributes and
    // time are filled as usual. A walk must not make a row or path of it.
    bool Unrepresentable = false;
    std::string NativeName;
    // Why the entry's attributes could not be read (code page 932), empty
    // when they were. Attributes then hold only what the entry's kind says
    // (the directory bit of a folder), so that a walk can still go into it,
    // but a walk must make no row of it: a row would record a guess.
    AnsiString AttributesUnreadable;
    // The reparse tag of an entry with the reparse-point attribute (0x400);
    // 0 when it has none or the backend cannot tell.
    std::uint32_t ReparseTag = 0;
};

// Local calendar fields of a file time.
struct CalendarTime {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// An open directory search; closing it ends the search.
class DirSearch {
public:
    virtual ~DirSearch() = default;
    // Next entry; false when there is none.
    virtual bool Next(DirEntry& entry) = 0;
};

enum class CryptOutcome {
    Unavailable,  // advapi32 or the function could not be found
    Succeeded,
    Failed,       // the call failed; the error code is returned beside it
};

// A file that takes bytes piece by piece, each written through to the file
// at once, not held back in a buffer of the process.
class AppendingFile {
public:
    virtual ~AppendingFile() = default;
    // Bytes appended so far.
    virtual std::uint64_t Size() const = 0;
    // Throws EWriteError; whatever a failed call managed to write is cut off
    // again, so the file ends after the last whole piece.
    virtual void Append(std::string_view bytes) = 0;
    // Drops what was appended after the first `size` bytes.
    virtual void CutTo(std::uint64_t size) = 0;
};

// A file written beside the place it is meant for, piece by piece, and put
// in that place only once it is whole: until then a file of that name stays
// as it was. Dropped without PutInPlace, it is removed; a process that ends
// before either leaves the bytes written so far beside the target, in a
// temporary file of the program's own naming.
class PendingFile : public AppendingFile {
public:
    // A hint: about `bytes` in all will be appended. A backend that holds
    // the bytes itself makes room for them at once instead of growing.
    virtual void Expect(std::uint64_t bytes) { (void)bytes; }
    // Flushes the bytes to the disk, then replaces (or creates) the target
    // as WriteWholeFile does. Throws EFCreateError or EWriteError.
    virtual void PutInPlace() = 0;
};

// A file made under a name that did not exist, for bytes that come as a run
// goes: each piece is on the disk under that name as soon as Append
// returns, and nothing ever removes the file, so a run that ends in any
// way leaves everything it appended there. Its write errors name the file
// and give the system's reason.
class GrowingFile : public AppendingFile {
public:
    // Flushes the bytes to the disk and closes the file. Throws EWriteError
    // (file and reason); the file stays either way.
    virtual void Close() = 0;
};

// What an object is, whatever name reaches it: the volume and the file ID
// on Windows, the device and the inode on Linux. Two paths with equal
// identities name one object.
struct ObjectIdentity {
    std::uint64_t Volume = 0;
    std::uint64_t File[2] = {0, 0};
    bool operator==(const ObjectIdentity& o) const {
        return Volume == o.Volume && File[0] == o.File[0] && File[1] == o.File[1];
    }
};

// A file open for reading front to back; other writers are denied until
// it is dropped, so what is read is one state of the file.
class ReadingFile {
public:
    virtual ~ReadingFile() = default;
    // Up to `room` bytes into `into`; 0 at the end of the file. Throws
    // Exception "ストリームの読み込みエラー" when reading fails.
    virtual std::size_t Read(char* into, std::size_t room) = 0;
    // Back to the first byte.
    virtual void Rewind() = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Opens a file to be read in pieces. Throws EFOpenError ("ファイル %s
    // は開けません") when it cannot be opened (a folder cannot).
    virtual std::unique_ptr<ReadingFile> OpenForReading(const AnsiString& path) = 0;

    // Whole content; other writers are denied while it is read. Throws as
    // OpenForReading and ReadingFile::Read throw.
    AnsiString ReadWholeFile(const AnsiString& path);

    // Replaces (or creates) `path` with `bytes`, writing beside it first so
    // that a failure leaves an existing file untouched. A replaced file keeps
    // its attributes (hidden and system included), ACL and creation time; a
    // read-only one is refused. Throws EFCreateError when the file cannot be
    // created or replaced, EWriteError when writing fails.
    void WriteWholeFile(const AnsiString& path, const AnsiString& bytes) {
        WriteWholeFilePieces(path, {std::string_view(bytes)});
    }
    // The same, the file's bytes being `pieces` one after the other: a large
    // list kept in blocks is written as it lies, never joined into one copy.
    void WriteWholeFilePieces(const AnsiString& path, const std::vector<std::string_view>& pieces);

    // Starts the file that will replace (or create) `path`, for bytes that
    // come as a run goes. Refused as WriteWholeFile refuses: EFCreateError
    // when the folder is missing, the target is a folder or read-only, or
    // the file cannot be created beside it.
    virtual std::unique_ptr<PendingFile> BeginFile(const AnsiString& path) = 0;

    // Creates `path`, which must not exist, for writing: other writers are
    // denied while it is open. Never replaces anything, also not a file
    // that another program makes under that name at the same moment:
    // nullptr when the name is taken. Throws EFCreateError, with the
    // system's reason in its message, when it cannot be made.
    virtual std::unique_ptr<GrowingFile> CreateNewFile(const AnsiString& path) = 0;

    // The identity of the object `path` names (a link itself, not what it
    // points to, as GetAttributes reads it). False when it cannot be read.
    virtual bool Identify(const AnsiString& path, ObjectIdentity& identity) = 0;

    // `path` as a full path, a relative one taken from the current folder
    // now. The platform's own rule (GetFullPathName; on Linux the current
    // folder in front); a path that is full already comes back as it is.
    virtual AnsiString FullPath(const AnsiString& path) = 0;

    // GetFileAttributes: the word, or fileattr::Invalid.
    virtual std::uint32_t GetAttributes(const AnsiString& path) = 0;
    // SetFileAttributes: true on success.
    virtual bool SetAttributes(const AnsiString& path, std::uint32_t word) = 0;

    // Open `longPath` (read/write, share write only, backup semantics),
    // FSCTL_SET_COMPRESSION with `format` (1 compress, 0 uncompress), close.
    // False when the object could not be opened; the control result is not
    // reported, as nobody looks at it.
    virtual bool SetCompression(const AnsiString& longPath, std::uint16_t format) = 0;

    // EncryptFile / DecryptFile looked up in advapi32 at each call. On
    // Failed, `error` holds the last error code of the call.
    virtual CryptOutcome Encrypt(const AnsiString& path, std::uint32_t& error) = 0;
    virtual CryptOutcome Decrypt(const AnsiString& path, std::uint32_t& error) = 0;

    // FindFirstFile(pattern): the first entry and the open search, or
    // nullptr when nothing can be found or the folder cannot be read.
    virtual std::unique_ptr<DirSearch> FindFirst(const AnsiString& pattern, DirEntry& first) = 0;

    // Which mounted file system holds `path`: equal numbers, the same one.
    // 0 when the backend cannot tell (Windows, where a walk enters no mount
    // point or junction anyway).
    virtual std::uint64_t VolumeOf(const AnsiString& path) {
        (void)path;
        return 0;
    }

    // Services for one more thread of the same run: the same files, through
    // state of their own (a connection, what calls learnt, the last
    // failure), so that they may work beside these. nullptr: these services
    // serve one thread only, and a run on them uses no workers.
    virtual std::unique_ptr<FileSystem> NewWorker() { return nullptr; }

    // Readies these services for calls on `path` before a worker takes any
    // work: services that log in to a server log in now, so that a worker
    // waiting for its turn to log in holds nothing the run waits for. Gives
    // up once `stop` is set; a failure is left for the first call to say.
    virtual void Prepare(const AnsiString& path, const std::atomic<bool>& stop) {
        (void)path;
        (void)stop;
    }

    // True where each call on `path` waits for another machine (a share, a
    // network file system): a run there keeps more requests in flight than
    // the machine has cores.
    virtual bool RoundTrips(const AnsiString& path) {
        (void)path;
        return false;
    }

    // False where the calls of several threads on a local `path` gain
    // nothing from running side by side (under Wine): workers there only add
    // their own cost, so a run that chooses for itself uses one.
    virtual bool CallsOverlap(const AnsiString& path) {
        (void)path;
        return true;
    }

    // UTC file time to local calendar fields with the offset in force now.
    // False when the time cannot be converted.
    virtual bool ToLocalCalendar(std::uint64_t utcFileTime, CalendarTime& out) = 0;

    // Why the last refused call since ClearFailure() was refused: what was
    // asked, the path and the reason, in code page 932 (for a command
    // line's error output). Empty when nothing was refused or the backend
    // keeps no reasons. Calls that succeed leave it as it is.
    virtual AnsiString LastFailure() const { return {}; }
    // The system's error code of that refusal (errno on Linux, a Win32
    // error code on Windows), for a front end that says the reason in its
    // own words; 0 when the refusal had no such code (a path with no form
    // there) or the backend keeps none.
    virtual int LastFailureCode() const { return 0; }
    // The reason alone of that refusal, where the backend's words say more
    // than the code (a server's hint, a URL it cannot use); empty where the
    // code says it all.
    virtual AnsiString LastFailureReason() const { return {}; }
    virtual void ClearFailure() {}
};

// The file services of the running program (win32 in kovira.exe, the fake
// in unit tests).
FileSystem& Files();
void SetFiles(FileSystem* files);
