// Linux: gettext, and strerror in the language gettext answers in.
#include <iconv.h>
#include <langinfo.h>
#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <string>

#include "Catalogue.h"
#include "platform/files/UniqueHandle.h"

#ifndef KOVIRA_LOCALEDIR
#error "KOVIRA_LOCALEDIR comes from the build"
#endif

namespace {

struct IconvTraits {
    using Handle = iconv_t;
    static Handle invalid() { return reinterpret_cast<iconv_t>(-1); }
    static void close(Handle h) { iconv_close(h); }
};

constexpr const char* Domain = "kovira";
bool translated = false;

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

// The locale's bytes (UTF-8 under ja_JP.UTF-8) as code page 932.
AnsiString FromLocale(const char* text) {
    Unique<IconvTraits> cd(iconv_open("CP932", nl_langinfo(CODESET)));
    if (!cd) return text;
    std::string out(std::strlen(text) * 2 + 8, '\0');
    char* in = const_cast<char*>(text);
    std::size_t inLeft = std::strlen(text);
    char* to = out.data();
    std::size_t toLeft = out.size();
    if (iconv(cd.get(), &in, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) return text;
    out.resize(out.size() - toLeft);
    return out;
}

}  // namespace

void StartCatalogue() {
    // Only the language and the character set: numbers and sorting stay C.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    bindtextdomain(Domain, CatalogueFolder().c_str());
    bind_textdomain_codeset(Domain, "CP932");
    // The header entry answers only when a catalogue for the user's
    // language was found: then the system's reasons come in it too.
    const char* header = dgettext(Domain, "");
    translated = header && *header;
}

AnsiString Translate(const char* english) { return translated ? AnsiString(dgettext(Domain, english)) : english; }

AnsiString SystemReason(int code) {
    if (!translated) {
        // English whatever the locale says, so that a run stays in one language.
        const char* text = strerrordesc_np(code);
        return text ? AnsiString(text) : "error " + IntToStr(code);
    }
    char buffer[256];
    return FromLocale(strerror_r(code, buffer, sizeof buffer));
}
