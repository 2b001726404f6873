#include "Win32FileSystem.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Cp932Names.h"
#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"
#include "platform/win32/Unique.h"
#include "platform/win32/WideText.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Code page 932 to UTF-16, refusing what does not convert exactly.
bool StrictUtf16(const AnsiString& bytes, std::u16string& out) {
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF || bytes.find('\0') != AnsiString::npos) return false;
    const int size = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (n <= 0) return false;
    out.assign(static_cast<std::size_t>(n), u'\0');
    return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), size, reinterpret_cast<wchar_t*>(out.data()),
                               n) == n;
}

// The W path of `path`, or false (see LongWidePath).
bool WidePath(const AnsiString& path, std::wstring& out) {
    std::u16string w;
    if (!LongWidePath(path, w)) return false;
    out.assign(w.begin(), w.end());
    return true;
}

// Where the folder part of a W path ends: after its last separator, or
// after the colon of "C:name"; 0 for a bare name.
std::size_t FolderEnd(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"\\/");
    if (cut != std::wstring::npos) return cut + 1;
    return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

// A short name of the program's own beside the target: the target's name
// with more after it could pass the 255-character limit of a name.
std::wstring TemporaryName(int attempt) {
    return L".kv" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(attempt) + L".tmp";
}

constexpr DWORD SettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Puts the written `temp` in place of `target`. An existing target is
// replaced with ReplaceFile, so it keeps its ACL, creation time, short name
// and attributes; hidden and system are set back should the platform's
// replace not have carried them (Wine's moves the new file in). Where there
// is no target the file is moved in, never over one that appeared meanwhile.
// False when another program holds `target` without sharing its deletion:
// such a file cannot be replaced.
bool Replaceable(const std::wstring& target) {
    UniqueFile probe(CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
    return probe || GetLastError() != ERROR_SHARING_VIOLATION;
}

bool PutInPlace(const std::wstring& temp, const std::wstring& target, DWORD existing) {
    if (existing == INVALID_FILE_ATTRIBUTES) return MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    // Asked anyway, Wine's replace of a held file leaves a file of its own behind.
    if (!Replaceable(target)) return false;
    if (!ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return false;
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const DWORD now = GetFileAttributesW(target.c_str());
    if (now != INVALID_FILE_ATTRIBUTES && (now & kept) != (existing & kept)) {
        const DWORD word = (now & SettableAttributes & ~kept) | (existing & kept);
        SetFileAttributesW(target.c_str(), word != 0 ? word : FILE_ATTRIBUTE_NORMAL);
    }
    return true;
}

// `path` with its last name made the file's own (long) name. A replace
// gives the file the name it is handed: handed a short name (the stand-in
// for a name code page 932 cannot hold), it would rename the file to it.
// Looked up with a search, since GetLongPathNameW leaves a "\\?\" path
// as it is under Wine.
std::wstring WithOwnName(const std::wstring& path) {
    const std::size_t folderEnd = FolderEnd(path);
    if (path.find_first_of(L"*?", folderEnd) != std::wstring::npos) return path;
    WIN32_FIND_DATAW data;
    UniqueSearch search(FindFirstFileW(path.c_str(), &data));
    if (!search) return path;
    return path.substr(0, folderEnd) + data.cFileName;
}

std::u16string U16(const wchar_t* s) {
    std::u16string out;
    for (; *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

class Win32Search : public DirSearch {
public:
    explicit Win32Search(HANDLE h) : handle_(h) {}
    bool Next(DirEntry& entry) override {
        WIN32_FIND_DATAW data;
        if (!FindNextFileW(handle_.get(), &data)) return false;
        entry = ToDirEntry(data);
        return true;
    }

private:
    UniqueSearch handle_;
};

template <class Fn>
Fn CryptFunction(HMODULE lib, const char* name) {
    // Through void* so GCC accepts the change of function type.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}

}  // namespace

AnsiString EntryNameCp932(const std::u16string& longName, const std::u16string& shortName) {
    AnsiString name;
    if (NameCp932(longName, shortName, name)) return name;
    // The walk records the entry anyway; its "?" names no object.
    LosslessCp932(longName, name);
    return name;
}

DirEntry ToDirEntry(const WIN32_FIND_DATAW& data) {
    DirEntry e;
    e.Name = EntryNameCp932(U16(data.cFileName), U16(data.cAlternateFileName));
    e.Attributes = data.dwFileAttributes;
    e.LastWriteTime =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    // dwReserved0 holds the tag only for a reparse point; otherwise it is undefined.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) e.ReparseTag = data.dwReserved0;
    return e;
}

bool LongWidePath(const AnsiString& path, std::u16string& out) {
    std::u16string w;
    if (!StrictUtf16(path, w)) return false;
    out = LongWideForm(w);
    return true;
}

std::u16string LongWideForm(const std::u16string& w) {
    std::u16string out;
    const auto separatorAt = [&](std::size_t i) { return i < w.size() && IsSeparator(w[i]); };
    std::u16string prefix;  // the "\\?\" form of the root, without a separator after it
    std::size_t rest = 0;   // where the components begin
    const bool drive = w.size() >= 3 && w[1] == u':' && separatorAt(2) &&
                       ((w[0] >= u'A' && w[0] <= u'Z') || (w[0] >= u'a' && w[0] <= u'z'));
    if (drive) {
        prefix = u"\\\\?\\" + w.substr(0, 2);
        rest = 3;
    } else if (separatorAt(0) && separatorAt(1) && !(w.size() >= 3 && (w[2] == u'?' || w[2] == u'.') &&
                                                     (w.size() == 3 || separatorAt(3)))) {
        // "\\server\share": both names are needed before anything can follow.
        std::size_t i = 2;
        std::u16string names[2];
        for (std::u16string& name : names) {
            while (i < w.size() && !IsSeparator(w[i])) name += w[i++];
            ++i;
        }
        if (names[0].empty() || names[1].empty()) return w;
        prefix = u"\\\\?\\UNC\\" + names[0] + u'\\' + names[1];
        rest = std::min(i, w.size());
    } else {
        return w;
    }

    std::vector<std::size_t> ends;  // end of each component kept in `out`
    out = prefix;
    for (std::size_t i = rest; i <= w.size();) {
        std::size_t end = i;
        while (end < w.size() && !IsSeparator(w[end])) ++end;
        const std::u16string_view part(w.data() + i, end - i);
        if (part == u"..") {
            if (!ends.empty()) ends.pop_back();
            out.resize(ends.empty() ? prefix.size() : ends.back());
        } else if (!part.empty() && part != u".") {
            out += u'\\';
            out += part;
            ends.push_back(out.size());
        }
        i = end + 1;
    }
    // A drive's root keeps its separator; so does a path that ended with one.
    if ((drive && ends.empty()) || IsSeparator(w.back())) out += u'\\';
    return out;
}

namespace {

class Win32ReadingFile : public ReadingFile {
public:
    explicit Win32ReadingFile(UniqueFile file) : file_(std::move(file)) {}

    std::size_t Read(char* into, std::size_t room) override {
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(room, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file_.get(), into, ask, &got, nullptr)) throw Exception(Sjis("ストリームの読み込みエラー"));
        return got;
    }

    void Rewind() override {
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(file_.get(), start, nullptr, FILE_BEGIN)) throw Exception(Sjis("ストリームの読み込みエラー"));
    }

private:
    UniqueFile file_;
};

}  // namespace

std::unique_ptr<ReadingFile> Win32FileSystem::OpenForReading(const AnsiString& path) {
    std::wstring wide;
    if (!WidePath(path, wide)) {
        Refused(0);
        throw MakeOpenError(path);
    }
    // Share read only: nobody may write the list while it is read. A folder
    // cannot be opened this way (no backup semantics), so it fails alike.
    UniqueFile file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        Refused(GetLastError());
        throw MakeOpenError(path);
    }
    return std::make_unique<Win32ReadingFile>(std::move(file));
}

namespace {

// The system's text for an error code, in code page 932, with the code.
AnsiString SystemReason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string reason;
    for (DWORD i = 0; i < n; ++i) reason.push_back(static_cast<char16_t>(text[i]));
    if (text) LocalFree(text);
    while (!reason.empty() && (reason.back() == u'\r' || reason.back() == u'\n' || reason.back() == u' '))
        reason.pop_back();
    const AnsiString code = "error " + IntToStr(static_cast<long long>(error));
    return reason.empty() ? code : Utf16ToCp932(reason) + " (" + code + ")";
}

// The end of `file` and its pointer at `size`.
bool EndAt(HANDLE file, std::uint64_t size) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// Writes all of `bytes` after the `size` bytes of `file`; on failure cuts
// the file back to `size` and returns the error, else 0.
DWORD AppendAll(HANDLE file, std::string_view bytes, std::uint64_t size) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        const DWORD error = WriteFile(file, bytes.data() + done, chunk, &written, nullptr)
                                ? (written == 0 ? ERROR_HANDLE_DISK_FULL : 0)
                                : GetLastError();
        if (error != 0) {
            EndAt(file, size);
            return error;
        }
        done += written;
    }
    return 0;
}

