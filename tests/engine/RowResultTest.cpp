// Each row of a run as data: what a front end other than the window is
// told, and the log line the window makes of it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/RowResult.h"
#include "restore/RestoreRun.h"

namespace {

using enginetest::RecordingEvents;
using enginetest::Show;

// A row as told, copied out (its paths are valid only during the event).
struct ToldRow {
    RowStatus status;
    std::uint32_t wanted, found;
    std::string listed, path;
};

class RowRecorder : public RecordingEvents {
public:
    void RowDone(const RowResult& row) override {
        Rows.push_back({row.Status, row.Wanted, row.Found, std::string(row.ListedPath), std::string(row.Path)});
        RunEvents::RowDone(row);  // the window's line, as the default makes it
    }
    std::vector<ToldRow> Rows;
};

struct Case {
    const char* name;
    bool verify;
    std::uint32_t before;  // attributes of C:\d\x.txt, or fileattr::Invalid: missing
    bool denySet;          // SetAttributes refused
    const char* row;       // path field and attribute letters of the one row
    RowStatus status;
    std::uint32_t wanted, found;
    const char* listed;
    const char* path;
    const char* logLine;
};

const Case cases[] = {
    {"restore writes", false, 0x20, false, "\"x.txt\",\"x.txt\",,RH", RowStatus::Ok, 0x3, 0x3, "x.txt",
     "C:\\d\\x.txt", "OK : RH____  C:\\d\\x.txt"},
    {"restore already right", false, 0x21, false, "\"x.txt\",\"x.txt\",,RA", RowStatus::Ok, 0x21, 0x21, "x.txt",
     "C:\\d\\x.txt", "OK : R__A__  C:\\d\\x.txt"},
    {"restore refused keeps what it found", false, 0x22, true, "\"x.txt\",\"x.txt\",,R", RowStatus::Differs, 0x1,
     0x22, "x.txt", "C:\\d\\x.txt", "NG : R_____  C:\\d\\x.txt"},
    {"restore not found", false, fileattr::Invalid, false, "\"x.txt\",\"x.txt\",,R", RowStatus::NotFound, 0, 0,
     "x.txt", "C:\\d\\x.txt", "NG :   C:\\d\\x.txt"},
    {"row without a name", false, 0x20, false, "\"x.txt\",\"\",,R", RowStatus::NotFound, 0, 0, "", "", "NG :   "},
    {"verify matches", true, 0x21, false, "\"x.txt\",\"x.txt\",,RA", RowStatus::Ok, 0x21, 0x21, "x.txt",
     "C:\\d\\x.txt", "OK : R__A__  C:\\d\\x.txt"},
    {"verify differs", true, 0x20, false, "\"x.txt\",\"x.txt\",,HA", RowStatus::Differs, 0x22, 0x20, "x.txt",
     "C:\\d\\x.txt", "NG : _H_A__ -> ___A__  C:\\d\\x.txt"},
    {"verify not found", true, fileattr::Invalid, false, "\"x.txt\",\"x.txt\",,A", RowStatus::NotFound, 0, 0,
     "x.txt", "C:\\d\\x.txt", "NG :   C:\\d\\x.txt"},
    // The folder's own row: listed as ".", resolved without its "\.".
    {"the folder's own row", false, 0x20, false, "\"d\",\".\",,H", RowStatus::Ok, 0x2, 0x2, ".", "C:\\d",
     "OK : _H____  C:\\d"},
};

TEST(RowResult, EachRowIsToldAsDataAndItsLogLineMadeFromIt) {
    for (const Case& c : cases) {
        FakeFileSystem fs;
        RowRecorder events;
        OptionSet options;
        options.ListFile = "C:\\d\\l.csv";
        fs.AddFolder("C:\\d", std::string(c.path) == "C:\\d" ? c.before : 0x10);
        if (c.before != fileattr::Invalid && std::string(c.path) != "C:\\d") fs.AddFile("C:\\d\\x.txt", c.before);
        if (c.denySet) fs.DenySetAttributes("C:\\d\\x.txt");
        fs.AddFile(options.ListFile, 0x20, 0,
                   Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n" + c.row + "\r\n");

        const RestoreOutcome outcome = c.verify ? RunVerify(fs, options, options.ListFile, events)
                                                : RunRestore(fs, options, options.ListFile, events);

        ASSERT_EQ(events.Rows.size(), 1u) << c.name;
        const ToldRow& row = events.Rows[0];
        EXPECT_EQ(row.status, c.status) << c.name;
        EXPECT_EQ(row.wanted, c.wanted) << c.name;
        EXPECT_EQ(row.found, c.found) << c.name;
        EXPECT_EQ(row.listed, c.listed) << c.name;
        EXPECT_EQ(row.path, c.path) << c.name;
        ASSERT_EQ(events.Lines.size(), 1u) << c.name;
        EXPECT_EQ(Show(events.Lines[0]), c.logLine) << c.name;
        EXPECT_EQ(outcome.OkCount, c.status == RowStatus::Ok ? 1 : 0) << c.name;
        EXPECT_EQ(outcome.NotFoundCount, c.status == RowStatus::NotFound ? 1 : 0) << c.name;
    }
}

TEST(RowResult, FoundAfterARestoreIsWhatTheObjectReadsBack) {
    // The volume cannot compress: C is wanted, the object is left without it.
    FakeFileSystem fs;
    RowRecorder events;
    OptionSet options;
    options.ListFile = "C:\\d\\l.csv";
    fs.AddFile("C:\\d\\x.txt", 0x20);
    fs.SetCompressionUnsupported();
    fs.AddFile(options.ListFile, 0x20, 0,
               Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n\"x.txt\",\"x.txt\",,RAC\r\n");

    RunRestore(fs, options, options.ListFile, events);

    ASSERT_EQ(events.Rows.size(), 1u);
    EXPECT_EQ(events.Rows[0].status, RowStatus::Differs);
    EXPECT_EQ(events.Rows[0].wanted, 0x821u);
    EXPECT_EQ(events.Rows[0].found, 0x21u);
    // The window's line of a restore says what was asked for, as it always has.
    EXPECT_EQ(Show(events.Lines[0]), "NG : R__AC_  C:\\d\\x.txt");
}

}  // namespace
