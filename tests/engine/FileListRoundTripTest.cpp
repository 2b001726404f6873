// A list made by the walk, read by the restore run: every row of a copy
// whose attributes were scrambled comes back to the original's attributes.

#include "EngineTestSupport.h"

#include "restore/RestoreRun.h"

namespace filelisttest {
namespace {

// The bits a list has letters for. Masking drops Directory, and also Normal, which a file without
// other bits reports, so such a file compares equal to attrs 0.
constexpr std::uint32_t SixBits = fileattr::ReadOnly | fileattr::Hidden | fileattr::System | fileattr::Archive |
                                  fileattr::Compressed | fileattr::Encrypted;

struct Item {
    const char* utf8Path;  // below the root
    bool folder;
    std::uint32_t attrs;
};

// A folder stands before the items inside it, so it is added with its own attributes before
// anything below it. No item is both compressed and encrypted, since a file cannot be brought to
// that state.
const Item items[] = {
    {"doc", true, fileattr::Hidden | fileattr::System},
    {"doc/a,b.txt", false, fileattr::ReadOnly | fileattr::Archive},
    {"doc/packed.bin", false, fileattr::Compressed},
    {"表", true, fileattr::ReadOnly},
    {"表/ソ", true, 0},
    {"表/ソ/秘密.txt", false, fileattr::Encrypted | fileattr::Hidden},
    {"表/plain.txt", false, 0},
    {"z.txt", false, fileattr::Archive | fileattr::System},
};

// The same bits turned round: the four plain bits inverted, compression
// given to what has neither state and taken from what has one.
std::uint32_t Scrambled(std::uint32_t attrs, bool folder) {
    // For z.txt, A and S turn into R and H, and the next line adds C. packed.bin gets all four
    // plain bits and loses its C.
    std::uint32_t word = ~attrs & (fileattr::ReadOnly | fileattr::Hidden | fileattr::System | fileattr::Archive);
    if (!(attrs & (fileattr::Compressed | fileattr::Encrypted)) && !folder) word |= fileattr::Compressed;
    return word;
}

AnsiString Below(const AnsiString& root, const char* utf8Path) {
    AnsiString path = root;
    // Replacing single bytes works after the conversion because 0x2F is never the second byte of a
    // CP932 character. The 0x5C in 表 and ソ is copied as it is.
    for (char ch : Utf8ToCp932(utf8Path)) path += ch == '/' ? '\\' : ch;
    return path;
}

void BuildTree(FakeFileSystem& fs, const AnsiString& root, bool scrambled) {
    // The root counts as a folder here, so its scrambled word is R, H and S without C.
    const std::uint32_t rootAttrs = scrambled ? Scrambled(fileattr::Archive, true) : fileattr::Archive;
    fs.AddFolder(root, rootAttrs, FileTimeOf(2002, 2, 1));
    for (const Item& item : items) {
        const std::uint32_t attrs = scrambled ? Scrambled(item.attrs, item.folder) : item.attrs;
        if (item.folder)
            fs.AddFolder(Below(root + "\\", item.utf8Path), attrs, FileTimeOf(2002, 2, 2));
        else
            fs.AddFile(Below(root + "\\", item.utf8Path), attrs, FileTimeOf(2002, 2, 3));
    }
}

struct TripCase {
    const char* name;
    int filterIndex;
    const char* listFile;  // where the list is saved
    const char* basePath;
    const char* srcPath;
    const char* convPath;
};

void PrintTo(const TripCase& c, std::ostream* os) { *os << c.name; }

// Three ways for rows to find the copy: from the folder the list lies in, from a base folder given
// apart, and by exchanging the D:\orig prefix of absolute paths for D:\copy.
const TripCase tripCases[] = {
    {"RelativeListInsideTheCopy", 1, "D:\\copy\\list.csv", "", "", ""},
    {"RelativeListWithBaseFolder", 1, "E:\\out\\list.csv", "D:\\copy", "", ""},
    {"AbsoluteListWithPathConversion", 2, "E:\\out\\list.csv", "", "D:\\orig", "D:\\copy"},
};

class RoundTripTest : public FileListFixture, public testing::WithParamInterface<TripCase> {};

TEST_P(RoundTripTest, RestoreBringsBackEveryRow) {
    const TripCase& c = GetParam();
    BuildTree(fs, "D:\\orig", false);
    BuildTree(fs, "D:\\copy", true);
    // The list is made from the original, and after both trees exist, so it holds the attributes
    // to be restored.
    Make("D:\\orig", c.listFile, c.filterIndex);

    OptionSet restore;
    restore.ListFile = c.listFile;
    restore.BasePath = c.basePath;
    restore.SrcPath = c.srcPath;
    restore.ConvPath = c.convPath;
    enginetest::RecordingEvents run;
    const RestoreOutcome outcome = RunRestore(fs, restore, restore.ListFile, run);

    const std::vector<AnsiString>& lines = run.Lines;
    // One line for the dot row and one for each of the eight items, nine in all.
    ASSERT_EQ(lines.size(), 1 + std::size(items));
    EXPECT_EQ(outcome.OkCount, static_cast<int>(lines.size()));
    EXPECT_EQ(outcome.NgCount, 0);
    for (const AnsiString& line : lines) EXPECT_EQ(line.substr(0, 5), "OK : ") << Cp932ToUtf8(line);
    // The root's attributes come back through the dot row.
    EXPECT_EQ(fs.Attributes("D:\\copy") & SixBits, fileattr::Archive);
    for (const Item& item : items) {
        EXPECT_EQ(fs.Attributes(Below("D:\\copy\\", item.utf8Path)) & SixBits, item.attrs) << item.utf8Path;
        // The original must be unchanged. This matters most for the absolute list, whose rows name
        // D:\orig until the conversion is applied.
        EXPECT_EQ(fs.Attributes(Below("D:\\orig\\", item.utf8Path)) & SixBits, item.attrs) << item.utf8Path;
    }
}

INSTANTIATE_TEST_SUITE_P(FileList, RoundTripTest, testing::ValuesIn(tripCases),
                         [](const testing::TestParamInfo<TripCase>& info) { return info.param.name; });

}  // namespace
}  // namespace filelisttest