class Win32PendingFile : public PendingFile {
public:
    Win32PendingFile(const AnsiString& path, std::wstring target, std::wstring temp, UniqueFile file)
        : path_(path), target_(std::move(target)), temp_(std::move(temp)), file_(std::move(file)) {}

    ~Win32PendingFile() override {
        if (placed_) return;
        file_.reset();
        DeleteFileW(temp_.c_str());
    }

    std::uint64_t Size() const override { return size_; }

    void Append(std::string_view bytes) override {
        if (const DWORD error = AppendAll(file_.get(), bytes, size_)) throw MakeWriteError(path_, SystemReason(error));
        size_ += bytes.size();
    }

    void CutTo(std::uint64_t size) override {
        if (size >= size_) return;
        if (!EndAt(file_.get(), size)) throw MakeWriteError(path_, SystemReason(GetLastError()));
        size_ = size;
    }

    void PutInPlace() override {
        if (!FlushFileBuffers(file_.get())) throw MakeWriteError(path_, SystemReason(GetLastError()));
        file_.reset();
        // Looked at again now: a run may have taken long since the start.
        const DWORD existing = GetFileAttributesW(target_.c_str());
        if (existing != INVALID_FILE_ATTRIBUTES && (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
            throw MakeCreateError(path_);
        // The target is open elsewhere or cannot be replaced: it stays as it was.
        if (!::PutInPlace(temp_, target_, existing)) throw MakeCreateError(path_);
        placed_ = true;
    }

private:
    const AnsiString path_;
    const std::wstring target_, temp_;
    UniqueFile file_;
    std::uint64_t size_ = 0;
    bool placed_ = false;
};

}  // namespace

std::unique_ptr<PendingFile> Win32FileSystem::BeginFile(const AnsiString& path) {
    std::wstring target;
    if (!WidePath(path, target)) {
        Refused(0);
        throw MakeCreateError(path);
    }
    // A read-only list is kept as it is: whoever set R on it meant it to
    // stay, and Windows' replace refuses it too (Wine's would not). A hidden
    // or system list is replaced like any other.
    const DWORD existing = GetFileAttributesW(target.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        Refused(ERROR_ACCESS_DENIED);
        throw MakeCreateError(path);
    }
    if (existing != INVALID_FILE_ATTRIBUTES) {
        target = WithOwnName(target);
        // Held open by another program (an undo list from before, open in
        // an editor): refused now, before a run writes anything, not at the
        // end, when the replace would fail.
        if (!Replaceable(target)) {
            Refused(ERROR_SHARING_VIOLATION);
            throw MakeCreateError(path);
        }
    }
    // The temporary file sits beside the target, so that the replace stays
    // on one volume and cannot degrade into a copy.
    const std::wstring folder = target.substr(0, FolderEnd(target));
    std::wstring temp;
    UniqueFile file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temp = folder + TemporaryName(attempt);
        file.reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!file) {
        Refused(GetLastError());
        throw MakeCreateError(path);
    }
    return std::make_unique<Win32PendingFile>(path, std::move(target), std::move(temp), std::move(file));
}

