// The restore run as an engine call: what it tells its front end, what it
// returns, and what it leaves in the settings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "restore/RestoreRun.h"

namespace {

using enginetest::RecordingEvents;
using enginetest::Show;

AnsiString RelativeHeader() { return Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n"; }
AnsiString Row(const char* name, const char* path, const char* attributes) {
    return AnsiString("\"") + name + "\",\"" + path + "\",2024/01/02 03:04:05," + attributes + "\r\n";
}

class RestoreRunEngineTest : public testing::Test {
protected:
    RestoreRunEngineTest() {
        options.ListFile = "C:\\lists\\a.csv";
        fs.AddFolder("C:\\lists", 0x10);
    }
    void WriteList(const AnsiString& bytes) { fs.AddFile(options.ListFile, 0x20, 0, bytes); }
    RestoreOutcome Run() { return RunRestore(fs, options, options.ListFile, events); }

    FakeFileSystem fs;
    RecordingEvents events;
    OptionSet options;
};

TEST_F(RestoreRunEngineTest, RowsAreToldInOrderAndCounted) {
    fs.AddFile("C:\\lists\\a.txt", 0x20);
    fs.AddFile("C:\\lists\\c.txt", 0x21);
    WriteList(RelativeHeader() + Row("a.txt", "a.txt", "A") + Row("gone.txt", "gone.txt", "R") +
              Row("c.txt", "c.txt", "RA"));

    const RestoreOutcome outcome = Run();

    EXPECT_TRUE(outcome.ListRead);
    EXPECT_EQ(outcome.Rows, 3);
    EXPECT_EQ(outcome.OkCount, 2);
    EXPECT_EQ(outcome.NgCount, 1);
    EXPECT_EQ(events.Started, 1);
    EXPECT_EQ(events.Lines, (std::vector<AnsiString>{"OK : ___A__  C:\\lists\\a.txt", "NG :   C:\\lists\\gone.txt",
                                                      "OK : R__A__  C:\\lists\\c.txt"}));
    EXPECT_EQ(fs.Attributes("C:\\lists\\c.txt"), 0x21u);
    // What the header showed stays for a rerun.
    EXPECT_EQ(options.ListType, ListKind::Relative);
    EXPECT_EQ(options.FileColumn, 1);
    EXPECT_EQ(options.AtbColumn, 3);
}

TEST_F(RestoreRunEngineTest, UnreadableListIsReportedAndNothingHappens) {
    options.HasHeader = false;
    const RestoreOutcome outcome = Run();

    EXPECT_FALSE(outcome.ListRead);
    EXPECT_EQ(outcome.ErrorPlace, "StrLoadFromFile");
    EXPECT_EQ(Show(outcome.ErrorMessage), Show(Sjis("ファイル C:\\lists\\a.csv は開けません")));
    EXPECT_EQ(events.Started, 0);
    EXPECT_TRUE(events.Lines.empty());
    // Not even the defaults for lists without a header were applied.
    EXPECT_EQ(options.ListType, ListKind::Automatic);
    EXPECT_EQ(options.FileColumn, -1);
}

TEST_F(RestoreRunEngineTest, EmptyListThrowsBeforeTheRunStarts) {
    WriteList(AnsiString());
    EXPECT_THROW(Run(), EListError);
    EXPECT_EQ(events.Started, 0);
}

TEST_F(RestoreRunEngineTest, FailedEncryptionIsToldAndTheRunGoesOn) {
    fs.AddFile("C:\\lists\\a.txt", 0x20);
    fs.AddFile("C:\\lists\\b.txt", 0x20);
    fs.SetEncryptResult(CryptOutcome::Failed, 5);
    WriteList(RelativeHeader() + Row("a.txt", "a.txt", "AE") + Row("b.txt", "b.txt", "A"));

    const RestoreOutcome outcome = Run();

    EXPECT_EQ(events.CryptErrors, std::vector<std::uint32_t>{5});
    EXPECT_EQ(outcome.NgCount, 1);
    EXPECT_EQ(outcome.OkCount, 1);
    EXPECT_EQ(events.Lines.back(), "OK : ___A__  C:\\lists\\b.txt");
}

}  // namespace
