// List creation on real folders: the bytes of the saved list (names with
// commas and Japanese, sub-folders, times, attributes) and the round trip
// from a list made here to a restore of scrambled attributes.

#include "RestoreOnRealFilesFixture.h"

#include <cstdio>

#include "shell/uMain.h"
#include "platform/ui/Forms.h"

namespace realfiles {
namespace {

constexpr std::uint32_t R = FILE_ATTRIBUTE_READONLY, H = FILE_ATTRIBUTE_HIDDEN, S = FILE_ATTRIBUTE_SYSTEM,
                        A = FILE_ATTRIBUTE_ARCHIVE;

// One entry below the listed folder. Files get the archive bit on creation,
// on Windows as under Wine, so theirs is part of what they have.
struct Item {
    const char* utf8Path;  // "/" between components
    bool folder;
    std::uint32_t attrs;
    int day, hour, minute, second;  // last-write time, UTC, February 2002
};

// In the order that the walk meets them: both NTFS and Wine enumerate these
// names alphabetically.
const Item asciiTree[] = {
    {"a,b.txt", false, R | A, 3, 4, 56, 24},
    {"doc", true, H, 2, 10, 0, 0},
    {"doc/inner.txt", false, S | A, 1, 23, 59, 59},
    {"doc/sub", true, 0, 4, 0, 0, 1},
    {"doc/sub/deep.txt", false, H | S | A, 5, 12, 30, 0},
    {"z.txt", false, A, 6, 8, 0, 1},
};

// 表 and ソ end with the byte 0x5C, which is no separator.
const Item japaneseTree[] = {
    {"ソース", true, 0, 7, 1, 2, 3},
    {"ソース/日本語,名前.txt", false, H | A, 8, 4, 5, 6},
    {"表", true, S, 9, 7, 8, 9},
    {"表/メモ.txt", false, R | A, 10, 10, 11, 12},
};

struct Tree {
    const char* name;
    const Item* items;
    std::size_t count;
    bool japanese;
};

const Tree trees[] = {
    {"Ascii", asciiTree, std::size(asciiTree), false},
    {"Japanese", japaneseTree, std::size(japaneseTree), true},
};

AnsiString Backslashed(const char* utf8Path) {
    AnsiString path;
    for (char ch : Utf8ToCp932(utf8Path)) path += ch == '/' ? '\\' : ch;
    return path;
}

AnsiString LastComponent(const AnsiString& path) {
    const std::size_t cut = LastDelimiter("\\", path);
    return cut == 0 ? path : path.substr(cut);
}

FILETIME TimeOf(int day, int hour, int minute, int second) {
    SYSTEMTIME st{};
    st.wYear = 2002;
    st.wMonth = 2;
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    // Fractions of a second are dropped from the list, never rounded.
    ULARGE_INTEGER v{{ft.dwLowDateTime, ft.dwHighDateTime}};
    v.QuadPart += 9999999;
    return {v.LowPart, v.HighPart};
}

// The time column: local time with the offset in force now.
AnsiString TimeColumn(const FILETIME& utc) {
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return "<no local time>";
    char text[32];
    std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond);
    return text;
}

AnsiString Letters(std::uint32_t attrs) {
    AnsiString letters;
    if (attrs & R) letters += 'R';
    if (attrs & H) letters += 'H';
    if (attrs & S) letters += 'S';
    if (attrs & A) letters += 'A';
    return letters;
}

class FileListOnRealFilesTest : public RealFolderTest {
protected:

    // `folder` (below the test folder) holding `tree`, each entry with its
    // attributes XORed with `flip` and its own time; the folder itself has
    // no attribute and the time of the first of February.
    void Build(const AnsiString& folder, const Tree& tree, std::uint32_t flip = 0) {
        MakeFolder(folder);
        for (std::size_t i = 0; i < tree.count; ++i) {
            const Item& item = tree.items[i];
            const AnsiString path = folder + "\\" + Backslashed(item.utf8Path);
            if (item.folder) MakeFolder(path);
            else MakeFile(path);
        }
        // Times after every entry exists (a new entry touches its folder),
        // attributes last (a read-only file refuses a new time under Wine).
        SetTime(folder, TimeOf(1, 9, 15, 0));
        for (std::size_t i = 0; i < tree.count; ++i) {
            const Item& item = tree.items[i];
            SetTime(folder + "\\" + Backslashed(item.utf8Path), TimeOf(item.day, item.hour, item.minute, item.second));
        }
        for (std::size_t i = 0; i < tree.count; ++i) {
            const Item& item = tree.items[i];
            std::uint32_t attrs = item.attrs ^ flip;
            if (!item.folder) attrs |= A;  // Wine keeps it whatever is asked
            SetAttrs(folder + "\\" + Backslashed(item.utf8Path), attrs);
        }
    }

