#pragma once
// The file services of kovira.exe: code page 932 paths converted with code
// page 932 explicitly and handed to the W functions, so the program behaves
// as on a Japanese system whatever the system's ANSI code page.

#include "platform/files/FileSystem.h"

class Win32FileSystem : public FileSystem {
public:
    AnsiString ReadWholeFile(const AnsiString& path) override;
    void WriteWholeFile(const AnsiString& path, const AnsiString& bytes) override;
    std::uint32_t GetAttributes(const AnsiString& path) override;
    bool SetAttributes(const AnsiString& path, std::uint32_t word) override;
    bool SetCompression(const AnsiString& longPath, std::uint16_t format) override;
    CryptOutcome Encrypt(const AnsiString& path, std::uint32_t& error) override;
    CryptOutcome Decrypt(const AnsiString& path, std::uint32_t& error) override;
    std::unique_ptr<DirSearch> FindFirst(const AnsiString& pattern, DirEntry& first) override;
    bool ToLocalCalendar(std::uint64_t utcFileTime, CalendarTime& out) override;
};

// The one instance the program installs at start: SetFiles(&Win32Files()).
FileSystem& Win32Files();

// The code page 932 name of a directory entry. A long name that code page
// 932 cannot hold (é would become e, 😀 "?") is replaced by the entry's
// short name, which names the same object; without a usable short name the
// substituted text is kept, whose "?" can name no object at all. Never a
// name that could reach a different object.
AnsiString EntryNameCp932(const std::u16string& longName, const std::u16string& shortName);
