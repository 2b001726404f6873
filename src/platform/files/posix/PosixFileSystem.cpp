#include "PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "DosAttrib.h"
#include "NetworkMounts.h"
#include "PosixTexts.h"
#include "platform/files/UniqueHandle.h"
#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"

namespace {

struct FdTraits {
    using Handle = int;
    static Handle invalid() { return -1; }
    static void close(Handle h) { ::close(h); }
};
struct DirTraits {
    using Handle = DIR*;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { closedir(h); }
};
using UniqueFd = Unique<FdTraits>;
using UniqueDir = Unique<DirTraits>;

constexpr const char* NtfsAttrib = "system.ntfs_attrib_be";
constexpr const char* DosAttribName = "user.DOSATTRIB";

constexpr std::uint32_t Temporary = 0x100;
constexpr std::uint32_t Reparse = 0x400;
constexpr std::uint32_t Offline = 0x1000;
constexpr std::uint32_t NotIndexed = 0x2000;
// The bits a caller's word decides; the others stay as the object has them.
constexpr std::uint32_t DosSettable = fileattr::ReadOnly | fileattr::Hidden | fileattr::System | fileattr::Archive;
constexpr std::uint32_t NtfsSettable = DosSettable | Temporary | Offline | NotIndexed;

enum class Store { Unknown, Ntfs, Dos };

// The store of each device seen, decided by the first object read there.
class DeviceStores {
public:
    Store Of(dev_t dev) const {
        for (const auto& d : known_)
            if (d.first == dev) return d.second;
        return Store::Unknown;
    }
    void Learn(dev_t dev, Store store) {
        if (Of(dev) == Store::Unknown) known_.emplace_back(dev, store);
    }

private:
    std::vector<std::pair<dev_t, Store>> known_;  // a few devices per run
};

using posixfiles::EpochDelta;
using posixfiles::ErrorText;
using posixfiles::ShownPath;
using posixfiles::FileTimeOf;
using posixfiles::Msgid;
using posixfiles::Say;
using posixfiles::Translate;

bool NotThere(int error) { return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP; }

// Files and folders. Links, pipes, sockets and devices are never given a
// word anywhere: outside NTFS none can be stored, and ntfs-3g keeps such an
// object (its "interix" kinds) as a small file whose S makes it one.
bool HoldsDosValue(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

AnsiString SpecialWhy(const struct stat& st) {
    return Say(S_ISLNK(st.st_mode)    ? "attributes are not written to a symbolic link"
               : S_ISFIFO(st.st_mode) ? "attributes are not written to a named pipe"
               : S_ISSOCK(st.st_mode) ? "attributes are not written to a socket"
                                      : "attributes are not written to a device");
}

// An object as the calls reach it: an entry `name` of the open folder
// `dirfd` (whose path is `folder`), the open object `dirfd` itself (name
// null), or a path (dirfd AT_FDCWD).
struct Object {
    int dirfd = AT_FDCWD;
    const char* name = nullptr;
    const std::string* folder = nullptr;
};

// getxattrat (Linux 6.13) reads an entry's attribute relative to its open
// folder; older C libraries lack the number, which the common syscall table
// gives every one of these architectures.
#if defined(__linux__) && !defined(SYS_getxattrat) && \
    (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__) || defined(__riscv))
#define SYS_getxattrat 464
#endif

#ifdef SYS_getxattrat
struct XattrArgs {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};
// Cleared for good once the kernel (ENOSYS) or a container's syscall filter
// (EPERM, which reading an attribute never gives otherwise) refuses it.
bool getxattratWorks = true;
#endif

ssize_t GetXattr(const Object& o, const char* attribute, void* buffer, std::size_t size, bool byPath) {
    if (!o.name) return fgetxattr(o.dirfd, attribute, buffer, size);
    if (o.dirfd == AT_FDCWD) return lgetxattr(o.name, attribute, buffer, size);
#ifdef SYS_getxattrat
    if (!byPath && getxattratWorks) {
        XattrArgs args{reinterpret_cast<std::uintptr_t>(buffer), static_cast<std::uint32_t>(size), 0};
        const long n = syscall(SYS_getxattrat, o.dirfd, o.name, AT_SYMLINK_NOFOLLOW, attribute, &args, sizeof args);
        if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return n;
        getxattratWorks = false;
    }
#endif
    const std::string path = (*o.folder == "/" ? "" : *o.folder) + "/" + o.name;
    return lgetxattr(path.c_str(), attribute, buffer, size);
}

// The whole value of `attribute`; false with `error` set when there is none.
bool ReadXattr(const Object& o, const char* attribute, bool byPath, std::string& value, int& error) {
    // Every value Samba or Wine writes fits here.
    char small[128];
    const ssize_t got = GetXattr(o, attribute, small, sizeof small, byPath);
    if (got >= 0) {
        value.assign(small, static_cast<std::size_t>(got));
        return true;
    }
    if (errno != ERANGE) {
        error = errno;
        return false;
    }
    value.resize(256);
    for (;;) {
        const ssize_t n = GetXattr(o, attribute, value.data(), value.size(), byPath);
        if (n >= 0) {
            value.resize(static_cast<std::size_t>(n));
            return true;
        }
        if (errno != ERANGE || value.size() >= 65536) {
            error = errno;
            return false;
        }
        value.resize(value.size() * 4);
    }
}

// The NTFS attribute word; false with `error` when the object has none
// (ENODATA or ENOTSUP: it is not on NTFS).
bool ReadNtfsWord(const Object& o, bool byPath, std::uint32_t& raw, int& error) {
    unsigned char b[4];
    const ssize_t n = GetXattr(o, NtfsAttrib, b, sizeof b, byPath);
    if (n != 4) {
        error = n < 0 ? errno : EIO;
        return false;
    }
    raw = static_cast<std::uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
    return true;
}

// Writes the word of the object `seen` describes, through a descriptor of
// that object opened without following a link: ntfs-3g keeps a link's,
// pipe's or socket's kind in its word, so one put in the file's place since
// it was looked at must not get it. False with `why`.
bool WriteNtfsWord(const char* path, const struct stat& seen, std::uint32_t word, AnsiString& why) {
    const unsigned char b[4] = {static_cast<unsigned char>(word >> 24), static_cast<unsigned char>(word >> 16),
                                static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word)};
    UniqueFd fd(open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat now;
    if (!fd || fstat(fd.get(), &now) != 0) {
        why = ErrorText(errno);
        return false;
    }
    if (now.st_dev != seen.st_dev || now.st_ino != seen.st_ino || (now.st_mode & S_IFMT) != (seen.st_mode & S_IFMT)) {
        why = Say("it was replaced by something else after it was looked at, so it is not changed");
        return false;
    }
    // An O_PATH descriptor takes no attribute calls; its /proc name does,
    // and names that very object.
    char own[32];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", fd.get());
    if (setxattr(own, NtfsAttrib, b, sizeof b, 0) == 0) return true;
    // Without /proc: by the path, which named this object a moment ago.
    if (errno == ENOENT && access("/proc/self/fd", F_OK) != 0 && lsetxattr(path, NtfsAttrib, b, sizeof b, 0) == 0)
        return true;
    why = ErrorText(errno);
    return false;
}

// ntfs-3g keeps pipes and sockets as Interix files: S without H and 0 or 1
// byte long. A regular file given that word turns into one for Linux.
bool InterixSpecial(std::uint32_t word) {
    return (word & fileattr::System) && !(word & fileattr::Hidden);
}

// ntfs-3g shows a file with S whose data is an Interix image ("IntxLNK\1"
// and a target, or "IntxBLK\0" / "IntxCHR\0" and a device number) as a link
// or a device: S given to a plain file of such content would turn it into
// one. A file that cannot be read counts as one, to be safe.
bool InterixImage(const char* path, const struct stat& st) {
    constexpr off_t Magic = 8, Device = 24, LongestLink = Magic + 2 * 4096;
    if (st.st_size <= Magic || st.st_size > LongestLink) return false;
    UniqueFd fd(open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    char head[Magic];
    if (!fd || pread(fd.get(), head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return true;
    if (std::memcmp(head, "IntxLNK\1", Magic) == 0) return true;
    return st.st_size == Device &&
           (std::memcmp(head, "IntxBLK\0", Magic) == 0 || std::memcmp(head, "IntxCHR\0", Magic) == 0);
}

bool OnFuse(const std::string& path) {
    constexpr unsigned long FuseMagic = 0x65735546;  // ntfs-3g; the kernel's ntfs3 has its own
    struct statfs fs;
    return statfs(path.c_str(), &fs) == 0 && static_cast<unsigned long>(fs.f_type) == FuseMagic;
}

std::uint32_t NtfsWord(std::uint32_t raw, const struct stat& st) {
    std::uint32_t word = raw & ~fileattr::Normal;
    if (S_ISDIR(st.st_mode)) word |= fileattr::Directory;
    if (S_ISLNK(st.st_mode)) word |= Reparse;
    return word ? word : fileattr::Normal;
}

// `value` null: the object has no (readable) user.DOSATTRIB.
std::uint32_t DosWord(const dosattrib::Value* value, const struct stat& st) {
    if (!HoldsDosValue(st)) return Reparse;
    std::uint32_t word = value ? value->Attributes & DosSettable : 0;
    if (S_ISDIR(st.st_mode)) word |= fileattr::Directory;
    return word ? word : fileattr::Normal;
}

// The creation time ksmbd shows for an object without a value: its birth
// time where the file system keeps one, else its change time.
std::uint64_t CreationTimeForKsmbd(const char* path, const struct stat& st) {
    struct statx sx;
    if (statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        const struct timespec birth{static_cast<std::time_t>(sx.stx_btime.tv_sec), static_cast<long>(sx.stx_btime.tv_nsec)};
        return FileTimeOf(birth);
    }
    return FileTimeOf(st.st_ctim);
}

enum class DosRead { None, Valid, Undecodable, Failed };

DosRead ReadDosValue(const Object& o, bool byPath, dosattrib::Value& value, AnsiString& why) {
    std::string bytes;
    int error = 0;
    if (!ReadXattr(o, DosAttribName, byPath, bytes, error)) {
        if (NotThere(error)) return DosRead::None;
        why = ErrorText(error);
        return DosRead::Failed;
    }
    return dosattrib::Decode(bytes, value, why) ? DosRead::Valid : DosRead::Undecodable;
}

AnsiString UndecodableWhy(const AnsiString& why) {
    return Say("user.DOSATTRIB cannot be interpreted (%1)", {why});
}

// The store of `o` on device `dev`: the device's when it is known, else
// found from `o` and kept for the device.
Store StoreOf(DeviceStores& stores, dev_t dev, const Object& o, bool byPath) {
    const Store known = stores.Of(dev);
    if (known != Store::Unknown) return known;
    std::uint32_t raw = 0;
    int error = 0;
    if (ReadNtfsWord(o, byPath, raw, error)) {
        stores.Learn(dev, Store::Ntfs);
        return Store::Ntfs;
    }
    // Any other error says nothing of the device: a later object decides.
    if (NotThere(error)) stores.Learn(dev, Store::Dos);
    return Store::Dos;
}

// The word of an object whose store is known into `entry`, or why it cannot
// be read: an object whose word cannot be read is never given one. On NTFS,
// user.* attributes are named streams, so user.DOSATTRIB is never looked at
// there.
void ReadEntryWord(const Object& o, const struct stat& st, Store store, bool byPath, DirEntry& entry) {
    if (store == Store::Ntfs) {
        std::uint32_t raw = 0;
        int error = 0;
        if (ReadNtfsWord(o, byPath, raw, error)) {
            entry.Attributes = NtfsWord(raw, st);
            return;
        }
        entry.Attributes = NtfsWord(0, st) & ~fileattr::Normal;
        entry.AttributesUnreadable = Say("cannot read the NTFS attributes: %1", {ErrorText(error)});
        return;
    }
    if (!HoldsDosValue(st)) {
        entry.Attributes = DosWord(nullptr, st);
        return;
    }
    dosattrib::Value value;
    AnsiString why;
    switch (ReadDosValue(o, byPath, value, why)) {
    case DosRead::None: entry.Attributes = DosWord(nullptr, st); return;
    case DosRead::Valid: entry.Attributes = DosWord(&value, st); return;
    case DosRead::Undecodable:
        entry.Attributes = DosWord(nullptr, st) & ~fileattr::Normal;
        entry.AttributesUnreadable = UndecodableWhy(why);
        return;
    case DosRead::Failed:
        entry.Attributes = DosWord(nullptr, st) & ~fileattr::Normal;
        entry.AttributesUnreadable = Say("cannot read user.DOSATTRIB: %1", {why});
        return;
    }
}

struct Folder {
    UniqueDir dir;  // owns the descriptor
    int fd = -1;
    std::string path;
    Store store = Store::Dos;
    dev_t dev = 0;
};

// Opens `path` as a folder for reading entries; false with `error`.
bool OpenFolder(DeviceStores& stores, const std::string& path, bool byPath, Folder& folder, int& error) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0) {
        error = errno;
        return false;
    }
    folder.dir.reset(fdopendir(fd.get()));
    if (!folder.dir) {
        error = errno;
        return false;
    }
    folder.fd = fd.release();
    folder.path = path;
    folder.dev = st.st_dev;
    folder.store = StoreOf(stores, st.st_dev, Object{folder.fd, nullptr, nullptr}, byPath);
    return true;
}

// Entry `name` of `folder`; false when it is gone.
bool ReadEntry(NativeNames& names, DeviceStores& stores, bool byPath, const Folder& folder, const std::string& name,
               DirEntry& entry) {
    struct stat st;
    if (fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    entry = DirEntry();
    if (!names.ToListName(name, entry.Name)) {
        entry.Name.clear();
        entry.Unrepresentable = true;
        entry.NativeName = name;
    }
    entry.LastWriteTime = FileTimeOf(st.st_mtim);
    const Object o{folder.fd, name.c_str(), &folder.path};
    // Another device below the folder is a volume mounted there.
    const Store store = st.st_dev == folder.dev ? folder.store : StoreOf(stores, st.st_dev, o, byPath);
    ReadEntryWord(o, st, store, byPath, entry);
    return true;
}

class FolderSearch : public DirSearch {
public:
    FolderSearch(NativeNames& names, DeviceStores& stores, bool byPath, Folder folder,
                 std::vector<std::string> entries)
        : names_(names), stores_(stores), byPath_(byPath), folder_(std::move(folder)), entries_(std::move(entries)) {}

    bool Next(DirEntry& entry) override {
        while (next_ < entries_.size())
            if (ReadEntry(names_, stores_, byPath_, folder_, entries_[next_++], entry)) return true;
        return false;
    }

private:
    NativeNames& names_;
    DeviceStores& stores_;
    const bool byPath_;
    Folder folder_;
    std::vector<std::string> entries_;
    std::size_t next_ = 0;
};

// A search that found exactly one entry, already delivered.
class DoneSearch : public DirSearch {
public:
    bool Next(DirEntry&) override { return false; }
};

}  // namespace

// One object as an attribute call finds it.
struct PosixFileSystem::Seen {
    std::string native;
    struct stat st {};
    Store store = Store::Dos;
    std::uint32_t raw = 0;         // Ntfs: the word
    DosRead dos = DosRead::None;   // Dos: the value as read (never Failed)
    dosattrib::Value value;        // Valid: decoded
    AnsiString why;                // Undecodable: why not
};

// The lstat an Identify made, for the first attribute call on that path
// after it.
struct PosixFileSystem::Identified {
    AnsiString path;
    std::string native;
    struct stat st {};
};

struct PosixFileSystem::Memory {
    DeviceStores stores;
    // The object the last attribute call saw; path empty: none.
    AnsiString path;
    Seen seen;
    // seen.value is what the last SetAttributes wrote to user.DOSATTRIB.
    bool written = false;
    // The paths Identify looked up and no attribute call has taken yet,
    // oldest first: a restore's worker identifies a batch of rows, then
    // does them in the same order.
    std::deque<Identified> identified;
};

namespace {
// Well above a batch of rows (256 at most), so that none of a batch is
// dropped; only paths that no attribute call takes are ever dropped.
constexpr std::size_t IdentifiedKept = 1024;
}  // namespace

PosixFileSystem::PosixFileSystem() : memory_(std::make_unique<Memory>()) {
    // Once: localtime_r does not read the zone again (glibc's localtime
    // would look at /etc/localtime on every call when TZ is unset).
    tzset();
}

PosixFileSystem::~PosixFileSystem() = default;

void PosixFileSystem::Forget() {
    memory_->path.clear();
    memory_->written = false;
}

void PosixFileSystem::ForgetAll() {
    Forget();
    memory_->identified.clear();
}

bool PosixFileSystem::TakeIdentified(const AnsiString& path, Seen& seen) {
    std::deque<Identified>& kept = memory_->identified;
    const auto it = std::find_if(kept.begin(), kept.end(), [&](const Identified& i) { return i.path == path; });
    if (it == kept.end()) return false;
    seen.native.swap(it->native);
    seen.st = it->st;
    // Those before it belong to rows that will not come any more.
    kept.erase(kept.begin(), it + 1);
    return true;
}

// lstat (or the one an Identify of the path made), then the word in the
// object's store (user.DOSATTRIB of files and folders only). False,
// refused as `what`, when it cannot be read.
bool PosixFileSystem::Look(const char* what, const AnsiString& path, Seen& seen) {
    if (!TakeIdentified(path, seen)) {
        if (!Native(what, path, seen.native)) return false;
        if (lstat(seen.native.c_str(), &seen.st) != 0) {
            RefuseErrno(what, path, errno);
            return false;
        }
    }
    DeviceStores& stores = memory_->stores;
    const Store known = stores.Of(seen.st.st_dev);
    const Object o{AT_FDCWD, seen.native.c_str(), nullptr};
    if (known != Store::Dos) {
        int error = 0;
        if (ReadNtfsWord(o, false, seen.raw, error)) {
            stores.Learn(seen.st.st_dev, Store::Ntfs);
            seen.store = Store::Ntfs;
            return true;
        }
        if (!NotThere(error)) {
            RefuseErrno(what, path, error);
            return false;
        }
        stores.Learn(seen.st.st_dev, Store::Dos);
    }
    seen.store = Store::Dos;
    seen.dos = DosRead::None;
    if (!HoldsDosValue(seen.st)) return true;
    seen.dos = ReadDosValue(o, false, seen.value, seen.why);
    if (seen.dos != DosRead::Failed) return true;
    Refuse(what, path, seen.why);
    return false;
}

// What the last attribute call saw of `path`, else a fresh look; nullptr
// when it cannot be read.
PosixFileSystem::Seen* PosixFileSystem::Recall(const char* what, const AnsiString& path) {
    Memory& m = *memory_;
    if (!m.path.empty() && m.path == path) return &m.seen;
    Forget();
    if (!Look(what, path, m.seen)) return nullptr;
    m.path = path;
    return &m.seen;
}

void PosixFileSystem::Refuse(const char* what, const AnsiString& path, const AnsiString& why) {
    failure_ = Translate(what) + ": " + ShownPath(path) + ": " + why;
    failureCode_ = 0;
}

void PosixFileSystem::RefuseErrno(const char* what, const AnsiString& path, int error) {
    Refuse(what, path, ErrorText(error));
    failureCode_ = error;
}

bool PosixFileSystem::Native(const char* what, const AnsiString& path, std::string& native) {
    AnsiString why;
    if (names_.ToNativePath(path, native, why)) return true;
    Refuse(what, path, why);
    return false;
}

namespace {
const char* const ReadWhat = Msgid("cannot read the file");
}

// Linux lets others write a file that is being read: the state it was
// opened in (size, modification time, the object its name reaches) is
// looked at again after every piece, and a change stops the reading.
class PosixReadingFile : public ReadingFile {
public:
    PosixReadingFile(PosixFileSystem& files, const AnsiString& path, std::string native, int fd,
                     const struct stat& opened)
        : files_(files), path_(path), native_(std::move(native)), fd_(fd), opened_(opened) {}

    std::size_t Read(char* into, std::size_t room) override {
        for (;;) {
            const ssize_t got = read(fd_.get(), into, room);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) Fail(errno);
            CheckUnchanged();
            return static_cast<std::size_t>(got);
        }
    }

    void Rewind() override {
        if (lseek(fd_.get(), 0, SEEK_SET) != 0) Fail(errno);
    }

private:
    [[noreturn]] void Fail(int error) {
        files_.RefuseErrno(ReadWhat, path_, error);
        throw Exception(Say("stream read error"));
    }

    void CheckUnchanged() {
        struct stat now, named;
        if (fstat(fd_.get(), &now) != 0) Fail(errno);
        const bool same = now.st_size == opened_.st_size && now.st_mtim.tv_sec == opened_.st_mtim.tv_sec &&
                          now.st_mtim.tv_nsec == opened_.st_mtim.tv_nsec && stat(native_.c_str(), &named) == 0 &&
                          named.st_dev == opened_.st_dev && named.st_ino == opened_.st_ino;
        if (!same) {
            files_.Refuse(ReadWhat, path_, Say("it changed while it was read"));
            throw MakeChangedWhileReadError(path_);
        }
    }

    PosixFileSystem& files_;
    AnsiString path_;
    const std::string native_;
    UniqueFd fd_;
    const struct stat opened_;
};

std::unique_ptr<ReadingFile> PosixFileSystem::OpenForReading(const AnsiString& path) {
    ForgetAll();
    std::string native;
    if (!Native(ReadWhat, path, native)) throw MakeOpenError(path);
    UniqueFd fd(open(native.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0) {
        RefuseErrno(ReadWhat, path, errno);
        throw MakeOpenError(path);
    }
    if (S_ISDIR(st.st_mode)) {
        RefuseErrno(ReadWhat, path, EISDIR);
        throw MakeOpenError(path);
    }
    return std::make_unique<PosixReadingFile>(*this, path, std::move(native), fd.release(), st);
}

namespace {
const char* const WriteWhat = Msgid("cannot write the file");

// Writes all of `bytes` at the end of the `size` bytes of `fd`; on failure
// cuts the file back to `size` and returns the error, else 0.
int AppendAll(int fd, std::string_view bytes, std::uint64_t size) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            if (ftruncate(fd, static_cast<off_t>(size)) == 0) lseek(fd, static_cast<off_t>(size), SEEK_SET);
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Flushes the file to the disk and closes it; the first error, else 0.
int SyncAndClose(UniqueFd& fd) {
    int error = fsync(fd.get()) != 0 ? errno : 0;
    if (::close(fd.release()) != 0 && error == 0) error = errno;
    return error;
}

int CutFd(int fd, std::uint64_t size) {
    if (ftruncate(fd, static_cast<off_t>(size)) != 0 || lseek(fd, static_cast<off_t>(size), SEEK_SET) < 0) return errno;
    return 0;
}

}  // namespace

void PosixFileSystem::FailWrite(const AnsiString& path, int error) {
    RefuseErrno(WriteWhat, path, error);
    throw MakeWriteError(path, ErrorText(error));
}

class PosixPendingFile : public PendingFile {
public:
    PosixPendingFile(PosixFileSystem& files, const AnsiString& path, std::string target, std::string temp, int fd)
        : files_(files), path_(path), target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}

    ~PosixPendingFile() override {
        if (placed_) return;
        fd_.reset();
        unlink(temp_.c_str());
    }

    std::uint64_t Size() const override { return size_; }

    void Append(std::string_view bytes) override {
        if (const int error = AppendAll(fd_.get(), bytes, size_)) Fail(error);
        size_ += bytes.size();
    }

    void CutTo(std::uint64_t size) override {
        if (size >= size_) return;
        if (const int error = CutFd(fd_.get(), size)) Fail(error);
        size_ = size;
    }

    void PutInPlace() override {
        if (const int error = SyncAndClose(fd_)) Fail(error);
        // Looked at again now: a run may have taken long since the start.
        files_.CheckReplaceable(path_, target_);
        if (rename(temp_.c_str(), target_.c_str()) != 0) {
            files_.RefuseErrno(WriteWhat, path_, errno);
            throw MakeCreateError(path_);
        }
        placed_ = true;
    }

private:
    [[noreturn]] void Fail(int error) { files_.FailWrite(path_, error); }

    PosixFileSystem& files_;
    const AnsiString path_;
    const std::string target_, temp_;
    UniqueFd fd_;
    std::uint64_t size_ = 0;
    bool placed_ = false;
};

// As on Windows: a folder or a read-only file is not replaced. Returns the
// existing file's mode, 0 when there is none.
mode_t PosixFileSystem::CheckReplaceable(const AnsiString& path, const std::string& target) {
    ForgetAll();
    struct stat existing;
    if (lstat(target.c_str(), &existing) != 0) return 0;
    if (S_ISDIR(existing.st_mode)) {
        RefuseErrno(WriteWhat, path, EISDIR);
        throw MakeCreateError(path);
    }
    const std::uint32_t word = GetAttributes(path);
    ForgetAll();  // the file is about to be replaced
    if (word != fileattr::Invalid && (word & fileattr::ReadOnly)) {
        Refuse(WriteWhat, path, Say("it is read-only"));
        throw MakeCreateError(path);
    }
    return existing.st_mode;
}

std::unique_ptr<PendingFile> PosixFileSystem::BeginFile(const AnsiString& path) {
    ForgetAll();
    std::string target;
    if (!Native(WriteWhat, path, target)) throw MakeCreateError(path);
    const mode_t existing = CheckReplaceable(path, target);
    // Beside the target, so that the rename stays on one volume.
    std::string temp;
    UniqueFd file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temp = target + ".kv" + std::to_string(getpid()) + "_" + std::to_string(attempt) + ".tmp";
        file.reset(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file && errno != EEXIST) break;
    }
    if (!file) {
        RefuseErrno(WriteWhat, path, errno);
        throw MakeCreateError(path);
    }
    // A replaced file keeps who may read it.
    if (S_ISREG(existing)) fchmod(file.get(), existing & 07777);
    return std::make_unique<PosixPendingFile>(*this, path, std::move(target), std::move(temp), file.release());
}