namespace {

class Win32GrowingFile : public GrowingFile {
public:
    Win32GrowingFile(const AnsiString& path, UniqueFile file) : path_(path), file_(std::move(file)) {}

    std::uint64_t Size() const override { return size_; }

    void Append(std::string_view bytes) override {
        if (!file_) Fail(ERROR_INVALID_HANDLE);
        if (const DWORD error = AppendAll(file_.get(), bytes, size_)) Fail(error);
        size_ += bytes.size();
    }

    void CutTo(std::uint64_t size) override {
        if (size >= size_) return;
        if (!file_) Fail(ERROR_INVALID_HANDLE);
        if (!EndAt(file_.get(), size)) Fail(GetLastError());
        size_ = size;
    }

    void Close() override {
        if (!file_) return;
        const DWORD error = FlushFileBuffers(file_.get()) ? 0 : GetLastError();
        file_.reset();
        if (error != 0) Fail(error);
    }

private:
    [[noreturn]] void Fail(DWORD error) { throw MakeWriteError(path_, SystemReason(error)); }

    const AnsiString path_;
    UniqueFile file_;
    std::uint64_t size_ = 0;
};

}  // namespace

std::unique_ptr<GrowingFile> Win32FileSystem::CreateNewFile(const AnsiString& path) {
    std::wstring wide;
    if (!WidePath(path, wide)) throw MakeCreateError(path, SystemReason(ERROR_INVALID_NAME));
    // CREATE_NEW takes the name or fails: nothing is ever replaced, also
    // not a file made under that name at the same moment. Readers may look
    // in while it grows; no other writer may.
    UniqueFile file(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return nullptr;
        throw MakeCreateError(path, SystemReason(error));
    }
    return std::make_unique<Win32GrowingFile>(path, std::move(file));
}

