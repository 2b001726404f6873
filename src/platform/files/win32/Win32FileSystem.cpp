#include "Win32FileSystem.h"

#include <windows.h>
#include <winioctl.h>

#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"
#include "platform/win32/Unique.h"
#include "platform/win32/WideText.h"

namespace {

std::u16string U16(const wchar_t* s) {
    std::u16string out;
    for (; *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

// Code page 932 bytes of `name` when they convert back to exactly `name`.
// No best-fit mapping: it would turn é into e and so name another file.
bool LosslessCp932(const std::u16string& name, AnsiString& out) {
    if (name.empty()) return false;
    const auto* w = reinterpret_cast<const wchar_t*>(name.data());
    const int wn = static_cast<int>(name.size());
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, w, wn, nullptr, 0, "?", &usedDefault);
    out.assign(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, w, wn, out.data(), n, "?", &usedDefault);
    return n > 0 && !usedDefault && Cp932ToUtf16(out) == name;
}

DirEntry ToEntry(const WIN32_FIND_DATAW& data) {
    DirEntry e;
    e.Name = EntryNameCp932(U16(data.cFileName), U16(data.cAlternateFileName));
    e.Attributes = data.dwFileAttributes;
    e.LastWriteTime =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return e;
}

class Win32Search : public DirSearch {
public:
    explicit Win32Search(HANDLE h) : handle_(h) {}
    bool Next(DirEntry& entry) override {
        WIN32_FIND_DATAW data;
        if (!FindNextFileW(handle_.get(), &data)) return false;
        entry = ToEntry(data);
        return true;
    }

private:
    UniqueSearch handle_;
};

bool WriteAll(HANDLE h, const AnsiString& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return FlushFileBuffers(h) != 0;
}

template <class Fn>
Fn CryptFunction(HMODULE lib, const char* name) {
    // Through void* so GCC accepts the change of function type.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}

}  // namespace

AnsiString EntryNameCp932(const std::u16string& longName, const std::u16string& shortName) {
    AnsiString name;
    if (LosslessCp932(longName, name)) return name;
    AnsiString alias;
    if (LosslessCp932(shortName, alias)) return alias;
    return name;
}

AnsiString Win32FileSystem::ReadWholeFile(const AnsiString& path) {
    // Share read only: nobody may write the list while it is read. A folder
    // cannot be opened this way (no backup semantics), so it fails alike.
    UniqueFile file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw MakeOpenError(path);
    AnsiString bytes;
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) throw Exception(Sjis("ストリームの読み込みエラー"));
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    return bytes;
}

void Win32FileSystem::WriteWholeFile(const AnsiString& path, const AnsiString& bytes) {
    const std::wstring target = Wide(path);
    if (target.empty()) throw MakeCreateError(path);
    // Windows refuses to replace a read-only file but Wine's move does not:
    // refuse it here so that both keep such a file.
    const DWORD existing = GetFileAttributesW(target.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        throw MakeCreateError(path);
    // The temporary file sits beside the target so that the final move stays
    // on one volume and cannot degrade into a copy.
    std::wstring temp;
    UniqueFile file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temp = target + L".kv" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(attempt) + L".tmp";
        file.reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!file) throw MakeCreateError(path);
    const bool written = WriteAll(file.get(), bytes);
    file.reset();
    if (!written) {
        DeleteFileW(temp.c_str());
        throw MakeWriteError();
    }
    if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // The target is a folder, read-only or open elsewhere: it stays as it was.
        DeleteFileW(temp.c_str());
        throw MakeCreateError(path);
    }
}

std::uint32_t Win32FileSystem::GetAttributes(const AnsiString& path) {
    return GetFileAttributesW(Wide(path).c_str());
}

bool Win32FileSystem::SetAttributes(const AnsiString& path, std::uint32_t word) {
    return SetFileAttributesW(Wide(path).c_str(), word) != 0;
}

bool Win32FileSystem::SetCompression(const AnsiString& longPath, std::uint16_t format) {
    // Backup semantics so that folders open too; sharing write only.
    UniqueFile object(CreateFileW(Wide(longPath).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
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
    if (encrypt(Wide(path).c_str())) return CryptOutcome::Succeeded;
    error = GetLastError();
    return CryptOutcome::Failed;
}

CryptOutcome Win32FileSystem::Decrypt(const AnsiString& path, std::uint32_t& error) {
    using DecryptFileFn = BOOL(WINAPI*)(LPCWSTR, DWORD);
    UniqueModule lib(LoadLibraryW(L"advapi32.dll"));
    if (!lib) return CryptOutcome::Unavailable;
    const auto decrypt = CryptFunction<DecryptFileFn>(lib.get(), "DecryptFileW");
    if (!decrypt) return CryptOutcome::Unavailable;
    if (decrypt(Wide(path).c_str(), 0)) return CryptOutcome::Succeeded;
    error = GetLastError();
    return CryptOutcome::Failed;
}

std::unique_ptr<DirSearch> Win32FileSystem::FindFirst(const AnsiString& pattern, DirEntry& first) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(Wide(pattern).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    auto search = std::make_unique<Win32Search>(h);
    first = ToEntry(data);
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

FileSystem& Win32Files() {
    static Win32FileSystem files;
    return files;
}
