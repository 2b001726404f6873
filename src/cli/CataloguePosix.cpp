// Linux: gettext, and strerror in the language gettext answers in; the
// file services say their reasons through the same catalogue.
#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <string>

#include "Catalogue.h"
#include "platform/files/posix/PosixTexts.h"

#ifndef KOVIRA_LOCALEDIR
#error "KOVIRA_LOCALEDIR comes from the build"
#endif

namespace {

bool HasCatalogue(const std::string& dir) {
    return access((dir + "/ja/LC_MESSAGES/kovira.mo").c_str(), R_OK) == 0;
}

// Beside the program (the build tree, an unpacked copy), under the prefix it
// is installed in, or where the build was told it would be installed.
std::string CatalogueFolder() {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string dir(exe, static_cast<std::size_t>(n));
        dir.erase(dir.rfind('/'));
        for (const std::string& candidate : {dir + "/locale", dir + "/../share/locale"})
            if (HasCatalogue(candidate)) return candidate;
    }
    return KOVIRA_LOCALEDIR;
}

}  // namespace

void StartCatalogue() {
    // Only the language and the character set: numbers and sorting stay C.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    bindtextdomain(posixfiles::TextDomain, CatalogueFolder().c_str());
    bind_textdomain_codeset(posixfiles::TextDomain, "CP932");
}

AnsiString Translate(const char* english) { return posixfiles::Translate(english); }

AnsiString SystemReason(int code) { return posixfiles::ErrorText(code); }
