#include "Global.h"

#include "SupportLinks.h"
#include "platform/files/FileSystem.h"
#include "platform/text/Errors.h"

namespace {
TGlobal theGlobal;

// Takes the bytes before the first CR LF into `line` and drops them and the
// CR LF from `text`; false (nothing taken) when `text` holds no CR LF.
bool TakeLine(AnsiString& text, AnsiString& line) {
    const std::size_t end = text.find("\r\n");
    if (end == AnsiString::npos) return false;
    line = text.substr(0, end);
    text.erase(0, end + 2);
    return true;
}

bool FileExists(const AnsiString& path) {
    const std::uint32_t attributes = Files().GetAttributes(path);
    return attributes != fileattr::Invalid && (attributes & fileattr::Directory) == 0;
}

// A value is refused only when its check line is there and differs.
void ReadSupportFile(TGlobal& global) {
    const AnsiString path = "url.dat";  // bare name: the current folder
    if (!FileExists(path)) return;
    AnsiString text = ReadWholeFile(path);
    AnsiString check;
    if (!TakeLine(text, global.SupportUrl)) return;
    if (!TakeLine(text, check)) return;
    if (supportlinks::CheckLine(global.SupportUrl) != check) global.SupportUrl.clear();
    if (!TakeLine(text, global.MailAddress)) return;
    if (!TakeLine(text, check)) return;
    if (supportlinks::CheckLine(global.MailAddress) != check) global.MailAddress.clear();
}
}  // namespace

TGlobal* Global = &theGlobal;

AnsiString ReadWholeFile(const AnsiString& path) {
    try {
        return Files().ReadWholeFile(path);
    } catch (const Exception&) {
        return AnsiString();
    }
}

void LoadSupportInfo(TGlobal* global) {
    global->SupportUrl.clear();
    global->MailAddress.clear();
    ReadSupportFile(*global);
    if (global->SupportUrl.empty()) global->SupportUrl = supportlinks::DefaultSupportUrl;
    if (global->MailAddress.empty()) global->MailAddress = supportlinks::DefaultMailAddress;
}
