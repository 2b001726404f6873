#pragma once
// The file services on Linux, for NTFS volumes mounted with ntfs-3g (or the
// kernel's ntfs3) and for folders that Samba shares.
//
// Paths. A list path is code page 932 with "\" separators; it is converted
// by NativeNames: "\srv\data\a.txt" is /srv/data/a.txt, so the root-relative
// form with backslashes is how a Linux absolute path appears in a list, and a
// prefix conversion such as "\srv\data" -> "D:\data" moves a list between
// Linux and Windows. A path with a drive ("D:\x") or a UNC path cannot exist
// here: it is not found. The last component is never followed when it is a
// symbolic link; links in the folders above it are, as the kernel does.
//
// Attribute word. Each object keeps it in one of two places:
// - NTFS: the extended attribute system.ntfs_attrib_be (4 bytes, big-endian)
//   is the word itself; an object that has it lives on NTFS. R H S A (and T,
//   O, NI) are written there; C and E are not (SetCompression asks for C;
//   ntfs-3g accepts C on folders only and ignores it on files). ntfs-3g
//   keeps links, pipes and sockets made on Linux as small "Interix" files
//   whose S makes them what they are: S without H on a file of 0 or 1 byte
//   is a pipe or socket, S on a file that starts "IntxLNK\1" a link. So a
//   word that would turn a file into one of them is refused, and the word
//   is written through a descriptor of the very object looked at: one
//   replaced by a link since then is not written through.
// - Links, pipes, sockets and devices get no word written on any store (no
//   clear, no final word): SetAttributes and SetCompression refuse them
//   with the reason.
// - Elsewhere: Samba's user.DOSATTRIB (DosAttrib.h). R H S A live in its
//   word; the mode bits are never changed (Samba's default "map readonly =
//   no" takes R from this word too; Wine takes R from the owner's write bit
//   and reads H and S only). A value that exists is rewritten in its own
//   version, its other fields (creation time ...) kept; an object without
//   one gets level 3, which Samba, ksmbd and Wine all read (EncodeNew).
// GetAttributes and search entries report what a Samba client sees: a file
// without a value, or with no bit set, is 0x80 (Samba with "store dos
// attributes" shows such a file as N, not A); a folder always has 0x10,
// which is never written; a symbolic link has the reparse-point bit 0x400
// (a walk lists it and does not descend), as have sockets, pipes and
// devices, whose words cannot be stored outside NTFS. A word is never
// guessed: a user.DOSATTRIB or NTFS word that cannot be read (EACCES for a
// user who may not read the file, an I/O error) or a value that cannot be
// decoded (truncated, unknown version) makes GetAttributes fail, and a
// search entry carries DirEntry::AttributesUnreadable, with the reason in
// LastFailure(); SetAttributes leaves such a value as it is.
//
// Searches. FindFirst understands "folder\*" (or "*.*": the folder's
// entries, without "." and "..", in byte order of their names, so a list
// comes out the same on every run; an empty folder yields only its own
// entry ".", as a Windows search yields "." and "..", while a folder that
// cannot be read yields nullptr and sets LastFailure), "folder\."
// (the folder's own entry, named ".") and "folder\name" (that entry). Other
// wildcards are refused. Entries are read relative to the open folder
// (fstatat, getxattrat), never through a path per entry; a name with no
// code page 932 form comes with DirEntry::Unrepresentable.
//
// Times are FILETIME (100 ns since 1601, UTC) of the modification time;
// ToLocalCalendar applies the UTC offset in force now to every time, like
// FileTimeToLocalFileTime. The time zone is read once, at construction.
//
// What calls learn is kept for the calls right after them, as a restore
// makes four calls on one object in a row (read, clear, write, read back):
// - The store of a device (st_dev) is decided by the first object read on
//   it: every object of an NTFS volume has the word, objects elsewhere
//   never do. A volume unmounted while the services live, and another
//   mounted with the same device number, would not be noticed.
// - The last object an attribute call read or wrote: its lstat and its
//   value. SetAttributes on that same path uses them instead of reading
//   again. A value written to user.DOSATTRIB is what the one GetAttributes
//   right after it reads (the kernel keeps the bytes as given; a file
//   system that took them and kept others would not be noticed there). On
//   NTFS the word is always read back: the driver may drop bits silently.
//   A second GetAttributes, a call on another path, any other kind of call
//   and any failure go to the disk again, so a value another writer
//   changed between two rows is seen.
// - The lstat of each path Identify looked up: the first attribute call on
//   that path after it takes it instead of an lstat of its own, whatever
//   attribute calls on other paths came between (a restore's worker
//   identifies a batch of rows, then does them), so that the identity and
//   the kind a row works with are one reading. The value is read anew. A
//   search, a file opened or made, and a compression or encryption call
//   drop them.
//
// OpenForReading and WriteWholeFile keep the win32 contract and exceptions;
// Linux has no sharing modes, so "other writers are denied" does not hold:
// a file being read is checked after every piece instead (size,
// modification time, the object its name reaches), and a change throws.
// A file with R (in its attribute word) or a folder is never replaced.
// Encryption does not exist here: Encrypt and Decrypt are Unavailable.

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <string>

