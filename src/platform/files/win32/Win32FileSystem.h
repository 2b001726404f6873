#pragma once
// The file services of kovira.exe: code page 932 paths converted with code
// page 932 explicitly and handed to the W functions, so the program behaves
// as on a Japanese system whatever the system's ANSI code page.

#include <string>
#include <unordered_map>

#include "platform/files/FileSystem.h"

struct _WIN32_FIND_DATAW;

class Win32FileSystem : public FileSystem {
public:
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
    // Services of their own: the last failure, the volume read last.
    std::unique_ptr<FileSystem> NewWorker() override { return std::make_unique<Win32FileSystem>(); }
    // A share (RootOf), or a drive the system says is remote.
    bool RoundTrips(const AnsiString& path) override;
    // Not under Wine, where ntdll takes a file's descriptor and closes a
    // handle under one lock of the process, request and reply, and reads a
    // folder under another: the bare calls of two threads take 0.7-0.8 of
    // one thread's time, and two workers made an already-right restore of
    // 20,000 rows take 0.52-0.57 s instead of 0.17-0.20 s.
    bool CallsOverlap(const AnsiString& path) override;
    // Kept for objects whose attributes cannot be read or set and files that
    // cannot be opened or begun.
    int LastFailureCode() const override { return failureCode_; }
    void ClearFailure() override { failureCode_ = 0; }

private:
    // The refusal's code, taken right after the call that failed.
    void Refused(unsigned long code) { failureCode_ = static_cast<int>(code); }
    int failureCode_ = 0;
    // The folder whose volume Identify read last, and that volume's serial.
    std::wstring volumeFolder_;
    std::uint32_t volumeSerial_ = 0;
    // The IDs of that folder's entries by exact name, once a listing agreed
    // with the open of the row before it (the last object opened there).
    enum class Listing { NotRead, Agrees, Unusable };
    Listing listing_ = Listing::NotRead;
    std::unordered_map<std::wstring, std::uint64_t> listedIds_;
    std::wstring openedName_;
    std::uint64_t openedIndex_ = 0;
    // A folder with more entries is identified by an open a row: its listing
    // would hold a megabyte and more for each worker.
    static constexpr std::size_t MostListedEntries = 16384;
};

// The one instance the program installs at start: SetFiles(&Win32Files()).
FileSystem& Win32Files();

// The code page 932 name of a directory entry, by the rule of every name the
// system gives (NameCp932 in Cp932Names.h): a long name that code page 932
// cannot hold (é would become e, 😀 "?") is replaced by the entry's short
// name, which names the same object. Without a usable short name the walk
// still records the entry, with the substituted text, whose "?" can name no
// object at all. Never a name that could reach a different object.
AnsiString EntryNameCp932(const std::u16string& longName, const std::u16string& shortName);

// What the form of a full path says of where it leads: a share
// ("\\server\share\...", "\\?\UNC\server\share\..."), or a drive's letter in
// upper case ("C:\...", "\\?\C:\..."); neither for a device path ("\\.\...")
// or a relative one.
struct PathRoot {
    bool Share = false;
    char Drive = 0;
};
PathRoot RootOf(const AnsiString& path);

// The UTF-16 path the W functions get for `path`. A fully qualified path
// ("C:\...", "\\server\share\...") goes in its "\\?\" form ("\\?\UNC\..."
// for a share), which knows no MAX_PATH limit: "/" becomes "\", empty, "."
// and ".." components are resolved as the platform would, and nothing else
// changes, so a name that ends in a dot or a blank names exactly that
// object. A path already in that form, a device path ("\\.\") and a
// relative one (only the platform knows the current folders) go as they
// are. False when the bytes are no exact code page 932 text (a lone lead
// byte, an undefined code, a zero byte): such a path names no object, and a
// substitute character might name another one.
bool LongWidePath(const AnsiString& path, std::u16string& out);

// The same form of a path that is UTF-16 already.
std::u16string LongWideForm(const std::u16string& path);

// A directory entry as the walk sees it: the name by EntryNameCp932, and the
// reparse tag (kept in dwReserved0) of an entry with the reparse attribute.
DirEntry ToDirEntry(const _WIN32_FIND_DATAW& data);
