// kovira.exe's command line on real folders: an argument code page 932
// holds is taken as it is; one it cannot hold has its paths (the list file,
// /b:, /u:, the sides of /c:) taken by short names, which reach the same
// objects; anything else is refused, naming the argument - never bent by a
// best fit into "cafe.csv", which names another file.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text/Cp932.h"
#include "platform/ui/win32/Win32Ui.h"
#include "settings/Switches.h"
#include "RealFolder.h"

namespace {

std::wstring W16(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

// The bytes of a file opened by the code page 932 text the program took,
// as the program's file services open it; "(none)" when it is not there.
std::string ReadTaken(const AnsiString& path) {
    const std::u16string wide = Cp932ToUtf16(path);
    HANDLE h = CreateFileW(W16(wide).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "(none)";
    char buffer[64];
    DWORD got = 0;
    ReadFile(h, buffer, sizeof buffer, &got, nullptr);
    CloseHandle(h);
    return std::string(buffer, got);
}

// Replaces every "{R}" by the test's folder.
std::u16string Expand(const char16_t* text, const std::u16string& root) {
    std::u16string out = text;
    for (std::size_t at; (at = out.find(u"{R}")) != std::u16string::npos;) out.replace(at, 3, root);
    return out;
}

// The folder holds plain.csv, cafe.csv ("best fit", what a best fit makes of
// every accented name below), and where the locale can store them café.csv
// ("accented") and the folder déjà with inside.txt ("inside").
struct Taken {
    std::vector<AnsiString> arguments;
    std::u16string root;
};

struct LineCase {
    const char* name;
    const char16_t* line;      // after "kovira.exe "; {R}: the folder
    bool accentsOnDisk;        // needs accented names on disk (not under LANG=C)
    const char16_t* refused;   // the argument named in the box; null: usable
    std::function<void(const Taken&)> check;
};

// The argument as the text the user gave: code page 932 held it.
void ExpectKept(const Taken& t, std::size_t index, const char16_t* text) {
    ASSERT_LT(index, t.arguments.size());
    EXPECT_EQ(Cp932ToUtf16(t.arguments[index]), Expand(text, t.root)) << index;
}

const LineCase kLineCases[] = {
    {"PlainAscii", u"{R}\\plain.csv /b:{R} /q", false, nullptr,
     [](const Taken& t) {
         ASSERT_EQ(t.arguments.size(), 4u);
         ExpectKept(t, 1, u"{R}\\plain.csv");
         ExpectKept(t, 2, u"/b:{R}");
         ExpectKept(t, 3, u"/q");
         EXPECT_EQ(ReadTaken(t.arguments[1]), "plain");
     }},
    {"JapaneseKeptWithoutLookingItUp", u"{R}\\\u8868\\\u4E00\u89A7.csv /c:C:\\\u30BD>D:\\\u65B0 /u:\u5143.csv",
     false, nullptr,
     [](const Taken& t) {
         ASSERT_EQ(t.arguments.size(), 4u);
         ExpectKept(t, 1, u"{R}\\\u8868\\\u4E00\u89A7.csv");
         ExpectKept(t, 2, u"/c:C:\\\u30BD>D:\\\u65B0");
         ExpectKept(t, 3, u"/u:\u5143.csv");
     }},
    {"AccentedListByItsShortName", u"{R}\\caf\u00E9.csv /q", true, nullptr,
     [](const Taken& t) {
         ASSERT_EQ(t.arguments.size(), 3u);
         EXPECT_EQ(ReadTaken(t.arguments[1]), "accented") << t.arguments[1];
         ExpectKept(t, 2, u"/q");
     }},
    {"BaseSwitchWithAccentedFolder", u"plain.csv /b:{R}\\d\u00E9j\u00E0", true, nullptr,
     [](const Taken& t) {
         ASSERT_EQ(t.arguments.size(), 3u);
         ExpectKept(t, 1, u"plain.csv");
         const AnsiString& base = t.arguments[2];
         ASSERT_EQ(base.compare(0, 3, "/b:"), 0) << base;
         EXPECT_EQ(ReadTaken(base.substr(3) + "\\inside.txt"), "inside") << base;
     }},
    {"ConversionWithAnAccentedSide", u"plain.csv /c:{R}\\d\u00E9j\u00E0>D:\\\u65B0", true, nullptr,
     [](const Taken& t) {
         ASSERT_EQ(t.arguments.size(), 3u);
         const AnsiString& conversion = t.arguments[2];
         const AnsiString tail = ">D:\\" + Utf16ToCp932(u"\u65B0");
         ASSERT_EQ(conversion.compare(0, 3, "/c:"), 0) << conversion;
         ASSERT_GT(conversion.size(), 3 + tail.size());
         EXPECT_EQ(conversion.substr(conversion.size() - tail.size()), tail);
         const AnsiString source = conversion.substr(3, conversion.size() - 3 - tail.size());
         EXPECT_EQ(ReadTaken(source + "\\inside.txt"), "inside") << conversion;
     }},
    {"MissingAccentedListIsRefused", u"{R}\\caf\u00E9-missing.csv /q", false, u"{R}\\caf\u00E9-missing.csv", {}},
    {"BaseSwitchWithMissingAccentedFolderIsRefused", u"plain.csv /b:{R}\\na\u00EFve /q", false,
     u"/b:{R}\\na\u00EFve", {}},
    {"EmojiUndoListIsRefused", u"plain.csv /u:{R}\\\U0001F600.csv", false, u"/u:{R}\\\U0001F600.csv", {}},
    {"UnrepresentableNonPathIsRefused", u"plain.csv /i:R\u00E9", false, u"/i:R\u00E9", {}},
    {"ConversionWithoutSeparatorIsNoPath", u"plain.csv /c:{R}\\d\u00E9j\u00E0", false, u"/c:{R}\\d\u00E9j\u00E0", {}},
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineNames : public testing::TestWithParam<LineCase> {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        static int serial = 0;
        const std::wstring dir = std::wstring(temp) + L"kovira-cmdline-" + std::to_wstring(GetCurrentProcessId()) +
                                 L"-" + std::to_wstring(++serial);
        ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
        dir_ = dir;
        root_ = std::u16string(dir.begin(), dir.end());
        const bool accents = realfiles::FolderHolds(dir, L"\u00E9");
        Write(u"plain.csv", "plain");
        Write(u"cafe.csv", "best fit");
        if (accents) {
            Write(u"caf\u00E9.csv", "accented");
            ASSERT_TRUE(CreateDirectoryW(W16(root_ + u"\\d\u00E9j\u00E0").c_str(), nullptr));
            Write(u"d\u00E9j\u00E0\\inside.txt", "inside");
        }
        // Relative arguments name files beside the program's current folder.
        wchar_t current[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, current);
        previous_ = current;
        SetCurrentDirectoryW(dir.c_str());
        if (GetParam().accentsOnDisk && !accents)
            GTEST_SKIP() << "this Wine locale cannot store accented file names";
    }
    void TearDown() override {
        SetCurrentDirectoryW(previous_.c_str());
        realfiles::RemoveTree(dir_);
    }

    void Write(const std::u16string& relative, const std::string& bytes) {
        HANDLE h = CreateFileW(W16(root_ + u"\\" + relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                               nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
    }

    std::wstring dir_, previous_;
    std::u16string root_;
};

INSTANTIATE_TEST_SUITE_P(RealFiles, CommandLineNames, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_P(CommandLineNames, ArgumentsReachTheirObjectsOrTheLineIsRefused) {
    const LineCase& c = GetParam();
    const std::u16string line = u"\"C:\\prog dir\\kovira.exe\" " + Expand(c.line, root_);
    Taken taken{{AnsiString("(untouched)")}, root_};
    std::u16string unusable = u"(untouched)";
    const bool usable = CommandLineCp932(line, PathRangesOfArgument, taken.arguments, unusable);
    if (c.refused) {
        EXPECT_FALSE(usable);
        EXPECT_EQ(unusable, Expand(c.refused, root_));
        EXPECT_TRUE(taken.arguments.empty());
        return;
    }
    ASSERT_TRUE(usable) << "refused " << Utf16ToCp932(unusable);
    EXPECT_TRUE(unusable.empty());
    ASSERT_FALSE(taken.arguments.empty());
    EXPECT_EQ(taken.arguments[0], "C:\\prog dir\\kovira.exe");
    // Whatever was taken, nothing names the best-fit twin.
    for (const AnsiString& argument : taken.arguments)
        EXPECT_EQ(argument.find("cafe"), AnsiString::npos) << argument;
    c.check(taken);
}

}  // namespace
