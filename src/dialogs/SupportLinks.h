#pragma once
// The support links' fixed values and the check number that guards each
// value of "url.dat". Header-only so that the url.dat maker in tools/ uses
// exactly the same arithmetic without linking the program's library.

#include <cstdint>
#include <string>

namespace supportlinks {

constexpr const char* DefaultSupportUrl = "http://kovira.example.jp/support/";
constexpr const char* DefaultMailAddress = "support@kovira.example.jp";

// Whoever prepares url.dat must use these same two numbers.
constexpr std::int32_t CheckMultiplier = 40503;
constexpr std::int32_t CheckModulus = 999983;

// Two's-complement wrap to 32 bits: the check number is defined on 32-bit
// registers that overflow silently, which signed C++ arithmetic must not do.
constexpr std::int32_t Wrap32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// ((n + s) * K) mod P: n the length in bytes, s the sum of the bytes taken
// as signed 8-bit numbers, remainder with the sign of the dividend.
inline std::int32_t CheckNumber(const std::string& value) {
    std::int32_t sum = 0;
    for (const char c : value) sum = Wrap32(std::int64_t{sum} + static_cast<std::int8_t>(c));
    const std::int32_t n = Wrap32(static_cast<std::int64_t>(value.size()));
    const std::int32_t base = Wrap32(std::int64_t{n} + sum);
    const std::int32_t product = Wrap32(std::int64_t{base} * CheckMultiplier);
    return product % CheckModulus;  // C++ division truncates, as required
}

// The check line as url.dat holds it: plain decimal, "-" when negative.
inline std::string CheckLine(const std::string& value) { return std::to_string(CheckNumber(value)); }

}  // namespace supportlinks
