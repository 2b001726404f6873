// Paths beyond the ANSI limit on real folders: the "\\?\" form of every
// call, trees deeper than 260 characters walked, listed and restored, lists
// saved under long names and over existing ones, reparse tags, and paths
// that name nothing.

#include "RestoreOnRealFilesFixture.h"

#include <winioctl.h>

#include <algorithm>
#include <cstring>

#include "filelist/FolderWalk.h"
#include "platform/text/Errors.h"

namespace realfiles {
namespace {

// One-letter forms of the four restorable bits, so the tables below can join them with | and
// scramble them with ^.
constexpr std::uint32_t R = FILE_ATTRIBUTE_READONLY, H = FILE_ATTRIBUTE_HIDDEN, S = FILE_ATTRIBUTE_SYSTEM,
                        A = FILE_ATTRIBUTE_ARCHIVE;

// Failure output goes through code page 932 to UTF-8. Expected and actual text take the same way,
// so they stay comparable.
std::string ShowWide(const std::u16string& w) { return Show(Utf16ToCp932(w)); }

// One path and its long form. `expected` counts only where `converts` is true; after a refused
// conversion the output is not looked at.
struct LongFormCase {
    const char* name;
    AnsiString path;
    bool converts;
    std::u16string expected;
};

// Windows does no clean-up of its own behind "\\?\": dots, slashes and doubled separators would be
// taken literally. So the conversion has to resolve them before it adds the prefix, and leaves a
// path alone when it is not fully qualified. A share swaps its two leading backslashes for
// "\\?\UNC\".
TEST(LongWidePathTest, FullyQualifiedPathsGoInTheirLongFormAndOthersAsTheyAre) {
    const LongFormCase cases[] = {
        {"drive path", "C:\\a\\b.txt", true, u"\\\\?\\C:\\a\\b.txt"},
        {"drive root keeps its separator", "C:\\", true, u"\\\\?\\C:\\"},
        {"dot and dot-dot resolved", "C:\\a\\.\\b\\..\\c", true, u"\\\\?\\C:\\a\\c"},
        {"dot-dot stops at the root", "C:\\..\\..\\x", true, u"\\\\?\\C:\\x"},
        {"slashes and doubled separators", "d:/a//b/", true, u"\\\\?\\d:\\a\\b\\"},
        {"a folder's own entry", "C:\\a\\.", true, u"\\\\?\\C:\\a"},
        {"a name ending in a dot or a blank is kept", "C:\\a\\name. ", true, u"\\\\?\\C:\\a\\name. "},
        {"0x5C trail bytes are no separators", "C:\\" + Sjis("表\\ソ"), true, u"\\\\?\\C:\\\u8868\\\u30BD"},
        {"share", "\\\\srv\\share\\d\\..\\x", true, u"\\\\?\\UNC\\srv\\share\\x"},
        {"share root", "\\\\srv\\share", true, u"\\\\?\\UNC\\srv\\share"},
        {"already long: as it is", "\\\\?\\C:\\a\\..\\b", true, u"\\\\?\\C:\\a\\..\\b"},
        {"device: as it is", "\\\\.\\COM1", true, u"\\\\.\\COM1"},
        {"server without a share: as it is", "\\\\srv", true, u"\\\\srv"},
        {"relative: as it is", "sub\\..\\x", true, u"sub\\..\\x"},
        {"current drive's root: as it is", "\\x", true, u"\\x"},
        {"drive-relative: as it is", "C:x", true, u"C:x"},
        {"empty", "", false, u""},
        {"lone lead byte at the end", "C:\\a\x81", false, u""},
        {"zero byte inside", AnsiString("C:\\a\0b", 6), false, u""},
        {"undefined double-byte code", "C:\\\x85\x40", false, u""},
    };
    for (const LongFormCase& c : cases) {
        // A path that goes as it is must still be stored in `out`. A function that returned true
        // without writing would leave this text behind and fail the comparison.
        std::u16string out = u"untouched";
        EXPECT_EQ(LongWidePath(c.path, out), c.converts) << c.name;
        if (c.converts) EXPECT_EQ(ShowWide(out), ShowWide(c.expected)) << c.name;
    }
}

// The length is counted in code page 932 bytes. Each pass adds a separator and four double-byte
// characters, 9 bytes but 5 UTF-16 units; 3556 passes give 32006 bytes and 17782 units.
TEST(LongWidePathTest, ThirtyTwoThousandCharactersConvertWhole) {
    AnsiString path = "C:";
    while (path.size() < 32000) path += "\\" + Sjis("長い名前");
    std::u16string out;
    ASSERT_TRUE(LongWidePath(path, out));
    // The 4 is the length of "\\?\". With the 17782 units of the path itself the result must have
    // 17786, so a cut anywhere shows.
    EXPECT_EQ(out.size(), 4 + Cp932ToUtf16(path).size());
}

// `reserved0` is what the search hands over, `tag` what the entry must report. They differ where
// the reparse attribute is absent.
struct TagCase {
    const char* name;
    DWORD attributes;
    DWORD reserved0;
    std::uint32_t tag;
    bool descends;
};

// dwReserved0 holds a tag only when FILE_ATTRIBUTE_REPARSE_POINT is set; without it the value must
// be dropped and the tag be 0. The attribute alone does not bar a folder: junctions and symbolic
// links are not entered, the placeholder is.
TEST(DirEntryTest, ReparseTagComesFromTheFindDataAndDecidesTheDescent) {
    constexpr DWORD D = FILE_ATTRIBUTE_DIRECTORY, P = FILE_ATTRIBUTE_REPARSE_POINT;
    const TagCase cases[] = {
        {"junction or mount point", D | P, IO_REPARSE_TAG_MOUNT_POINT, IO_REPARSE_TAG_MOUNT_POINT, false},
        {"symbolic link", D | P, IO_REPARSE_TAG_SYMLINK, IO_REPARSE_TAG_SYMLINK, false},
        {"cloud-file placeholder", D | P, 0x9000001A, 0x9000001A, true},
        {"plain folder: dwReserved0 is no tag", D, 0xA0000003, 0, true},
        {"file with a tag is never entered", P | FILE_ATTRIBUTE_ARCHIVE, 0x8000001B, 0x8000001B, false},
    };
    for (const TagCase& c : cases) {
        WIN32_FIND_DATAW data{};
        data.dwFileAttributes = c.attributes;
        data.dwReserved0 = c.reserved0;
        std::wcscpy(data.cFileName, L"x");
        const DirEntry entry = ToDirEntry(data);
        EXPECT_EQ(entry.ReparseTag, c.tag) << c.name;
        EXPECT_EQ(entry.Attributes, c.attributes) << c.name;
        EXPECT_EQ(filelist::Descends(entry), c.descends) << c.name;
    }
}

// One object of a deep tree, below the listed folder.
struct Entry {
    // Relative to the folder given to BuildDeep, so users put that folder's name in front.
    AnsiString path;  // relative, code page 932
    bool folder;
    std::uint32_t attrs;  // R, H, S, A as built
};

// Adds long-form twins of the fixture's helpers, so that the tests can build, change and read
// objects at depths where calls without the prefix are held to MAX_PATH.
class LongPathsTest : public RealFolderTest {
protected:
    void TearDown() override {
        // The fixture's removal goes without the long form; this one reaches every depth.
        if (!root.empty()) RemoveTree(L"\\\\?\\" + W(root));
        RealFolderTest::TearDown();
    }

