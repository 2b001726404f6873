// libFuzzer target over the loading of "url.dat" on the in-memory file
// services. The first byte picks the mode:
//   bit 0 clear  the rest is the file as it is; the loaded links must be
//                what the line rules and check numbers below give;
//   bit 0 set    the rest is two values (split at the first NUL) written
//                into a file with correct check lines, then spoilt as bits
//                1-2 say; each value must come back, or its default when
//                its own check line was spoilt or it is empty;
//   bit 6        "url.dat" is a folder: both defaults.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/Global.h"
#include "dialogs/SupportLinks.h"
#include "platform/files/fake/FakeFileSystem.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// ((n + s) * K) mod P on 32-bit registers: unsigned arithmetic wraps where
// the signed one must not, and the remainder takes the dividend's sign.
std::string CheckLineOf(const std::string& value) {
    std::uint32_t acc = static_cast<std::uint32_t>(value.size());
    for (const char c : value) acc += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(c)));
    const auto product = static_cast<std::int32_t>(acc * static_cast<std::uint32_t>(supportlinks::CheckMultiplier));
    const std::int32_t check = product % supportlinks::CheckModulus;
    char text[16];
    std::snprintf(text, sizeof text, "%d", check);
    return text;
}

// The lines of `content` that are ended by CR LF, at most four.
std::vector<std::string> EndedLines(const std::string& content) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < content.size() && lines.size() < 4; ++i) {
        if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
        } else {
            line += content[i];
        }
    }
    return lines;
}

struct Links {
    std::string url, mail;
};

Links Expected(const std::string& content) {
    const std::vector<std::string> lines = EndedLines(content);
    Links want;
    if (lines.size() >= 1) want.url = lines[0];
    if (lines.size() >= 2 && CheckLineOf(want.url) != lines[1]) want.url.clear();
    if (lines.size() >= 3) want.mail = lines[2];
    if (lines.size() >= 4 && CheckLineOf(want.mail) != lines[3]) want.mail.clear();
    if (want.url.empty()) want.url = supportlinks::DefaultSupportUrl;
    if (want.mail.empty()) want.mail = supportlinks::DefaultMailAddress;
    return want;
}

Links Load(const std::string* content) {
    FakeFileSystem fs;
    SetFiles(&fs);
    if (content) fs.AddFile("C:\\url.dat", 0x20, 0, *content);
    else fs.AddFolder("C:\\url.dat", 0x10);
    TGlobal global;
    global.SupportUrl = "stale";
    global.MailAddress = "stale";
    LoadSupportInfo(&global);
    SetFiles(nullptr);
    return {global.SupportUrl, global.MailAddress};
}

std::string WithoutLineFeeds(const std::string& s) {
    std::string out;
    for (const char c : s)
        if (c != '\n') out += c;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    std::string content(reinterpret_cast<const char*>(data + 1), size - 1);

    if (mode & 0x40) {
        const Links got = Load(nullptr);
        Check(got.url == supportlinks::DefaultSupportUrl && got.mail == supportlinks::DefaultMailAddress,
              "a folder named url.dat gave links");
        return 0;
    }

    if (!(mode & 0x1)) {
        const Links got = Load(&content);
        const Links want = Expected(content);
        Check(got.url == want.url, "support address");
        Check(got.mail == want.mail, "mail address");
        return 0;
    }

    // A value holds no CR LF; dropping its line feeds is enough for that.
    const std::size_t cut = content.find('\0');
    const std::string url = WithoutLineFeeds(content.substr(0, cut));
    const std::string mail = cut == std::string::npos ? std::string() : WithoutLineFeeds(content.substr(cut + 1));
    std::string urlCheck = CheckLineOf(url), mailCheck = CheckLineOf(mail);
    Check(CheckLineOf(url) == supportlinks::CheckLine(url), "the program's check number differs");
    const int spoil = (mode >> 1) & 0x3;
    if (spoil == 1) urlCheck += ' ';  // nothing is trimmed
    if (spoil == 2) mailCheck = (mailCheck[0] == '-' ? "-0" + mailCheck.substr(1) : "+" + mailCheck);
    std::string file = url + "\r\n" + urlCheck + "\r\n" + mail + "\r\n" + mailCheck + "\r\n";
    if (spoil == 3) file.resize(file.size() - 1);  // a bare CR does not end the fourth line
    const Links got = Load(&file);
    const bool urlKept = spoil != 1 && !url.empty();
    const bool mailKept = spoil != 2 && !mail.empty();
    Check(got.url == (urlKept ? url : supportlinks::DefaultSupportUrl), "support address of a written file");
    Check(got.mail == (mailKept ? mail : supportlinks::DefaultMailAddress), "mail address of a written file");
    return 0;
}
