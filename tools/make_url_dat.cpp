// Writes a "url.dat" for Kovira's About box: the support-page address and
// the e-mail address, each followed by its check number, four CR LF lines.
//
//   kovira_make_url_dat ADDRESS MAIL [FILE]
//
// The values are written byte for byte as given; Kovira reads them as code
// page 932, so anything beyond ASCII must already be in that code page.
// Without FILE the lines go to standard output.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "dialogs/SupportLinks.h"

namespace {

std::string UrlDat(const std::string& address, const std::string& mail) {
    const std::string crlf = "\r\n";
    return address + crlf + supportlinks::CheckLine(address) + crlf + mail + crlf + supportlinks::CheckLine(mail) +
           crlf;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: kovira_make_url_dat ADDRESS MAIL [FILE]\n";
        return 2;
    }
    const std::string address = argv[1], mail = argv[2];
    if (HasLineBreak(address) || HasLineBreak(mail)) {
        std::cerr << "kovira_make_url_dat: a value cannot hold a line break\n";
        return 2;
    }
    if (address.compare(0, 7, "http://") != 0)
        std::cerr << "kovira_make_url_dat: warning: an address not starting with \"http://\" "
                     "is opened as an e-mail address\n";
    const std::string bytes = UrlDat(address, mail);
    if (argc == 3) {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return std::cout.good() ? 0 : 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "kovira_make_url_dat: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
