// Paths the user hands in (file dialogs, the folder browser, drops) on real
// folders: a path code page 932 holds is kept as it is, a name it cannot
// hold is replaced by its short name, which reaches the same object, and a
// path with a name that has neither form is refused - never bent by a best
// fit into "cafe.csv", which names another file.

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "platform/files/win32/Cp932Names.h"
#include "platform/files/win32/Win32FileSystem.h"
#include "platform/text/Cp932.h"
#include "RealFolder.h"

namespace {

using realfiles::RemoveTree;

enum class Outcome {
    Kept,        // the path's own code page 932 text
    SameObject,  // another text that names the very same object
    Refused,
};

struct PathCase {
    const char* name;
    const char16_t* relative;  // below the test's folder (or its deep folder)
    bool deep;                 // below a folder chain past MAX_PATH
    Outcome outcome;
    // The row needs an accented name on disk: a Wine locale that cannot
    // store one (LANG=C) cannot run it.
    bool accentsOnDisk;
};

// "cafe.csv", the best fit of every accented "caf?.csv" below, exists in
// both folders, so a bent path would name it.
const PathCase pathCases[] = {
    {"AsciiNameKept", u"plain.csv", false, Outcome::Kept, false},
    {"JapaneseNameKeptWithoutLookingItUp", u"\u8868\\\u30BD\u30FC\u30B9.csv", false, Outcome::Kept, false},
    {"AccentedFileByItsShortName", u"caf\u00E9.csv", false, Outcome::SameObject, true},
    {"NewFileInAccentedFolderByTheFolderShortName", u"d\u00E9j\u00E0\\new.csv", false, Outcome::SameObject, true},
    {"NewAccentedFileHasNoShortName", u"caf\u00E8.csv", false, Outcome::Refused, false},
    {"NewAccentedFileInAccentedFolder", u"d\u00E9j\u00E0\\na\u00EFve.csv", false, Outcome::Refused, false},
    {"EmojiNameWithoutAnObject", u"\U0001F600.csv", false, Outcome::Refused, false},
    {"PastMaxPathKept", u"plain.csv", true, Outcome::Kept, false},
    {"PastMaxPathAccentedFileByItsShortName", u"caf\u00E9.csv", true, Outcome::SameObject, true},
    {"PastMaxPathNewAccentedFile", u"caf\u00E8.csv", true, Outcome::Refused, false},
};

std::wstring W16(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

class UserPathRule : public testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        static int serial = 0;
        const std::wstring dir = std::wstring(temp) + L"kovira-userpath-" + std::to_wstring(GetCurrentProcessId()) +
                                 L"-" + std::to_wstring(++serial);
        ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
        root_ = std::u16string(dir.begin(), dir.end());
        deep_ = root_;
        while (deep_.size() <= MAX_PATH) {
            deep_ += u"\\abcdefghijklmnopqrst";
            ASSERT_TRUE(CreateDirectoryW(Long(deep_).c_str(), nullptr));
        }
        accents_ = realfiles::FolderHolds(dir, L"\u00E9");
        for (const std::u16string& folder : {root_, deep_}) {
            Write(folder + u"\\plain.csv", "plain");
            Write(folder + u"\\cafe.csv", "best fit");
            if (accents_) Write(folder + u"\\caf\u00E9.csv", "accented");
        }
        if (accents_) {
            ASSERT_TRUE(CreateDirectoryW(W16(root_ + u"\\d\u00E9j\u00E0").c_str(), nullptr));
        }
        if (GetParam().accentsOnDisk && !accents_)
            GTEST_SKIP() << "this Wine locale cannot store accented file names";
    }
    void TearDown() override { RemoveTree(W16(root_)); }

    static std::wstring Long(const std::u16string& path) { return W16(LongWideForm(path)); }

    static void Write(const std::u16string& path, const std::string& bytes) {
        HANDLE h = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
    }

    // The file's bytes read by its real UTF-16 name; "(none)" when it is not there.
    static std::string Read(const std::u16string& path) {
        HANDLE h = CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return "(none)";
        char buffer[256];
        DWORD got = 0;
        ReadFile(h, buffer, sizeof buffer, &got, nullptr);
        CloseHandle(h);
        return std::string(buffer, got);
    }

    std::u16string root_, deep_;
    bool accents_ = false;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(RealFiles, UserPathRule, testing::ValuesIn(pathCases),
                         [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_P(UserPathRule, PathReachesItsOwnObjectOrIsRefused) {
    const PathCase& c = GetParam();
    const std::u16string folder = c.deep ? deep_ : root_;
    const std::u16string path = folder + u"\\" + c.relative;
    AnsiString out = "(untouched)";
    const bool usable = UserPathCp932(path, out);

    switch (c.outcome) {
    case Outcome::Kept:
        ASSERT_TRUE(usable);
        EXPECT_EQ(Cp932ToUtf16(out), path);
        break;
    case Outcome::Refused:
        EXPECT_FALSE(usable) << "handed on as " << out;
        break;
    case Outcome::SameObject: {
        ASSERT_TRUE(usable);
        EXPECT_NE(Cp932ToUtf16(out), path);
        // Written through the program's own file services by the text it got
        // (a list saved over the file), the bytes land in the object the user
        // chose, which keeps its name, and nowhere else.
        Win32Files().WriteWholeFile(out, "through the rule");
        EXPECT_EQ(Read(path), "through the rule") << out;
        EXPECT_EQ(Read(folder + u"\\cafe.csv"), "best fit");
        break;
    }
    }
}

}  // namespace