    // The prefix is simply put in front, and Windows resolves nothing behind it, so `relative`
    // needs backslashes and no "." or ".." parts. An empty `relative` gives the test folder with a
    // trailing separator, on which TopNames builds its search pattern.
    std::wstring LongW(const AnsiString& relative) const { return L"\\\\?\\" + W(Path(relative)); }
    // Creates one level only; the parent must exist. A failed ASSERT leaves just this helper, and
    // the calling test runs on with the failure recorded.
    void MakeLongFolder(const AnsiString& relative) const {
        ASSERT_TRUE(CreateDirectoryW(LongW(relative).c_str(), nullptr)) << Show(relative) << " " << GetLastError();
    }
    void MakeLongFile(const AnsiString& relative, const AnsiString& bytes = "x") const {
        HANDLE h = CreateFileW(LongW(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << Show(relative) << " " << GetLastError();
        DWORD written = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
    }
    void SetLongAttrs(const AnsiString& relative, std::uint32_t attrs) const {
        // FILE_ATTRIBUTE_NORMAL stands for "no attributes" and is valid only alone, hence the
        // switch for 0.
        ASSERT_TRUE(SetFileAttributesW(LongW(relative).c_str(), attrs ? attrs : FILE_ATTRIBUTE_NORMAL)) << Show(relative);
    }
    std::uint32_t LongAttrs(const AnsiString& relative) const {
        // The mask drops bits the tests do not control. For a missing object the call returns all
        // ones, which reads here as R, H, S, A and directory together; no entry of BuildDeep has
        // all four, so a lost one still fails its comparison.
        return GetFileAttributesW(LongW(relative).c_str()) & RHSAD;
    }
    AnsiString ReadLong(const AnsiString& relative) const {
        HANDLE h = CreateFileW(LongW(relative).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        // This text cannot match a list's header, so a list that was not saved fails at the first
        // comparison.
        if (h == INVALID_HANDLE_VALUE) return "<unreadable>";
        AnsiString bytes;
        char buf[4096];
        DWORD got = 0;
        while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
        CloseHandle(h);
        return bytes;
    }
    // Names directly inside the test folder, "." and ".." left out.
    std::vector<std::string> TopNames() const {
        // Names come in the order the volume gives them, so a caller that compares whole lists has
        // to sort first.
        std::vector<std::string> names;
        WIN32_FIND_DATAW d;
        HANDLE h = FindFirstFileW((LongW("") + L"*").c_str(), &d);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring n = d.cFileName;
            if (n != L"." && n != L"..") names.push_back(Show(Utf16ToCp932(std::u16string(n.begin(), n.end()))));
        } while (FindNextFileW(h, &d));
        FindClose(h);
        return names;
    }

    // `folder` (below the test folder) with one sub-folder and one file per
    // level, `level` names long, down to a path of at least `minChars`
    // characters. Returns the entries below `folder`.
    std::vector<Entry> BuildDeep(const AnsiString& folder, const AnsiString& level, std::size_t minChars) {
        MakeLongFolder(folder);
        std::vector<Entry> entries;
        AnsiString below;
        for (int i = 1; Cp932ToUtf16(Path(folder + below)).size() < minChars; ++i) {
            const AnsiString sub = below + (below.empty() ? "" : "\\") + level + IntToStr(i);
            MakeLongFolder(folder + "\\" + sub);
            // Odd levels are hidden and even ones plain, so the walk has to pass through hidden
            // folders to reach the bottom.
            entries.push_back({sub, true, i % 2 ? H : 0u});
            // Six bytes are three whole characters of the Japanese name and "a-fold" of the ASCII
            // one, so the cut never splits a double-byte character.
            const AnsiString file = sub + "\\" + level.substr(0, 6) + IntToStr(i) + ".txt";
            MakeLongFile(folder + "\\" + file);
            // Files take turns: level 1 gets H and A, level 2 S and A, level 3 R and A, level 4 H
            // and A again.
            entries.push_back({file, false, (i % 3 == 0 ? R : i % 3 == 1 ? H : S) | A});
            below = sub;
        }
        for (const Entry& e : entries) SetLongAttrs(folder + "\\" + e.path, e.attrs);
        return entries;
    }

    // Lists of a small tree saved as `name`: new, over lists with their
    // attributes, and refused over a read-only one.
    void SaveUnderName(const AnsiString& name);

    // The dialog's answer must be queued before the window asks for it. `filterIndex` picks the
    // list's form: 1 gives the relative path column, 2 the full path column.
    void Make(const AnsiString& folder, const AnsiString& listFile, int filterIndex) {
        ui.FileDialogAnswers.push_back(FileDialogAnswer{listFile, filterIndex});
        window.MakeFileList(folder);
    }
};

struct DeepTree {
    const char* name;
    const char* levelUtf8;  // one folder name, numbered per level
    bool japanese;
};

// googletest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const DeepTree& tree, std::ostream* os) { *os << tree.name; }

class EveryDeepTree : public LongPathsTest, public testing::WithParamInterface<DeepTree> {
protected:
    void SetUp() override {
        LongPathsTest::SetUp();
        // The probe writes into the test folder, so the base SetUp has to run first.
        if (GetParam().japanese && !VolumeHolds(L"\u8868"))
            GTEST_SKIP() << "this Wine locale cannot store Japanese file names";
    }
};

const DeepTree deepTrees[] = {
    // 表 and ソ end with the byte 0x5C; 35 characters make 70 bytes.
    {"Japanese", "日本語のフォルダ名表ソ、階層を深くするための少し長い名前です第", true},
    {"Ascii", "a-folder-name-long-enough-to-pass-the-limit-", false},
};

// The lambda's text becomes part of the test's name, where googletest takes only ASCII letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(RealFiles, EveryDeepTree, testing::ValuesIn(deepTrees),
                         [](const testing::TestParamInfo<DeepTree>& info) { return std::string(info.param.name); });

struct DeepTrip {
    const char* name;
    int filterIndex;
    bool listInside;  // the list saved in the deepest folder (a long path of its own)
};

// One tree serves both trips. Each trip sets the attributes as built, saves a list, scrambles the
// attributes, restores from that list, and then compares both the log and the disk with `entries`.
TEST_P(EveryDeepTree, TreeBeyond260CharactersIsWalkedAndRestoredCompletely) {
    const AnsiString level = Utf8ToCp932(GetParam().levelUtf8);
    const std::vector<Entry> entries = BuildDeep("deep", level, 400);
    ASSERT_FALSE(entries.empty());
    // The last two entries are the deepest folder and the file in it, so the second last is the
    // place for the inner list.
    const AnsiString deepest = entries[entries.size() - 2].path;
    const std::size_t deepestChars = Cp932ToUtf16(Path("deep\\" + entries.back().path)).size();
    EXPECT_GT(deepestChars, 400u);
    EXPECT_GT(Path("deep\\" + entries.back().path).size(), 400u) << "bytes";

    const DeepTrip trips[] = {
        {"relative list beside the tree, restored through a base folder", 1, false},
        {"absolute list saved at the bottom of the tree", 2, true},
    };
    for (const DeepTrip& trip : trips) {
        SCOPED_TRACE(trip.name);
        const AnsiString listFile = trip.listInside ? "deep\\" + deepest + "\\list.csv" : AnsiString("list.csv");
        DeleteFileW(LongW(listFile).c_str());
        // The check at the end wants exactly one box, so boxes of the earlier trip have to go, and
        // making the list may not show any.
        ui.MessageBoxes.clear();
        for (const Entry& e : entries) SetLongAttrs("deep\\" + e.path, e.attrs);
        SetLongAttrs("deep", 0);

        // Walk and list: every entry, whole.
        Make(Path("deep"), Path(listFile), trip.filterIndex);
        const AnsiString list = ReadLong(listFile);
        const AnsiString header = Sjis(trip.filterIndex == 1 ? "ファイル名,ファイル名（相対パス）,更新日時,属性"
                                                             : "ファイル名,ファイル名（フルパス）,更新日時,属性");
        ASSERT_EQ(list.compare(0, header.size(), header), 0) << Show(list.substr(0, 200));
        for (const Entry& e : entries) {
            // LastDelimiter counts from 1 and gives 0 when there is no separator, so its result is
            // the zero-based start of the name: for "x1\x2" it is 3, and substr(3) is "x2". A
            // first-level entry gives 0 and stays whole.
            const std::size_t cut = LastDelimiter("\\", e.path);
            const AnsiString row = "\"" + e.path.substr(cut) + "\",\"" +
                                   (trip.filterIndex == 1 ? e.path : Path("deep\\" + e.path)) + "\",";
            // The line break in front ties the match to the start of a row. The date is not
            // compared.
            EXPECT_NE(list.find("\r\n" + row), AnsiString::npos) << Show(row);
        }
        EXPECT_EQ(log.Text().find(Sjis("読み取れなかった")), AnsiString::npos) << "no folder was left out";

        // Scramble R, H and S (files keep A, which Wine cannot clear), then restore.
        for (const Entry& e : entries) SetLongAttrs("deep\\" + e.path, (e.attrs ^ (R | H | S)) | (e.folder ? 0 : A));
        SetLongAttrs("deep", H | S);
        OptionSet& restore = *window.Options;
        restore.SetDefaults();
        // Relative rows need the base folder to find their objects; absolute rows carry the full
        // path themselves.
        if (trip.filterIndex == 1) restore.BasePath = Path("deep");
        restore.ListFile = Path(listFile);
        window.RunRestore(restore.ListFile);

        const std::vector<AnsiString> lines = log.Lines();
        // The extra line is the listed folder itself, which comes first. In the second trip the
        // count also shows that the list saved inside the tree has no row of its own. It is an
        // ASSERT because the loop below indexes `lines`.
        ASSERT_EQ(lines.size(), entries.size() + 1);
        EXPECT_EQ(Show(lines[0]), "OK : ______  " + Show(Path("deep")));
        // Log lines must follow the order of BuildDeep: a folder, the file in it, then the next
        // folder down.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            // Six places, of which the last two stay underscores here: a file with H and A gives
            // "_H_A__".
            const AnsiString marks = AnsiString(e.attrs & R ? "R" : "_") + (e.attrs & H ? "H" : "_") +
                                     (e.attrs & S ? "S" : "_") + (e.attrs & A ? "A" : "_") + "__";
            EXPECT_EQ(Show(lines[i + 1]), Show("OK : " + marks + "  " + Path("deep\\" + e.path)));
            // The log only says what the run reports; this reads the disk. The directory bit is
            // masked off, as `attrs` never holds it.
            EXPECT_EQ(LongAttrs("deep\\" + e.path) & RHSA, e.attrs) << Show(e.path);
        }
        EXPECT_EQ(LongAttrs("deep") & RHSA, 0u);
        ASSERT_EQ(ui.MessageBoxes.size(), 1u);
        EXPECT_EQ(Show(ui.MessageBoxes[0].Text), Show(Sjis("属性の復元が正常に終了しました。\n\n正常処理ファイル数: ") +
                                                      std::to_string(entries.size() + 1)));
    }
}

// `attrs` is both what the old list is given and what the saved one must still have; for a new
// list it is 0.
struct OverCase {
    const char* name;
    bool existing;
    std::uint32_t attrs;  // of the existing list
    bool refused;
};

TEST_F(LongPathsTest, ListNamed244BytesIsSavedAlsoOverAnExistingOne) {
    // A temporary name made of the list's name and more (".kv<pid>_<n>.tmp")
    // passes the 255-character limit of a name; these lists must be saved all
    // the same, whatever the temporary name is.
    for (const std::size_t length : {244, 255}) {
        SCOPED_TRACE(length);
        // The 4 leaves room for ".csv", so the whole name has exactly `length` characters: 240
        // times "n" and the extension make 244.
        const AnsiString name = AnsiString(length - 4, 'n') + ".csv";
        SaveUnderName(name);
        // The next pass creates "tree" and the list anew and wants nothing else in the folder. The
        // last case leaves a read-only list, which cannot be deleted until its attributes are
        // cleared.
        RemoveTree(LongW("tree"));
        SetFileAttributesW(LongW(name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(LongW(name).c_str());
    }
}

// Expects a test folder without "tree" and without other files, since each case ends by comparing
// all the names in it. The caller clears up between two names.
void LongPathsTest::SaveUnderName(const AnsiString& name) {
    MakeFolder("tree");
    // The file is hidden and must still get its row in the list.
    MakeFile("tree\\a.txt", H);
    const OverCase cases[] = {
        {"a new list", false, 0, false},
        {"over a list", true, 0, false},
        {"over a hidden list: replaced, still hidden", true, H, false},
        {"over a hidden system list", true, H | S, false},
        {"over a read-only list: kept, as the user marked it", true, R, true},
    };
    for (const OverCase& c : cases) {
        SCOPED_TRACE(c.name);
        // DeleteFileW refuses a read-only file, and MakeFile takes only a name that is free, so
        // the list of the case before has to go completely.
        if (Exists(name)) SetAttrs(name, 0);
        DeleteFileW(W(Path(name)).c_str());
        if (c.existing) MakeFile(name, c.attrs, "old");
        try {
            Make(Path("tree"), Path(name), 1);
            // Reached only when no exception came, so a refusal that was expected but did not
            // happen fails here.
            EXPECT_FALSE(c.refused) << "saved over a read-only list";
        } catch (const EFCreateError& e) {
            EXPECT_TRUE(c.refused) << Show(e.Message);
            EXPECT_EQ(Show(e.Message), Show(Sjis("ファイル ") + Path(name) + Sjis(" を作成できません")));
        }
        const AnsiString saved = ReadBytes(name);
        if (c.refused) {
            EXPECT_EQ(saved, "old");
        } else {
            const AnsiString header = Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n";
            EXPECT_EQ(saved.compare(0, header.size(), header), 0) << Show(saved);
            EXPECT_NE(saved.find("\r\n\"a.txt\",\"a.txt\","), AnsiString::npos) << Show(saved);
        }
        // The archive bit is left out, as Windows sets it by itself when a file is written.
        EXPECT_EQ(Attrs(name) & (R | H | S), c.attrs) << "the list keeps the attributes it had";
        std::vector<std::string> names = TopNames();
        std::sort(names.begin(), names.end());
        // The sorted order is fixed, as the list's name starts with "n" and so comes before
        // "tree". A temporary file left behind would be a third name.
        EXPECT_EQ(names, (std::vector<std::string>{Show(name), "tree"})) << "nothing left beside it";
    }
}

// Each path goes through every kind of call: queries and changes report failure by their result,
// while reading and writing throw with the path in the message. The second half feeds the paths to
// a restore run.
TEST_F(LongPathsTest, PathsThatNameNothingFailClearlyAndCreateNothing) {
    // Path("") ends with a separator, and each pass adds a name of 199 characters and another one.
    // No single name passes the limit of 255, unlike the case with one name of 32,000.
    AnsiString manyLevels = Path("");
    while (manyLevels.size() < 32000) manyLevels += AnsiString(199, 'b') + "\\";
    const struct {
        const char* name;
        AnsiString path;
    } cases[] = {
        {"one name of 32,000 characters", Path(AnsiString(32000, 'a'))},
        {"32,000 characters over many levels", manyLevels + "x.csv"},
        {"lone lead byte at the end", Path("x\x81")},
        {"zero byte inside", Path(AnsiString("x\0y", 3))},
        {"undefined double-byte code", Path("\x85\x40.csv")},
    };
    Win32FileSystem& files = static_cast<Win32FileSystem&>(Win32Files());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files.GetAttributes(c.path), fileattr::Invalid);
        EXPECT_FALSE(files.SetAttributes(c.path, fileattr::Hidden));
        DirEntry entry;
        EXPECT_FALSE(files.FindFirst(c.path + "\\*", entry));
        EXPECT_FALSE(files.SetCompression("\\\\?\\" + c.path, 1));
        try {
            files.ReadWholeFile(c.path);
            ADD_FAILURE() << "read";
        } catch (const EFOpenError& e) {
            // Compared as raw bytes, not through Show: the message must carry the path unchanged,
            // even where its bytes are no valid text.
            EXPECT_EQ(e.Message, Sjis("ファイル ") + c.path + Sjis(" は開けません"));
        }
        try {
            files.WriteWholeFile(c.path, "list");
            ADD_FAILURE() << "written";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message, Sjis("ファイル ") + c.path + Sjis(" を作成できません"));
        }
        // A conversion that cut the path at the zero byte, for instance, would have written a file
        // named "x".
        EXPECT_TRUE(TopNames().empty()) << "no file under a substituted name";
    }