#include "NativeNames.h"
#include "platform/files/FileSystem.h"

class PosixFileSystem : public FileSystem {
public:
    PosixFileSystem();
    ~PosixFileSystem() override;

    std::unique_ptr<ReadingFile> OpenForReading(const AnsiString& path) override;
    std::unique_ptr<PendingFile> BeginFile(const AnsiString& path) override;
    std::unique_ptr<GrowingFile> CreateNewFile(const AnsiString& path) override;
    bool Identify(const AnsiString& path, ObjectIdentity& identity) override;
    AnsiString FullPath(const AnsiString& path) override;
    std::uint32_t GetAttributes(const AnsiString& path) override;
    bool SetAttributes(const AnsiString& path, std::uint32_t word) override;
    bool SetCompression(const AnsiString& longPath, std::uint16_t format) override;
    CryptOutcome Encrypt(const AnsiString& path, std::uint32_t& error) override;
    CryptOutcome Decrypt(const AnsiString& path, std::uint32_t& error) override;
    std::unique_ptr<DirSearch> FindFirst(const AnsiString& pattern, DirEntry& first) override;
    bool ToLocalCalendar(std::uint64_t utcFileTime, CalendarTime& out) override;
    // The device number of the object, + 1.
    std::uint64_t VolumeOf(const AnsiString& path) override;
    // Services of their own: converters, what calls learnt, the last failure.
    std::unique_ptr<FileSystem> NewWorker() override;
    // On NFS, CIFS/SMB or a FUSE file system that is no local disk
    // (NetworkMounts.h).
    bool RoundTrips(const AnsiString& path) override;
    AnsiString LastFailure() const override { return failure_; }
    int LastFailureCode() const override { return failureCode_; }
    void ClearFailure() override {
        failure_.clear();
        failureCode_ = 0;
    }

    // Read the extended attributes of search entries through the entry's
    // full path, as on kernels without getxattrat() (before 6.13), which is
    // the fallback there; for tests of that path.
    void ReadEntriesByPath(bool on) { entriesByPath_ = on; }

private:
    friend class PosixPendingFile;
    friend class PosixReadingFile;
    friend class PosixGrowingFile;
    mode_t CheckReplaceable(const AnsiString& path, const std::string& target);
    bool Native(const char* what, const AnsiString& path, std::string& native);
    void Refuse(const char* what, const AnsiString& path, const AnsiString& why);
    void RefuseErrno(const char* what, const AnsiString& path, int error);
    // A write of `path` failed: said in LastFailure, thrown as EWriteError
    // with the file and the reason.
    [[noreturn]] void FailWrite(const AnsiString& path, int error);
    struct Seen;
    bool Look(const char* what, const AnsiString& path, Seen& seen);
    Seen* Recall(const char* what, const AnsiString& path);
    // Forgets the last object; ForgetAll also what Identify looked up.
    void Forget();
    void ForgetAll();
    struct Identified;
    // The lstat an Identify of `path` made into `seen`, once; false when
    // there is none.
    bool TakeIdentified(const AnsiString& path, Seen& seen);

    NativeNames names_;
    // What earlier calls learnt (PosixFileSystem.cpp).
    struct Memory;
    std::unique_ptr<Memory> memory_;
    AnsiString failure_;
    int failureCode_ = 0;
    bool entriesByPath_ = false;
    // UTC offset in seconds, and the minute it was taken in.
    long offset_ = 0;
    std::time_t offsetMinute_ = -1;
};

// The one instance a Linux program installs at start: SetFiles(&PosixFiles()).
FileSystem& PosixFiles();
