// The folder picker: title, initial folder, owner and cancel.

#include <gtest/gtest.h>

#include "dialogs/SelectFolder.h"
#include "platform/text/Cp932.h"
#include "platform/ui/headless/HeadlessUi.h"

namespace {

// Checks SelectFolder against the headless UI: each case passes an initial folder, queues at most
// one answer, and compares the returned path with what the picker was shown. An initial path
// longer than 259 bytes is cut, and the cut moves back one byte rather than split a double-byte
// character. A cancel returns an empty string.
struct PickCase {
    const char* name;
    AnsiString initial;
    AnsiString expectedInitial;
    AnsiString answer;  // empty: the user cancels
};

// asciiBytes includes the three bytes of "D:\" and must be at least 3, or the unsigned subtraction
// wraps. Long(258, "bc") is 260 bytes, one over the limit.
AnsiString Long(std::size_t asciiBytes, const AnsiString& tail) { return "D:\\" + AnsiString(asciiBytes - 3, 'a') + tail; }

void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

const PickCase pickCases[] = {
    {"EmptyInitialCancelled", "", "", ""},
    {"LastListFolderConfirmed", "D:\\work", "D:\\work", "D:\\work\\sub"},
    {"DriveRootKeepsBackslash", "C:\\", "C:\\", "C:\\"},
    {"At259BytesUnchanged", Long(259, ""), Long(259, ""), "D:\\x"},
    {"CutTo259Bytes", Long(258, "bc"), Long(258, "b"), ""},
    // A double-byte character across byte 259 must not leave its lead byte alone.
    {"CutBeforeSplitCharacter", Long(258, Sjis("表")), Long(258, ""), ""},
};

class SelectFolderTest : public testing::TestWithParam<PickCase> {};

TEST_P(SelectFolderTest, ShowsTitleAndInitialFolderAndReturnsTheChoice) {
    const PickCase& c = GetParam();
    HeadlessUi ui;
    TForm owner(0);
    // With no answer queued the picker counts as cancelled.
    if (!c.answer.empty()) ui.FolderAnswers.push_back(c.answer);

    EXPECT_EQ(SelectFolder(c.initial, &owner), c.answer);

    ASSERT_EQ(ui.FolderBrowses.size(), 1u);
    EXPECT_EQ(ui.FolderBrowses[0].Title, Sjis("指定ディレクトリ以下の全ファイルをリスト出力"));
    EXPECT_EQ(ui.FolderBrowses[0].InitialFolder, c.expectedInitial);
    EXPECT_EQ(ui.FolderBrowses[0].Owner, &owner);
}

INSTANTIATE_TEST_SUITE_P(FileList, SelectFolderTest, testing::ValuesIn(pickCases),
                         [](const testing::TestParamInfo<PickCase>& info) { return info.param.name; });

}  // namespace