    // The same paths as rows of a list, each row NG with its path, and the
    // run goes on. Each path is the last field of its line, as a lone lead
    // byte takes a comma or quote after it for its second byte; the zero
    // byte is left out, as it ends the text of a list.
    AnsiString list;
    std::vector<AnsiString> expected;
    for (const auto& c : cases) {
        if (c.path.find('\0') != AnsiString::npos) continue;
        list += "H," + c.path + "\r\n";
        expected.push_back("NG :   " + c.path);
    }
    MakeFile("list.csv", 0, list);
    // Without this the first row would be taken for a header and be missing from the log.
    options.HasHeader = false;
    options.ListType = ListKind::Absolute;
    // Columns count from 0: the attribute comes first and the path second, which puts the path at
    // the end of its line.
    options.FileColumn = 1;
    options.AtbColumn = 0;
    Run(Path("list.csv"));
    // The whole log is compared, in list order, so a run that stopped at a failing row would come
    // out short.
    EXPECT_EQ(log.Lines(), expected);
}

// The junction points at a folder in the same tree, so its file could be reached by two ways; it
// may be listed only by the real one.
TEST_F(LongPathsTest, JunctionIsListedAndNotEntered) {
    MakeFolder("tree");
    MakeFolder("tree\\target");
    MakeFile("tree\\target\\inside.txt");
    MakeFolder("tree\\link");
    // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS; the other flag opens the link itself
    // and not what it points to.
    HANDLE link = CreateFileW(W(Path("tree\\link")).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    ASSERT_NE(link, INVALID_HANDLE_VALUE);
    // A mount-point reparse buffer: substitute name, then an empty print name.
    const std::wstring target = L"\\??\\" + W(Path("tree\\target"));
    // 8 bytes of header, 8 for the four offsets and lengths, then the text with two terminators. A
    // target of 30 characters needs 16 + 64 = 80 bytes, with data length 72, name length 60 and
    // print name offset 62. The vector starts zeroed, which supplies both terminators and the
    // reserved field.
    std::vector<BYTE> buffer(8 + 8 + (target.size() + 2) * sizeof(wchar_t));
    // Stores the low byte first, as the reparse buffer's 16-bit fields need: 72 becomes 0x48,
    // 0x00.
    const auto put16 = [&](std::size_t at, std::size_t v) {
        buffer[at] = static_cast<BYTE>(v);
        buffer[at + 1] = static_cast<BYTE>(v >> 8);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, 4);
    put16(4, buffer.size() - 8);                        // data length
    put16(8, 0);                                        // substitute name offset
    put16(10, target.size() * sizeof(wchar_t));         // and length
    put16(12, (target.size() + 1) * sizeof(wchar_t));   // print name offset
    put16(14, 0);                                       // and length
    // Names start at byte 16, and the offsets above count from there.
    std::memcpy(buffer.data() + 16, target.c_str(), target.size() * sizeof(wchar_t));
    DWORD returned = 0;
    const BOOL made = DeviceIoControl(link, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      nullptr, 0, &returned, nullptr);
    // Taken before CloseHandle, which could replace the error code.
    const DWORD error = GetLastError();
    CloseHandle(link);
    if (!made) GTEST_SKIP() << "no junction can be made here (FSCTL_SET_REPARSE_POINT fails with error " << error << ")";

    Make(Path("tree"), Path("list.csv"), 1);
    const AnsiString list = ReadBytes("list.csv");
    EXPECT_NE(list.find("\r\n\"link\",\"link\","), AnsiString::npos) << Show(list);
    // The target's own row proves that the walk does enter plain folders here, so the missing row
    // below is due to the junction.
    EXPECT_NE(list.find("\r\n\"inside.txt\",\"target\\inside.txt\","), AnsiString::npos) << Show(list);
    EXPECT_EQ(list.find("link\\inside.txt"), AnsiString::npos) << "the junction was entered";
}

}  // namespace
}  // namespace realfiles
