#pragma once
// Shared pieces of the posix tests: a temporary folder, extended attributes
// as raw bytes, list paths of Linux paths, and the shell helpers
// lib-ntfs.sh and lib-samba.sh that make real NTFS volumes and Samba
// servers.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/text/AnsiText.h"
#include "settings/OptionSet.h"

namespace posixtest {

// A new folder under $TMPDIR (or /tmp), removed with its contents; any
// volume still mounted below it is left alone rather than emptied.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Code page 932 of a UTF-8 text (test data, converted apart from the code
// under test).
AnsiString Cp932(const std::string& utf8);
// The list form of a Linux path: "/" becomes "\", then code page 932.
AnsiString ListPath(const std::string& utf8Path);
// Bytes from hex digits: Hex("307832") is "0x2".
std::string Hex(const char* digits);
std::string ToHex(const std::string& bytes);
// Readable form of code page 932 bytes in failure messages.
std::string Show(const AnsiString& cp932);

void MakeFile(const std::string& path, const std::string& content = "x");
void MakeFolder(const std::string& path);
// The value of an extended attribute (the object itself, never a link's
// target); nullopt when it has none.
std::optional<std::string> GetXattr(const std::string& path, const char* name);
void SetXattr(const std::string& path, const char* name, const std::string& value);
// A symbolic link "link" to "target.txt", a named pipe "fifo" and a socket
// "sock" in `folder`: what a walk lists and a restore must never write.
extern const char* const SpecialNames[3];
void MakeSpecials(const std::string& folder);
// What an object is, as a restore must leave it: its kind, and a link's
// target ("link -> target.txt", "fifo", "socket", "file 5 bytes").
std::string KindOf(const std::string& path);
// Modification time, whole seconds since 1970 UTC.
void SetMtime(const std::string& path, long long seconds);
unsigned Mode(const std::string& path);

// Settings for rows of two fields, an absolute path and the letters, as
// the tests hand them to RestoreFileAttributes.
void UsePathAndLetterRows(OptionSet& options);

// Runs `script` with bash after sourcing lib-ntfs.sh and lib-samba.sh;
// `out` receives its standard output without the last line break. True
// when it exits with 0.
bool Shell(const std::string& script, std::string* out = nullptr);
// A word for a shell script, quoted.
std::string Quote(const std::string& word);

// The form of a user.DOSATTRIB value as its bytes lay it out, read apart
// from the code under test: "text 0x2" for the hex text alone (a closing
// NUL dropped), "level 3 0x02" for a binary value (its version after the
// text and its NUL aligned to 2, then the text), "(none)" without a value.
std::string DosShape(const std::optional<std::string>& value);
// The number of a "0x..." text, or -1 when it is none.
long long ParseHexWord(const std::string& text);

}  // namespace posixtest