std::uint64_t PosixFileSystem::VolumeOf(const AnsiString& path) {
    std::string native;
    struct stat st {};
    if (!Native(Msgid("cannot look up the file system"), path, native) || lstat(native.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_dev) + 1;
}

bool PosixFileSystem::RoundTrips(const AnsiString& path) {
    std::string native;
    AnsiString why;
    return names_.ToNativePath(path, native, why) && posixfiles::OnNetworkMount(native);
}

class PosixGrowingFile : public GrowingFile {
public:
    PosixGrowingFile(PosixFileSystem& files, const AnsiString& path, int fd) : files_(files), path_(path), fd_(fd) {}

    std::uint64_t Size() const override { return size_; }

    void Append(std::string_view bytes) override {
        if (const int error = fd_ ? AppendAll(fd_.get(), bytes, size_) : EBADF) Fail(error);
        size_ += bytes.size();
    }

    void CutTo(std::uint64_t size) override {
        if (size >= size_) return;
        if (const int error = fd_ ? CutFd(fd_.get(), size) : EBADF) Fail(error);
        size_ = size;
    }

    void Close() override {
        if (!fd_) return;
        if (const int error = SyncAndClose(fd_)) Fail(error);
    }

private:
    [[noreturn]] void Fail(int error) { files_.FailWrite(path_, error); }

    PosixFileSystem& files_;
    const AnsiString path_;
    UniqueFd fd_;
    std::uint64_t size_ = 0;
};

std::unique_ptr<GrowingFile> PosixFileSystem::CreateNewFile(const AnsiString& path) {
    ForgetAll();
    std::string native;
    if (!Native(WriteWhat, path, native)) throw MakeCreateError(path, failure_);
    UniqueFd fd(open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) {
        const int error = errno;
        RefuseErrno(WriteWhat, path, error);
        if (error == EEXIST) return nullptr;
        throw MakeCreateError(path, ErrorText(error));
    }
    return std::make_unique<PosixGrowingFile>(*this, path, fd.release());
}

bool PosixFileSystem::Identify(const AnsiString& path, ObjectIdentity& identity) {
    static const char* const what = Msgid("cannot read the attributes");
    // What the attribute call just before saw of this path, as a restore
    // asks right after reading the object.
    Memory& m = *memory_;
    struct stat st;
    if (!m.path.empty() && m.path == path) {
        st = m.seen.st;
    } else {
        Identified looked{path, {}, {}};
        if (!Native(what, path, looked.native)) return false;
        if (lstat(looked.native.c_str(), &looked.st) != 0) {
            RefuseErrno(what, path, errno);
            return false;
        }
        st = looked.st;
        if (m.identified.size() == IdentifiedKept) m.identified.pop_front();
        m.identified.push_back(std::move(looked));
    }
    identity.Volume = static_cast<std::uint64_t>(st.st_dev);
    identity.File[0] = static_cast<std::uint64_t>(st.st_ino);
    identity.File[1] = 0;
    return true;
}

AnsiString PosixFileSystem::FullPath(const AnsiString& path) {
    if (!path.empty() && path[0] == '\\') return path;
    std::vector<char> cwd(4096);
    while (!getcwd(cwd.data(), cwd.size())) {
        if (errno != ERANGE) return path;
        cwd.resize(cwd.size() * 2);
    }
    // The current folder in the list's form, each name converted exactly;
    // one without a code page 932 form leaves the path as it was given.
    AnsiString full;
    const std::string folder = cwd.data();
    for (std::size_t start = 1; start < folder.size();) {
        std::size_t end = folder.find('/', start);
        if (end == std::string::npos) end = folder.size();
        AnsiString name;
        if (!names_.ToListName(folder.substr(start, end - start), name)) return path;
        full += '\\' + name;
        start = end + 1;
    }
    return full + '\\' + path;
}

std::uint32_t PosixFileSystem::GetAttributes(const AnsiString& path) {
    static const char* const what = Msgid("cannot read the attributes");
    Memory& m = *memory_;
    if (m.written && m.path == path) {
        // The read-back of a value just written: the same bytes, once.
        m.written = false;
        return DosWord(&m.seen.value, m.seen.st);
    }
    Forget();
    if (!Look(what, path, m.seen)) return fileattr::Invalid;
    const Seen& seen = m.seen;
    // No word at all rather than a guessed one.
    if (seen.store == Store::Dos && seen.dos == DosRead::Undecodable) {
        Refuse(what, path, UndecodableWhy(seen.why));
        return fileattr::Invalid;
    }
    m.path = path;
    if (seen.store == Store::Ntfs) return NtfsWord(seen.raw, seen.st);
    return DosWord(seen.dos == DosRead::Valid ? &seen.value : nullptr, seen.st);
}

bool PosixFileSystem::SetAttributes(const AnsiString& path, std::uint32_t word) {
    static const char* const what = Msgid("cannot change the attributes");
    Seen* const seen = Recall(what, path);
    if (!seen) return false;
    const char* const native = seen->native.c_str();
    const struct stat& st = seen->st;
    if (!HoldsDosValue(st)) {
        Refuse(what, path, SpecialWhy(st));
        Forget();
        return false;
    }
    if (seen->store == Store::Ntfs) {
        const std::uint32_t current = seen->raw & ~fileattr::Normal;
        const std::uint32_t next = (current & ~(NtfsSettable | fileattr::Directory)) | (word & NtfsSettable);
        if (next == (current & ~fileattr::Directory)) return true;
        // Whatever follows, the word is read from the driver again.
        Forget();
        if (S_ISREG(st.st_mode) && st.st_size <= 1 && InterixSpecial(next) && !InterixSpecial(current) &&
            OnFuse(native)) {
            Refuse(what, path, Say("ntfs-3g would turn a file of 1 byte or less with S and without H into a pipe or a socket, so it is not changed"));
            return false;
        }
        if (S_ISREG(st.st_mode) && (next & fileattr::System) && !(current & fileattr::System) &&
            InterixImage(native, st) && OnFuse(native)) {
            Refuse(what, path, Say("ntfs-3g would turn a file with S whose content has an Interix form into a link or a device, so it is not changed"));
            return false;
        }
        AnsiString why;
        if (!WriteNtfsWord(native, st, next, why)) {
            Refuse(what, path, why);
            return false;
        }
        return true;
    }
    std::string bytes;
    switch (seen->dos) {
    case DosRead::Failed:  // never kept; here for the switch's sake
        Refuse(what, path, seen->why);
        Forget();
        return false;
    case DosRead::Undecodable:
        Refuse(what, path, Say("user.DOSATTRIB cannot be interpreted, so it is left as it is (%1)", {seen->why}));
        Forget();
        return false;
    case DosRead::None: {
        const std::uint32_t next = word & DosSettable;
        if (next == 0) return true;
        bytes = dosattrib::EncodeNew(next, CreationTimeForKsmbd(native, st));
        break;
    }
    case DosRead::Valid: {
        const dosattrib::Value next = dosattrib::Rewritten(seen->value, word, DosSettable, S_ISREG(st.st_mode));
        if (next.Attributes == seen->value.Attributes) return true;
        bytes = dosattrib::Encode(next);
        break;
    }
    }
    // Only what Samba can read back is written (a level 2 whose longer text
    // would take it past 256 bytes is not).
    dosattrib::Value written;
    AnsiString why;
    if (!dosattrib::Decode(bytes, written, why)) {
        Refuse(what, path, Say("rewriting it would give a value that Samba cannot read, so it is left as it is (%1)", {why}));
        Forget();
        return false;
    }
    if (lsetxattr(native, DosAttribName, bytes.data(), bytes.size(), 0) != 0) {
        const int error = errno;
        Refuse(what, path, NotThere(error) ? Say("this file system cannot keep the extended attribute user.DOSATTRIB")
                                           : ErrorText(error));
        Forget();
        return false;
    }
    // The value is now exactly these bytes, as a read would give them.
    seen->value = std::move(written);
    seen->dos = DosRead::Valid;
    memory_->written = true;
    return true;
}

bool PosixFileSystem::SetCompression(const AnsiString& longPath, std::uint16_t format) {
    static const char* const what = Msgid("cannot change the compression state");
    ForgetAll();
    std::string native;
    if (!Native(what, longPath, native)) return false;
    struct stat st;
    if (lstat(native.c_str(), &st) != 0) {
        RefuseErrno(what, longPath, errno);
        return false;
    }
    if (!HoldsDosValue(st)) {
        Refuse(what, longPath, SpecialWhy(st));
        return false;
    }
    const Object o{AT_FDCWD, native.c_str(), nullptr};
    std::uint32_t raw = 0;
    int error = 0;
    if (!ReadNtfsWord(o, false, raw, error)) {
        if (NotThere(error)) Refuse(what, longPath, Say("this file system cannot compress"));
        else RefuseErrno(what, longPath, error);
        return false;
    }
    const bool wanted = format != 0;
    const std::uint32_t current = raw & ~fileattr::Normal;
    if (((current & fileattr::Compressed) != 0) == wanted) return true;
    const std::uint32_t next = wanted ? current | fileattr::Compressed : current & ~fileattr::Compressed;
    AnsiString why;
    if (!WriteNtfsWord(native.c_str(), st, next, why)) {
        Refuse(what, longPath, why);
        return false;
    }
    // ntfs-3g answers success on a file and leaves the word as it was.
    if (!ReadNtfsWord(o, false, raw, error) || ((raw & fileattr::Compressed) != 0) != wanted) {
        Refuse(what, longPath, Say("the driver did not change the compression state"));
        return false;
    }
    return true;
}

CryptOutcome PosixFileSystem::Encrypt(const AnsiString& path, std::uint32_t&) {
    ForgetAll();
    Refuse(Msgid("cannot encrypt"), path, Say("Linux cannot handle encryption"));
    return CryptOutcome::Unavailable;
}

CryptOutcome PosixFileSystem::Decrypt(const AnsiString& path, std::uint32_t&) {
    ForgetAll();
    Refuse(Msgid("cannot decrypt"), path, Say("Linux cannot handle encryption"));
    return CryptOutcome::Unavailable;
}

std::unique_ptr<DirSearch> PosixFileSystem::FindFirst(const AnsiString& pattern, DirEntry& first) {
    static const char* const what = Msgid("cannot read the folder");
    ForgetAll();
    std::string native;
    if (!Native(what, pattern, native)) return nullptr;
    const std::size_t slash = native.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    const std::string last = slash == std::string::npos ? native : native.substr(slash + 1);
    const bool all = last == "*" || last == "*.*";
    if (!all && (last.empty() || last.find_first_of("*?") != std::string::npos)) {
        Refuse(what, pattern, Say("after the folder only *, . or a name can be given"));
        return nullptr;
    }
    Folder folder;
    int error = 0;
    if (!OpenFolder(memory_->stores, folderPath, entriesByPath_, folder, error)) {
        RefuseErrno(what, pattern, error);
        return nullptr;
    }
    const auto ownEntry = [&]() -> std::unique_ptr<DirSearch> {
        struct stat st;
        if (fstat(folder.fd, &st) != 0) {
            RefuseErrno(what, pattern, errno);
            return nullptr;
        }
        first = DirEntry();
        first.Name = ".";
        first.LastWriteTime = FileTimeOf(st.st_mtim);
        ReadEntryWord(Object{folder.fd, nullptr, nullptr}, st, folder.store, entriesByPath_, first);
        return std::make_unique<DoneSearch>();
    };
    if (last == ".") return ownEntry();
    if (!all) {
        if (!ReadEntry(names_, memory_->stores, entriesByPath_, folder, last, first)) {
            RefuseErrno(what, pattern, errno);
            return nullptr;
        }
        return std::make_unique<DoneSearch>();
    }
    std::vector<std::string> entries;
    errno = 0;
    while (const dirent* d = readdir(folder.dir.get())) {
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) entries.emplace_back(d->d_name);
    }
    if (errno != 0) {
        RefuseErrno(what, pattern, errno);
        return nullptr;
    }
    // Windows starts every search of "folder\*" with "." and "..": an empty
    // folder yields its own entry, so that a walk tells it from a folder it
    // cannot read, which yields nothing.
    if (entries.empty()) return ownEntry();
    std::sort(entries.begin(), entries.end());
    auto search =
        std::make_unique<FolderSearch>(names_, memory_->stores, entriesByPath_, std::move(folder), std::move(entries));
    if (!search->Next(first)) return nullptr;
    return search;
}

bool PosixFileSystem::ToLocalCalendar(std::uint64_t utcFileTime, CalendarTime& out) {
    // As FileTimeToSystemTime: a time with the top bit set does not convert.
    if (utcFileTime >> 63) return false;
    const std::time_t now = std::time(nullptr);
    if (now / 60 != offsetMinute_) {
        struct tm local;
        if (!localtime_r(&now, &local)) return false;
        offset_ = local.tm_gmtoff;
        offsetMinute_ = now / 60;
    }
    const std::time_t seconds =
        static_cast<std::time_t>(utcFileTime / 10000000ULL) - static_cast<std::time_t>(EpochDelta) + offset_;
    struct tm t;
    if (!gmtime_r(&seconds, &t)) return false;
    out = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
    return true;
}

std::unique_ptr<FileSystem> PosixFileSystem::NewWorker() {
    auto worker = std::make_unique<PosixFileSystem>();
    worker->entriesByPath_ = entriesByPath_;
    return worker;
}

FileSystem& PosixFiles() {
    static PosixFileSystem files;
    return files;
}
