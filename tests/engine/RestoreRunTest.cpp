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

// Columns count from 0, so the relative path is column 1 and the attributes are column 3. The runs
// below find both from these titles.
AnsiString RelativeHeader() { return Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n"; }
// Name and path are quoted, date and attributes are not. Row("a.txt", "a.txt", "A") gives
// "a.txt","a.txt",2024/01/02 03:04:05,A and a CRLF. Nothing is escaped, so a quote in an argument
// would break the row.
AnsiString Row(const char* name, const char* path, const char* attributes) {
    return AnsiString("\"") + name + "\",\"" + path + "\",2024/01/02 03:04:05," + attributes + "\r\n";
}

class RestoreRunEngineTest : public testing::Test {
protected:
    // Adds the folder but no list file, so a test that skips WriteList runs against a missing
    // list.
    RestoreRunEngineTest() {
        options.ListFile = "C:\\lists\\a.csv";
        fs.AddFolder("C:\\lists", 0x10);
    }
    // Writes to wherever options.ListFile points at the time of the call, so that path must be set
    // first.
    void WriteList(const AnsiString& bytes) { fs.AddFile(options.ListFile, 0x20, 0, bytes); }
    RestoreOutcome Run() { return RunRestore(fs, options, options.ListFile, events); }

    FakeFileSystem fs;
    RecordingEvents events;
    // A run writes the list type and columns it found back into this record. A test that runs
    // twice must reset it in between, or the second run starts from the first one's findings.
    OptionSet options;
};

TEST_F(RestoreRunEngineTest, RowsAreToldInOrderAndCounted) {
    fs.AddFile("C:\\lists\\a.txt", 0x20);
    fs.AddFile("C:\\lists\\c.txt", 0x21);
    WriteList(RelativeHeader() + Row("a.txt", "a.txt", "A") + Row("gone.txt", "gone.txt", "R") +
              Row("c.txt", "c.txt", "RA"));

    // Two of the three listed files exist and gone.txt does not, hence 3 rows, 2 OK and 1 NG. The
    // missing file sits in the middle to show that the rows after it are still handled.
    const RestoreOutcome outcome = Run();

    EXPECT_TRUE(outcome.ListRead);
    EXPECT_EQ(outcome.Rows, 3);
    EXPECT_EQ(outcome.OkCount, 2);
    EXPECT_EQ(outcome.NgCount, 1);
    EXPECT_EQ(events.Started, 1);
    // The status has one place per attribute, beginning R, H, S, A, with "_" for one that is off:
    // "RA" shows as R__A__. A file that was not found has no status, only blanks.
    EXPECT_EQ(events.Lines, (std::vector<AnsiString>{"OK : ___A__  C:\\lists\\a.txt", "NG :   C:\\lists\\gone.txt",
                                                      "OK : R__A__  C:\\lists\\c.txt"}));
    // 0x21 is read-only (0x01) plus archive (0x20), which is what "RA" asks for, so the value
    // c.txt started with must still be there.
    EXPECT_EQ(fs.Attributes("C:\\lists\\c.txt"), 0x21u);
    // What the header showed stays for a rerun.
    EXPECT_EQ(options.ListType, ListKind::Relative);
    EXPECT_EQ(options.FileColumn, 1);
    EXPECT_EQ(options.AtbColumn, 3);
}

TEST_F(RestoreRunEngineTest, UnreadableListIsReportedAndNothingHappens) {
    // With a header expected, untouched columns would prove little. Without one, a run that got
    // past reading would have filled in the defaults, so the last two checks can tell the
    // difference.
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

// The list exists here but has no bytes. That is a different outcome from a missing list: an
// exception instead of ListRead being false.
TEST_F(RestoreRunEngineTest, EmptyListThrowsBeforeTheRunStarts) {
    WriteList(AnsiString());
    EXPECT_THROW(Run(), EListError);
    EXPECT_EQ(events.Started, 0);
}

TEST_F(RestoreRunEngineTest, FailedEncryptionIsToldAndTheRunGoesOn) {
    fs.AddFile("C:\\lists\\a.txt", 0x20);
    fs.AddFile("C:\\lists\\b.txt", 0x20);
    // The fake answers encryption requests with failure and code 5. Only the first row carries E,
    // so one error is expected and the second row must pass.
    fs.SetEncryptResult(CryptOutcome::Failed, 5);
    WriteList(RelativeHeader() + Row("a.txt", "a.txt", "AE") + Row("b.txt", "b.txt", "A"));

    const RestoreOutcome outcome = Run();

    EXPECT_EQ(events.CryptErrors, std::vector<std::uint32_t>{5});
    EXPECT_EQ(outcome.NgCount, 1);
    EXPECT_EQ(outcome.OkCount, 1);
    // Only the last line is compared, so the text told for the failed row is left open.
    EXPECT_EQ(events.Lines.back(), "OK : ___A__  C:\\lists\\b.txt");
}

// One list and what both kinds of run must tell about it. The row count is not stored: it is the
// number of expected lines, and the OK count is that number less ng.
struct BlankLineCase {
    const char* name;
    bool hasHeader;
    AnsiString list;
    std::vector<AnsiString> lines;
    int ng;
};

// Both files start with the archive bit and the rows ask for just that. Restoring therefore
// changes nothing, and verifying afterwards finds a match, so one set of expected lines serves
// both runs.
TEST_F(RestoreRunEngineTest, EmptyLinesAreNoRowsInRestoreAndVerify) {
    fs.AddFile("C:\\lists\\a.txt", 0x20);
    fs.AddFile("C:\\lists\\b.txt", 0x20);
    const AnsiString okA = "OK : ___A__  C:\\lists\\a.txt";
    const AnsiString okB = "OK : ___A__  C:\\lists\\b.txt";
    const AnsiString rowA = Row("a.txt", "a.txt", "A");
    const AnsiString rowB = Row("b.txt", "b.txt", "A");
    // The breaks are mixed on purpose: "\n\r\r\n" puts LF, CR and CRLF next to each other, and one
    // list ends in a lone CR. The row of blanks has a single field, so its path column is missing
    // and the name shown is empty.
    const BlankLineCase cases[] = {
        {"list ending in an empty line", true, RelativeHeader() + rowA + "\r\n", {okA}, 0},
        {"empty lines of every break between rows", true, RelativeHeader() + "\r\n" + rowA + "\n\r\r\n" + rowB + "\r",
         {okA, okB}, 0},
        {"nothing but empty lines after the header", true, RelativeHeader() + "\r\n\n\r", {}, 0},
        {"without a header, an empty first line", false, "\r\nC:\\lists\\a.txt,A\r\n\r\n", {okA}, 0},
        // A line with fields but no name keeps its rule: not found, and its
        // line shows that empty name, not the base folder it would resolve to.
        {"fields without a name", true, RelativeHeader() + rowA + ",,,A\r\n", {okA, "NG :   "}, 1},
        {"a line of blanks is a row", true, RelativeHeader() + "   \r\n", {"NG :   "}, 1},
    };
    for (const BlankLineCase& c : cases) {
        for (const bool verify : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (verify ? ", verify" : ", restore"));
            WriteList(c.list);
            // The run before left its columns and list type behind. The reset also empties
            // ListFile and turns HasHeader back on, so both are set again after it, and WriteList
            // in the next pass relies on that path.
            options.SetDefaults();
            options.ListFile = "C:\\lists\\a.csv";
            options.HasHeader = c.hasHeader;
            // The recorder collects over its whole life, so a new one is needed for the counts of
            // this run alone.
            events = RecordingEvents();

            const RestoreOutcome outcome =
                verify ? RunVerify(fs, options, options.ListFile, events) : RunRestore(fs, options, options.ListFile, events);

            std::vector<std::string> shown;
            for (const AnsiString& line : events.Lines) shown.push_back(Show(line));
            std::vector<std::string> expected;
            for (const AnsiString& line : c.lines) expected.push_back(Show(line));
            EXPECT_EQ(shown, expected);
            EXPECT_EQ(outcome.Rows, static_cast<int>(c.lines.size()));
            EXPECT_EQ(outcome.NgCount, c.ng);
            EXPECT_EQ(outcome.OkCount, static_cast<int>(c.lines.size()) - c.ng);
            // The total told at the start counts the rows alone, and the last count reaches it.
            ASSERT_FALSE(events.ProgressCalls.empty());
            // Progress is told once at the start and once per row. Two rows give three calls, from
            // {0, 2} to a last one with equal halves; a list without rows gives the single call
            // {0, 0}.
            const std::pair<std::size_t, std::size_t> start{0, c.lines.size()};
            EXPECT_EQ(events.ProgressCalls.front(), start);
            EXPECT_EQ(events.ProgressCalls.back().first, events.ProgressCalls.back().second);
            EXPECT_EQ(events.ProgressCalls.size(), c.lines.size() + 1);
        }
    }
}

TEST_F(RestoreRunEngineTest, VeryWideFirstLineGivesTheSameResults) {
    // Rows of every shape, short and long; each run starts from the same
    // attributes. The columns read are those of the usual header, so 200,000
    // more fields in the first line must change nothing.
    const AnsiString rows = Row("a.txt", "a.txt", "RH") + "\"b.txt\",\"b.txt\"\r\n" + "\r\n" +
                            "\"c,1.txt\",\"c,1.txt\",2024/01/02 03:04:05,S,extra,fields,beyond,the,header\r\n" +
                            "\"gone\",\"gone\",,R\r\n" + "\"x\"\r\n" + Row("a.txt", "a.txt", "A");
    // Left without its line break, so that the extra fields land in this same line; the break is
    // added where the two headers are listed.
    AnsiString wide = Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性");
    for (int i = 0; i < 200000; ++i) wide += ",x";
    std::vector<std::vector<AnsiString>> lines;
    std::vector<std::vector<std::uint32_t>> attributes;
    for (const AnsiString& header : {RelativeHeader(), wide + "\r\n"}) {
        fs.AddFile("C:\\lists\\a.txt", 0x20);
        // 0x27 is read-only, hidden, system and archive together. The row for b.txt has no
        // attributes field, and the expected "______" shows that this clears them all instead of
        // leaving the file alone.
        fs.AddFile("C:\\lists\\b.txt", 0x27);
        fs.AddFile("C:\\lists\\c,1.txt", 0x20);
        WriteList(header + rows);
        options.SetDefaults();
        options.ListFile = "C:\\lists\\a.csv";
        events = RecordingEvents();
        const RestoreOutcome outcome = Run();
        // Seven lines follow the header and one of them is empty, which leaves six rows.
        EXPECT_EQ(outcome.Rows, 6);
        lines.push_back(events.Lines);
        // Taken after the whole run, so a.txt shows the effect of its last row ("A"), not of its
        // first ("RH").
        attributes.push_back({fs.Attributes("C:\\lists\\a.txt"), fs.Attributes("C:\\lists\\b.txt"),
                              fs.Attributes("C:\\lists\\c,1.txt")});
    }
    EXPECT_EQ(lines[0], (std::vector<AnsiString>{"OK : RH____  C:\\lists\\a.txt", "OK : ______  C:\\lists\\b.txt",
                                                  "OK : __S___  C:\\lists\\c,1.txt", "NG :   C:\\lists\\gone",
                                                  "NG :   ", "OK : ___A__  C:\\lists\\a.txt"}));
    // Only the usual header's lines are compared with fixed text. The wide one is held against
    // them, and the attributes are compared between the two runs alone.
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(attributes[1], attributes[0]);
}

}  // namespace
