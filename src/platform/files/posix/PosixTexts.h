#pragma once
// What the Linux file services (posix, and smb, which reaches servers from
// Linux) say alike: file times from the C library's and the system's reasons.

#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/text/AnsiText.h"

namespace posixfiles {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t EpochDelta = 11644473600LL;

// A FILETIME (100 ns since 1601, UTC); 0 before 1601.
inline std::uint64_t FileTimeOf(const struct timespec& t) {
    if (t.tv_sec < -EpochDelta) return 0;
    return static_cast<std::uint64_t>(t.tv_sec + EpochDelta) * 10000000ULL + static_cast<std::uint64_t>(t.tv_nsec) / 100;
}

// Untranslated, so that it stays ASCII whatever the locale.
inline AnsiString ErrorText(int error) {
    const char* text = strerrordesc_np(error);
    return text ? AnsiString(text) : "errno " + IntToStr(error);
}

}  // namespace posixfiles
