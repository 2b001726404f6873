// libFuzzer target over the command-line switches. The input is a run of
// arguments separated by NUL bytes, applied left to right to one settings
// record; each argument may change only the fields of the one switch it
// is, to the value that switch's rule gives. The same input also gives a
// number (its first four bytes) and a text (the rest), written into
// well-formed switches of every kind, which must come back out of the
// record unchanged.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text/Errors.h"
#include "settings/Switches.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Every field a switch can write, as plain values.
struct Fields {
    int listType, fileColumn, atbColumn;
    bool autoQuit, hasHeader;
    AnsiString basePath, srcPath, convPath, listFile, listFolder;
    int policy[6];  // R H S A C E

    explicit Fields(const OptionSet& o)
        : listType(static_cast<int>(o.ListType)),
          fileColumn(o.FileColumn),
          atbColumn(o.AtbColumn),
          autoQuit(o.AutoQuit),
          hasHeader(o.HasHeader),
          basePath(o.BasePath),
          srcPath(o.SrcPath),
          convPath(o.ConvPath),
          listFile(o.ListFile),
          listFolder(o.ListFolder),
          policy{static_cast<int>(o.Attributes->ReadOnly), static_cast<int>(o.Attributes->Hidden),
                 static_cast<int>(o.Attributes->System), static_cast<int>(o.Attributes->Archive),
                 static_cast<int>(o.Attributes->Compressed), static_cast<int>(o.Attributes->Encrypted)} {}
};

const char kLetters[] = "RHSACE";

