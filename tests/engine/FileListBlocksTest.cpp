// A list made in blocks of any size is the same bytes, in the file and in
// the outcome, and no row is split between two blocks: a block ends where a
// row ends, and a row longer than a block has a block of its own.

#include <numeric>

#include "EngineTestSupport.h"

namespace filelisttest {
namespace {

using enginetest::Show;

const std::uint64_t T = FileTimeOf(2002, 2, 1, 9, 15, 0);

const AnsiString dotRow = "\".\",\".\",2002/02/01 09:15:00,\r\n";           // 30 bytes
const AnsiString aRow = "\"a.txt\",\"a.txt\",2002/02/01 09:15:00,A\r\n";    // 39 bytes
const AnsiString bRow = "\"b.txt\",\"b.txt\",2002/02/01 09:15:00,RA\r\n";   // 40 bytes
const AnsiString longName = AnsiString(60, 'n') + Sjis("表");                // ends in a 0x5C byte
const AnsiString longRow = "\"" + longName + "\",\"" + longName + "\",2002/02/01 09:15:00,H\r\n";  // 153

void EmptyFolder(FakeFileSystem& fs) { fs.AddFolder("D:\\b", 0, T); }

void TwoFiles(FakeFileSystem& fs) {
    fs.AddFolder("D:\\b", 0, T);
    fs.AddFile("D:\\b\\a.txt", fileattr::Archive, T);
    fs.AddFile("D:\\b\\b.txt", fileattr::ReadOnly | fileattr::Archive, T);
}

void LongNameBetween(FakeFileSystem& fs) {
    fs.AddFolder("D:\\b", 0, T);
    fs.AddFile("D:\\b\\a.txt", fileattr::Archive, T);
    fs.AddFile("D:\\b\\" + longName, fileattr::Hidden, T);
    fs.AddFile("D:\\b\\b.txt", fileattr::ReadOnly | fileattr::Archive, T);
}

struct BlockCase {
    const char* name;
    void (*tree)(FakeFileSystem&);
    std::size_t blockBytes;
    std::vector<AnsiString> rows;   // below the header (49 bytes)
    std::vector<std::size_t> split;  // rows in each block, the header counted as one
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

const BlockCase blockCases[] = {
    {"EmptyFolderInOneBlock", EmptyFolder, TextBlocks::DefaultBlockBytes, {dotRow}, {2}},
    {"EmptyFolderRowAfterAFullHeaderBlock", EmptyFolder, 49, {dotRow}, {1, 1}},
    {"RowsExactlyFillingTheFirstBlock", TwoFiles, 49 + 30, {dotRow, aRow, bRow}, {2, 2}},
    {"RowThatDoesNotFitStartsTheNextBlock", TwoFiles, 49 + 30 + 38, {dotRow, aRow, bRow}, {2, 2}},
    {"RowLongerThanABlockHasItsOwn", LongNameBetween, 100, {dotRow, aRow, longRow, bRow}, {2, 1, 1, 1}},
    {"EveryRowLongerThanABlock", LongNameBetween, 16, {dotRow, aRow, longRow, bRow}, {1, 1, 1, 1, 1}},
    {"LongRowInOneLargeBlock", LongNameBetween, TextBlocks::DefaultBlockBytes, {dotRow, aRow, longRow, bRow}, {5}},
};

class BlockTest : public FileListFixture, public testing::WithParamInterface<BlockCase> {};

TEST_P(BlockTest, SameBytesAndNoRowSplit) {
    const BlockCase& c = GetParam();
    c.tree(fs);
    std::vector<AnsiString> rows{RelativeHeader()};
    rows.insert(rows.end(), c.rows.begin(), c.rows.end());
    const AnsiString expected = std::accumulate(rows.begin(), rows.end(), AnsiString());

    const FileListOutcome outcome = CreateFileList(fs, events, ListKind::Relative, "D:\\b", "E:\\out\\l.csv", c.blockBytes);
    EXPECT_EQ(Show(fs.Content("E:\\out\\l.csv")), Show(expected));
    EXPECT_EQ(Show(outcome.List.Joined()), Show(expected));
    EXPECT_EQ(outcome.List.Size(), expected.size());
    EXPECT_EQ(outcome.Rows, c.rows.size());
    EXPECT_EQ(fs.Calls({"WriteWholeFile"}), std::vector<std::string>{"WriteWholeFile(E:\\out\\l.csv," +
                                                                     std::to_string(expected.size()) + ")"});

    std::vector<AnsiString> blocks;
    std::size_t row = 0;
    for (std::size_t count : c.split) {
        blocks.emplace_back();
        for (std::size_t i = 0; i < count; ++i) blocks.back() += rows[row++];
    }
    std::vector<AnsiString> pieces;
    for (std::string_view p : outcome.List.Pieces()) pieces.emplace_back(p);
    EXPECT_EQ(pieces, blocks);
}

INSTANTIATE_TEST_SUITE_P(FileList, BlockTest, testing::ValuesIn(blockCases),
                         [](const testing::TestParamInfo<BlockCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace filelisttest

namespace filelisttest {
namespace {

// Events whose front end asks the walk to stop at its first chance.
class StopAtOnce : public enginetest::RecordingEvents {
public:
    bool StopRequested() override { return true; }
};

// A walk stopped midway saves nothing: a half-made list under the list's
// name would pass for the whole folder.
TEST(FileListStop, StoppedWalkSavesNoList) {
    FakeFileSystem fs;
    TwoFiles(fs);
    fs.AddFolder("E:\\out");
    StopAtOnce events;
    const FileListOutcome outcome = CreateFileList(fs, events, ListKind::Relative, "D:\\b", "E:\\out\\list.csv");
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_LT(outcome.Rows, 3u);  // the whole folder has three rows
    EXPECT_EQ(fs.Attributes("E:\\out\\list.csv"), fileattr::Invalid);
}

}  // namespace
}  // namespace filelisttest
