#pragma once
// What the Linux file services (posix, and smb, which reaches servers from
// Linux) say alike: file times from the C library's, and their reasons in
// the run's language. Their texts are English msgids of the catalogues the
// front end binds (po/*.po, text domain TextDomain); a program that binds
// none, such as the tests, gets them in English.

#include <cstdint>
#include <ctime>
#include <initializer_list>

#include "platform/text/AnsiText.h"

namespace posixfiles {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t EpochDelta = 11644473600LL;

// A FILETIME (100 ns since 1601, UTC); 0 before 1601.
inline std::uint64_t FileTimeOf(const struct timespec& t) {
    if (t.tv_sec < -EpochDelta) return 0;
    return static_cast<std::uint64_t>(t.tv_sec + EpochDelta) * 10000000ULL + static_cast<std::uint64_t>(t.tv_nsec) / 100;
}

// The catalogues' text domain.
constexpr const char* TextDomain = "kovira";

// Marks `english` as a msgid that is translated where it is said (a text
// kept in a constant until then).
constexpr const char* Msgid(const char* english) { return english; }

// The catalogue's text for `english` in code page 932 (the front end binds
// the domain to it), or `english` where no catalogue answers for the
// user's language.
AnsiString Translate(const char* english);

// `english` (ASCII, with %1 ... %9 for the arguments) in the run's language.
AnsiString Say(const char* english, std::initializer_list<AnsiString> args = {});

// The system's text for errno `error` in the run's language, code page
// 932: English whatever the locale where no catalogue answers for the
// user's language, so that a run stays in one language.
AnsiString ErrorText(int error);

// `path` (the list's form, with backslashes) as a Linux user names it, with "/";
// a 0x5C trail byte stays part of its character.
AnsiString ShownPath(const AnsiString& path);

}  // namespace posixfiles