// Character starts in code page 932, walked from the front.
std::vector<bool> Starts(const AnsiString& s) {
    std::vector<bool> start(s.size(), false);
    for (std::size_t i = 0; i < s.size();) {
        start[i] = true;
        i += (IsLeadByte932(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
    }
    return start;
}

// `c` as a character of its own somewhere in `s`.
bool HasChar(const AnsiString& s, char c) {
    const std::vector<bool> start = Starts(s);
    for (std::size_t i = 0; i < s.size(); ++i)
        if (start[i] && s[i] == c) return true;
    return false;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameAscii(const AnsiString& a, const char* b) {
    std::size_t i = 0;
    for (; b[i] != '\0'; ++i)
        if (i >= a.size() || Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// The flag switch `name` sits right after the argument's first "/".
bool IsFlag(const AnsiString& arg, const char* name) {
    const std::vector<bool> start = Starts(arg);
    for (std::size_t i = 0; i < arg.size(); ++i)
        if (start[i] && arg[i] == '/') return SameAscii(arg.substr(i + 1), name);
    return false;
}

// The value switch `name` opens the argument; `value` is the rest.
bool IsValue(const AnsiString& arg, const char* name, AnsiString& value) {
    const AnsiString tail = arg.empty() ? AnsiString() : arg.substr(1);
    if (arg.empty() || arg[0] != '/' || !SameAscii(tail, name)) return false;
    value = tail.substr(std::string(name).size());
    return true;
}

// Applies `arg` to `options` and checks the change against the rule of the
// one switch `arg` is.
void ApplyAndCheck(const AnsiString& arg, OptionSet& options) {
    const Fields before(options);
    bool threw = false;
    try {
        ApplySwitch(arg, options);
    } catch (const EConvertError&) {
        threw = true;
    }
    Fields want = before;
    AnsiString value;
    bool conversionError = false;
    if (IsFlag(arg, "q")) want.autoQuit = true;
    if (IsFlag(arg, "h")) want.hasHeader = false;
    if (IsFlag(arg, "m:A")) want.listType = 1;
    if (IsFlag(arg, "m:R")) want.listType = 2;
    if (IsValue(arg, "b:", value)) want.basePath = value;
    if (IsValue(arg, "c:", value) && value.size() > 1) {
        // Only a separator before the value's last character counts; ">" first.
        AnsiString search = value.substr(0, value.size() - 1);
        const std::vector<bool> start = Starts(value);
        if (!start[value.size() - 1]) search.pop_back();  // the last character is double-byte
        const char sep = HasChar(search, '>') ? '>' : HasChar(search, '<') ? '<' : '\0';
        if (sep != '\0') {
            std::size_t k = 0;
            while (!(start[k] && value[k] == sep)) ++k;
            const AnsiString left = value.substr(0, k), right = value.substr(k + 1);
            Check(!right.empty(), "text after the separator is empty");
            want.srcPath = sep == '>' ? left : right;
            want.convPath = sep == '>' ? right : left;
        }
    }
    const struct { const char* name; int policy; } policies[] = {{"i:", 1}, {"s:", 2}, {"r:", 3}};
    for (const auto& p : policies) {
        if (!IsValue(arg, p.name, value)) continue;
        for (int a = 0; a < 6; ++a) {
            const char lower = static_cast<char>(kLetters[a] - 'A' + 'a');
            if (HasChar(value, kLetters[a]) || HasChar(value, lower)) want.policy[a] = p.policy;
        }
    }
    std::int32_t number = 0;
    if (IsValue(arg, "f:", value)) {
        if (TryStrToInt(value, number)) want.fileColumn = static_cast<std::int32_t>(static_cast<std::uint32_t>(number) - 1u);
        else conversionError = true;
    }
    if (IsValue(arg, "a:", value)) {
        if (TryStrToInt(value, number)) want.atbColumn = static_cast<std::int32_t>(static_cast<std::uint32_t>(number) - 1u);
        else conversionError = true;
    }

    const Fields after(options);
    Check(threw == conversionError, "conversion error raised or missed");
    Check(after.listType == want.listType, "ListType");
    Check(after.fileColumn == want.fileColumn, "FileColumn");
    Check(after.atbColumn == want.atbColumn, "AtbColumn");
    Check(after.autoQuit == want.autoQuit, "AutoQuit");
    Check(after.hasHeader == want.hasHeader, "HasHeader");
    Check(after.basePath == want.basePath, "BasePath");
    Check(after.srcPath == want.srcPath, "SrcPath");
    Check(after.convPath == want.convPath, "ConvPath");
    Check(after.listFile == before.listFile && after.listFolder == before.listFolder, "list file or folder changed");
    for (int a = 0; a < 6; ++a) Check(after.policy[a] == want.policy[a], "attribute policy");

    // One argument is one switch: the value switches' names start with
    // letters of their own, and none of them can be a flag too.
    int groups = 0;
    groups += after.autoQuit != before.autoQuit;
    groups += after.hasHeader != before.hasHeader;
    groups += after.listType != before.listType;
    groups += after.basePath != before.basePath;
    groups += after.srcPath != before.srcPath || after.convPath != before.convPath;
    groups += after.fileColumn != before.fileColumn;
    groups += after.atbColumn != before.atbColumn;
    bool policyChanged = false;
    for (int a = 0; a < 6; ++a) policyChanged |= after.policy[a] != before.policy[a];
    groups += policyChanged;
    Check(groups <= 1, "one argument changed the fields of two switches");
}

// Text without the bytes that would make it stop being one value: no NUL
// (the argument separator here), no ">" or "<", and no lone lead byte at
// its end that would swallow a separator written after it.
AnsiString PlainText(AnsiString s) {
    AnsiString out;
    for (char c : s)
        if (c != '\0' && c != '>' && c != '<') out += c;
    if (!out.empty() && !Starts(out + "x")[out.size()]) out.pop_back();
    return out;
}

// Well-formed switches carrying `text` and `number` must give them back.
void CheckRoundTrips(const AnsiString& text, std::int32_t number) {
    const AnsiString plain = PlainText(text);
    OptionSet o;
    ApplySwitch("/B:" + text, o);
    Check(o.BasePath == text, "base folder did not round-trip");

    const AnsiString source = plain, replacement = plain + "n";
    ApplySwitch("/c:" + source + ">" + replacement, o);
    Check(o.SrcPath == source && o.ConvPath == replacement, "old>new did not round-trip");
    OptionSet p;
    ApplySwitch("/C:" + replacement + "<" + plain + "o", p);
    Check(p.SrcPath == plain + "o" && p.ConvPath == replacement, "new<old did not round-trip");

    const std::uint32_t bits = static_cast<std::uint32_t>(number);
    const std::int32_t less = static_cast<std::int32_t>(bits - 1u);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", bits);
    ApplySwitch("/f:" + IntToStr(number), o);
    ApplySwitch("/A:$" + AnsiString(hex), o);
    Check(o.FileColumn == less, "decimal column did not round-trip");
    Check(o.AtbColumn == less, "hexadecimal column did not round-trip");
    ApplySwitch("/a: 0x" + AnsiString(hex), o);
    Check(o.AtbColumn == less, "0x column did not round-trip");

    // A policy switch names exactly the attributes whose letters it holds.
    const std::uint8_t chosen = static_cast<std::uint8_t>(bits) & 0x3F;
    AnsiString letters = ",";
    for (int a = 0; a < 6; ++a)
        if (chosen & (1u << a)) letters += (bits & 0x40) ? static_cast<char>(kLetters[a] - 'A' + 'a') : kLetters[a];
    OptionSet q;
    ApplySwitch("/s:" + letters, q);
    const Fields f(q);
    for (int a = 0; a < 6; ++a) Check(f.policy[a] == ((chosen & (1u << a)) ? 2 : 0), "policy letters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const AnsiString input(reinterpret_cast<const char*>(data), size);

    OptionSet options;
    std::size_t from = 0;
    while (from <= input.size()) {
        std::size_t end = input.find('\0', from);
        if (end == AnsiString::npos) end = input.size();
        ApplyAndCheck(input.substr(from, end - from), options);
        from = end + 1;
    }

    std::int32_t number = 0;
    for (std::size_t i = 0; i < 4 && i < size; ++i) number = static_cast<std::int32_t>((static_cast<std::uint32_t>(number) << 8) | data[i]);
    CheckRoundTrips(input.substr(std::min<std::size_t>(size, 4)), number);
    return 0;
}