namespace {

// NtQueryInformationFile's FileInternalInformation: the file ID alone. The
// ID together with the volume's serial (GetFileInformationByHandle) costs
// about 700 us a call under Wine, which reads the volume's serial anew each
// time; the ID alone costs a tenth of it.
bool FileIndex(HANDLE file, std::uint64_t& index) {
    struct IoStatus {
        void* Status;
        ULONG_PTR Information;
    };
    using Query = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
    static const Query query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    constexpr int FileInternalInformation = 6;
    IoStatus io{};
    LARGE_INTEGER id{};
    if (!query || query(file, &io, &id, sizeof id, FileInternalInformation) < 0) return false;
    index = static_cast<std::uint64_t>(id.QuadPart);
    return true;
}

// The IDs of a folder's entries, read in one listing (FileIdBothDirectoryInfo),
// by exact name; false when the folder cannot be listed, or holds more than
// `most` entries (a huge folder is left to one open a row).
bool ListIds(HANDLE dir, std::size_t most, std::unordered_map<std::wstring, std::uint64_t>& ids) {
    ids.clear();
    // DWORD-aligned, as the listing's entries are.
    std::vector<DWORD> buffer(16 * 1024);
    const DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(DWORD));
    while (GetFileInformationByHandleEx(dir, FileIdBothDirectoryInfo, buffer.data(), bytes)) {
        const auto* at = reinterpret_cast<const unsigned char*>(buffer.data());
        for (;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            const std::uint64_t id = static_cast<std::uint64_t>(entry->FileId.QuadPart);
            // 0 and ~0: the file system has no 64-bit ID to give here.
            if (id != 0 && id != ~std::uint64_t{0})
                ids.emplace(std::wstring(entry->FileName, entry->FileNameLength / sizeof(WCHAR)), id);
            if (ids.size() > most) return false;
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
    return GetLastError() == ERROR_NO_MORE_FILES;
}

}  // namespace

bool Win32FileSystem::Identify(const AnsiString& path, ObjectIdentity& identity) {
    std::wstring wide;
    if (!WidePath(path, wide)) return false;
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const std::size_t end = FolderEnd(wide);
    const std::wstring folder = end == 0 ? std::wstring(L".") : wide.substr(0, end);
    const std::wstring name = wide.substr(end);
    const bool listable = !name.empty() && name != L"." && name != L"..";
    // The object lies on the volume its folder leads to (a folder that is a
    // mount point leads to another one). A list names folder after folder,
    // so the folder's serial is read once for all the rows in it; and from
    // the second row of a folder on, its entries' IDs come from one listing
    // of it, instead of an open of every object (two server requests each
    // under Wine, half the cost of a row with two workers).
    if (folder != volumeFolder_) {
        UniqueFile dir(CreateFileW(folder.c_str(), 0, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION info;
        if (!dir || !GetFileInformationByHandle(dir.get(), &info)) return false;
        volumeFolder_ = folder;
        volumeSerial_ = info.dwVolumeSerialNumber;
        listing_ = Listing::NotRead;
        listedIds_.clear();
        openedName_.clear();
    } else if (listing_ == Listing::NotRead && listable && !openedName_.empty()) {
        // Trusted only where it agrees with the open of the row before:
        // both sources must give one object one ID on this volume.
        UniqueFile dir(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, share, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        const bool read = dir && ListIds(dir.get(), MostListedEntries, listedIds_);
        const auto opened = listedIds_.find(openedName_);
        listing_ = read && opened != listedIds_.end() && opened->second == openedIndex_ ? Listing::Agrees : Listing::Unusable;
        if (listing_ == Listing::Unusable) listedIds_.clear();
    }
    std::uint64_t index = 0;
    const auto listed = listing_ == Listing::Agrees && listable ? listedIds_.find(name) : listedIds_.end();
    if (listed != listedIds_.end()) {
        // An exact name: the entry an open of the path reaches.
        index = listed->second;
    } else {
        // No access asked: a file open elsewhere without sharing is still
        // identified; the link itself, as GetAttributes reads it.
        UniqueFile file(CreateFileW(wide.c_str(), 0, share, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file || !FileIndex(file.get(), index)) return false;
        if (listable) {
            openedName_ = name;
            openedIndex_ = index;
        }
    }
    identity.Volume = volumeSerial_;
    identity.File[0] = index;
    identity.File[1] = 0;
    return true;
}

AnsiString Win32FileSystem::FullPath(const AnsiString& path) {
    // A full path stays byte for byte: GetFullPathName would also drop a
    // last dot or blank, and "a." names another object than "a".
    const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    const bool share = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
    if (drive || share) return path;
    std::u16string wide;
    if (!StrictUtf16(path, wide)) return path;
    const std::wstring w(wide.begin(), wide.end());
    const DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n) return path;
    full.resize(got);
    // Only an exact code page 932 form names the same object again.
    const std::u16string full16(full.begin(), full.end());
    const AnsiString bytes = Utf16ToCp932(full16);
    std::u16string back;
    return StrictUtf16(bytes, back) && back == full16 ? bytes : path;
}

std::uint32_t Win32FileSystem::GetAttributes(const AnsiString& path) {
    std::wstring wide;
    if (!WidePath(path, wide)) {
        Refused(0);
        return fileattr::Invalid;
    }
    const DWORD word = GetFileAttributesW(wide.c_str());
    if (word == INVALID_FILE_ATTRIBUTES) Refused(GetLastError());
    return word;
}

bool Win32FileSystem::SetAttributes(const AnsiString& path, std::uint32_t word) {
    std::wstring wide;
    if (!WidePath(path, wide)) {
        Refused(0);
        return false;
    }
    if (SetFileAttributesW(wide.c_str(), word) != 0) return true;
    Refused(GetLastError());
    return false;
}

bool Win32FileSystem::SetCompression(const AnsiString& longPath, std::uint16_t format) {
    std::wstring wide;
    if (!WidePath(longPath, wide)) return false;
    // Backup semantics so that folders open too; sharing write only.
    UniqueFile object(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!object) return false;
    USHORT request = format;
    DWORD returned = 0;
    DeviceIoControl(object.get(), FSCTL_SET_COMPRESSION, &request, sizeof request, nullptr, 0, &returned, nullptr);
    return true;
}

CryptOutcome Win32FileSystem::Encrypt(const AnsiString& path, std::uint32_t& error) {
    using EncryptFileFn = BOOL(WINAPI*)(LPCWSTR);
    UniqueModule lib(LoadLibraryW(L"advapi32.dll"));
    if (!lib) return CryptOutcome::Unavailable;
    const auto encrypt = CryptFunction<EncryptFileFn>(lib.get(), "EncryptFileW");
    if (!encrypt) return CryptOutcome::Unavailable;
    std::wstring wide;
    if (!WidePath(path, wide)) {
        error = ERROR_INVALID_NAME;
        return CryptOutcome::Failed;
    }
    if (encrypt(wide.c_str())) return CryptOutcome::Succeeded;
    error = GetLastError();
    return CryptOutcome::Failed;
}

CryptOutcome Win32FileSystem::Decrypt(const AnsiString& path, std::uint32_t& error) {
    using DecryptFileFn = BOOL(WINAPI*)(LPCWSTR, DWORD);
    UniqueModule lib(LoadLibraryW(L"advapi32.dll"));
    if (!lib) return CryptOutcome::Unavailable;
    const auto decrypt = CryptFunction<DecryptFileFn>(lib.get(), "DecryptFileW");
    if (!decrypt) return CryptOutcome::Unavailable;
    std::wstring wide;
    if (!WidePath(path, wide)) {
        error = ERROR_INVALID_NAME;
        return CryptOutcome::Failed;
    }
    if (decrypt(wide.c_str(), 0)) return CryptOutcome::Succeeded;
    error = GetLastError();
    return CryptOutcome::Failed;
}

std::unique_ptr<DirSearch> Win32FileSystem::FindFirst(const AnsiString& pattern, DirEntry& first) {
    std::wstring wide;
    if (!WidePath(pattern, wide)) return nullptr;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(wide.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
        Refused(GetLastError());  // a folder that cannot be read is told with the reason
        return nullptr;
    }
    auto search = std::make_unique<Win32Search>(h);
    first = ToDirEntry(data);
    return search;
}

bool Win32FileSystem::ToLocalCalendar(std::uint64_t utcFileTime, CalendarTime& out) {
    FILETIME utc{static_cast<DWORD>(utcFileTime), static_cast<DWORD>(utcFileTime >> 32)};
    FILETIME local;
    SYSTEMTIME st;
    // The offset in force now, for every time alike.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return false;
    out = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
    return true;
}

PathRoot RootOf(const AnsiString& path) {
    const auto sep = [&](std::size_t i) { return i < path.size() && (path[i] == '\\' || path[i] == '/'); };
    const auto letter = [&](std::size_t i) {
        const char c = i + 1 < path.size() && path[i + 1] == ':' && sep(i + 2) ? path[i] : 0;
        return static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : (c >= 'A' && c <= 'Z') ? c : 0);
    };
    PathRoot root;
    if (sep(0) && sep(1)) {
        if (path.size() >= 4 && path[2] == '?' && sep(3)) {
            if (path.size() >= 8 && SameText(path.substr(4, 3), "UNC") && sep(7)) root.Share = true;
            else root.Drive = letter(4);
        } else if (!(path.size() >= 4 && path[2] == '.' && sep(3))) {
            root.Share = true;
        }
    } else {
        root.Drive = letter(0);
    }
    return root;
}

bool Win32FileSystem::RoundTrips(const AnsiString& path) {
    PathRoot root = RootOf(path);
    if (!root.Share && !root.Drive) root = RootOf(FullPath(path));
    if (root.Share) return true;
    if (!root.Drive) return false;
    const wchar_t drive[] = {static_cast<wchar_t>(root.Drive), L':', L'\\', 0};
    return GetDriveTypeW(drive) == DRIVE_REMOTE;
}

bool Win32FileSystem::CallsOverlap(const AnsiString& path) {
    (void)path;
    // Wine's ntdll exports its version; Windows' has no such function.
    static const bool underWine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return !underWine;
}

FileSystem& Win32Files() {
    static Win32FileSystem files;
    return files;
}