    void SetTime(const AnsiString& relative, const FILETIME& time) const {
        HANDLE h = CreateFileW(W(Path(relative)).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << Show(relative);
        EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &time));
        CloseHandle(h);
    }

    // The list a walk of `folder` must give, with paths below it or full.
    AnsiString ExpectedList(const AnsiString& folder, const Tree& tree, bool relative) const {
        AnsiString list = Sjis(relative ? "ファイル名,ファイル名（相対パス）,更新日時,属性"
                                        : "ファイル名,ファイル名（フルパス）,更新日時,属性") +
                          "\r\n";
        const AnsiString prefix = relative ? AnsiString() : Path(folder) + "\\";
        list += "\".\",\"" + prefix + ".\"," + TimeColumn(TimeOf(1, 9, 15, 0)) + ",\r\n";
        for (std::size_t i = 0; i < tree.count; ++i) {
            const Item& item = tree.items[i];
            const AnsiString path = Backslashed(item.utf8Path);
            list += "\"" + LastComponent(path) + "\",\"" + prefix + path + "\"," +
                    TimeColumn(TimeOf(item.day, item.hour, item.minute, item.second)) + "," + Letters(item.attrs) +
                    "\r\n";
        }
        return list;
    }

    void Make(const AnsiString& folder, const AnsiString& listFile, int filterIndex) {
        ui.FileDialogAnswers.push_back(FileDialogAnswer{listFile, filterIndex});
        window.MakeFileList(folder);
    }
};

void PrintTo(const Tree& tree, std::ostream* os) { *os << tree.name; }

// Every tree is one test, so that a locale that cannot hold one of them
// skips that tree alone.
class EveryTree : public FileListOnRealFilesTest, public testing::WithParamInterface<Tree> {
protected:
    void SetUp() override {
        FileListOnRealFilesTest::SetUp();
        if (GetParam().japanese && !VolumeHolds(L"\u8868"))
            GTEST_SKIP() << "this Wine locale cannot store Japanese file names";
    }
};

INSTANTIATE_TEST_SUITE_P(RealFiles, EveryTree, testing::ValuesIn(trees),
                         [](const testing::TestParamInfo<Tree>& info) { return std::string(info.param.name); });

struct KindCase {
    const char* name;
    int filterIndex;
    bool relative;
    const char* folderSuffix;  // how the folder is handed over
};

TEST_P(EveryTree, SavedListHoldsEveryEntryByteForByte) {
    const Tree& tree = GetParam();
    const KindCase kinds[] = {
        {"relative", 1, true, ""},
        {"absolute", 2, false, ""},
        {"relative, folder given with its backslash", 1, true, "\\"},
    };
    MakeFolder("out");
    const AnsiString folder = AnsiString("tree") + tree.name;
    Build(folder, tree);
    for (const KindCase& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ui.FileDialogs.clear();
        options.SetDefaults();

        Make(Path(folder) + kind.folderSuffix, Path("out\\list.csv"), kind.filterIndex);

        const AnsiString expected = ExpectedList(folder, tree, kind.relative);
        const AnsiString saved = ReadBytes("out\\list.csv");
        EXPECT_EQ(Show(saved), Show(expected));
        if (Show(saved) == Show(expected)) {
            EXPECT_EQ(saved, expected) << "bytes differ where the text does not";
        }
        EXPECT_EQ(Show(log.Text()), Show(expected)) << "the memo shows the list";
        EXPECT_EQ(options.ListType, kind.relative ? ListKind::Relative : ListKind::Absolute);
        EXPECT_EQ(Show(options.ListFolder), Show(Path(folder) + kind.folderSuffix));
        EXPECT_EQ(window.RootPathLength, static_cast<std::int32_t>(Path(folder).size() + 1));
        ASSERT_EQ(ui.FileDialogs.size(), 1u);
        EXPECT_EQ(Show(ui.FileDialogs[0].InitialDir), Show(Path(folder) + kind.folderSuffix));
        EXPECT_TRUE(ui.MessageBoxes.empty());
    }
    // The walk only reads: every entry keeps what it had.
    for (std::size_t i = 0; i < tree.count; ++i) {
        const Item& item = tree.items[i];
        EXPECT_EQ(Attrs(folder + "\\" + Backslashed(item.utf8Path)) & RHSA, item.attrs) << item.utf8Path;
    }
}

