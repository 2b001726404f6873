#include "PosixTexts.h"

#include <iconv.h>
#include <langinfo.h>
#include <libintl.h>

#include <cstring>
#include <string>

#include "NativeNames.h"

namespace posixfiles {
namespace {

// The header entry answers only when a catalogue for the user's language
// was found: then the system's reasons come in that language too.
bool Translated() {
    const char* header = dgettext(TextDomain, "");
    return header && *header;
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

AnsiString Translate(const char* english) { return Translated() ? AnsiString(dgettext(TextDomain, english)) : english; }

AnsiString Say(const char* english, std::initializer_list<AnsiString> args) {
    return WithArguments(Translate(english), args);
}

AnsiString ErrorText(int error) {
    if (!Translated()) {
        const char* text = strerrordesc_np(error);
        return text ? AnsiString(text) : "errno " + IntToStr(error);
    }
    char buffer[256];
    return FromLocale(strerror_r(error, buffer, sizeof buffer));
}

}  // namespace posixfiles

namespace posixfiles {

AnsiString ShownPath(const AnsiString& path) {
    AnsiString shown = path;
    for (std::size_t i = 0; i < shown.size(); i += CharLen(shown, i))
        if (shown[i] == '\\') shown[i] = '/';
    return shown;
}

}  // namespace posixfiles
