#pragma once
// Bytes made visible in failure messages: CR and LF as \r and \n, other
// control and non-ASCII bytes as <decimal>.

#include <string>
#include <string_view>

inline std::string ShownBytes(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 0x20 || c >= 0x7F) out += "<" + std::to_string(c) + ">";
        else out += static_cast<char>(c);
    }
    return out;
}