TEST_F(FileListOnRealFilesTest, FolderNameEndingInBackslashByteGetsItsOwnSeparator) {
    if (!VolumeHolds(L"\u8868")) GTEST_SKIP() << "this Wine locale cannot store Japanese file names";
    const AnsiString folder = Sjis("表");  // its second byte is 0x5C
    MakeFolder(folder);
    MakeFile(folder + "\\a.txt");
    MakeFolder("out");

    Make(Path(folder), Path("out\\relative.csv"), 1);
    const AnsiString relative = ReadBytes("out\\relative.csv");
    EXPECT_NE(relative.find("\r\n\".\",\".\","), AnsiString::npos) << Show(relative);
    EXPECT_NE(relative.find("\r\n\"a.txt\",\"a.txt\","), AnsiString::npos) << Show(relative);

    Make(Path(folder), Path("out\\absolute.csv"), 2);
    const AnsiString absolute = ReadBytes("out\\absolute.csv");
    EXPECT_NE(absolute.find("\r\n\".\",\"" + Path(folder) + "\\.\","), AnsiString::npos) << Show(absolute);
    EXPECT_NE(absolute.find("\r\n\"a.txt\",\"" + Path(folder) + "\\a.txt\","), AnsiString::npos) << Show(absolute);
    EXPECT_EQ(window.RootPathLength, static_cast<std::int32_t>(Path(folder).size() + 1));
}

struct TripCase {
    const char* name;
    int filterIndex;
    const char* listFile;  // below the test folder
    bool ontoCopy;         // restore a second tree, not the listed one
};

TEST_P(EveryTree, ScrambledAttributesComeBackFromTheList) {
    const Tree& tree = GetParam();
    const TripCase trips[] = {
        {"relative list saved in the folder, restored in place", 1, "orig\\list.csv", false},
        {"relative list restored onto a copy through a base folder", 1, "list.csv", true},
        {"absolute list restored onto a copy through path conversion", 2, "list.csv", true},
    };
    for (const TripCase& trip : trips) {
        SCOPED_TRACE(trip.name);
        RemoveTree(W(Path("orig")));
        RemoveTree(W(Path("copy")));
        DeleteFileW(W(Path("list.csv")).c_str());
        ui.MessageBoxes.clear();
        log.Clear();
        Build("orig", tree);
        const AnsiString target = trip.ontoCopy ? "copy" : "orig";
        options.SetDefaults();
        Make(Path("orig"), Path(trip.listFile), trip.filterIndex);

        if (trip.ontoCopy) Build("copy", tree, R | H | S);
        for (std::size_t i = 0; i < tree.count; ++i) {
            const Item& item = tree.items[i];
            const AnsiString path = target + "\\" + Backslashed(item.utf8Path);
            SetAttrs(path, (item.attrs ^ (R | H | S)) | (item.folder ? 0 : A));
        }
        SetAttrs(target, H | S);

        OptionSet& restore = *window.Options;
        restore.SetDefaults();
        if (trip.ontoCopy && trip.filterIndex == 1) restore.BasePath = Path("copy");
        if (trip.ontoCopy && trip.filterIndex == 2) {
            restore.SrcPath = Path("orig");
            restore.ConvPath = Path("copy");
        }
        restore.ListFile = Path(trip.listFile);
        window.RunRestore(restore.ListFile);

        const std::vector<AnsiString> lines = log.Lines();
        ASSERT_EQ(lines.size(), tree.count + 1);
        EXPECT_EQ(Show(lines[0]), "OK : ______  " + Show(Path(target)));
        for (std::size_t i = 0; i < tree.count; ++i) {
            const Item& item = tree.items[i];
            const AnsiString path = Path(target + "\\" + Backslashed(item.utf8Path));
            const AnsiString marks = AnsiString(item.attrs & R ? "R" : "_") + (item.attrs & H ? "H" : "_") +
                                     (item.attrs & S ? "S" : "_") + (item.attrs & A ? "A" : "_") + "__";
            EXPECT_EQ(Show(lines[i + 1]), Show("OK : " + marks + "  " + path));
            EXPECT_EQ(Attrs(target + "\\" + Backslashed(item.utf8Path)) & RHSA, item.attrs) << item.utf8Path;
        }
        EXPECT_EQ(Attrs(target) & RHSA, 0u);
        ASSERT_EQ(ui.MessageBoxes.size(), 1u);
        EXPECT_EQ(Show(ui.MessageBoxes[0].Text),
                  Show(Sjis("属性の復元が正常に終了しました。\n\n正常処理ファイル数: ") +
                       std::to_string(tree.count + 1)));
        EXPECT_EQ(Show(ui.MessageBoxes[0].Caption), "復元完了");
    }
}

}  // namespace
}  // namespace realfiles
