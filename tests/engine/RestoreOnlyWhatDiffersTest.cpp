// A restore writes only objects that differ from what the row wants; verify
// works the wanted word out the same way and never writes; the undo list
// names every object a restore changed, with what it had before.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "platform/text/Errors.h"
#include "restore/RestoreRun.h"
#include "restore/RowPaths.h"

namespace {

using enginetest::RecordingEvents;
using enginetest::Show;
using Calls = std::vector<std::string>;

constexpr std::uint32_t C = fileattr::Compressed, E = fileattr::Encrypted;

// One object and one row for it. The same case is run through Restore and then, with the object
// set back, through Verify, so alreadyRight decides both the calls expected of the first and the
// verdict expected of the second.
struct DiffCase {
    const char* name;
    std::uint32_t first;     // the object as it stands
    const char* letters;     // what the row asks for
    bool alreadyRight;
    std::uint32_t after;     // the object afterwards
};

// Letters stand for bits: R 0x01, H 0x02, S 0x04, A 0x20. A letter left out means the bit must go,
// so 0x22 with "A" becomes 0x20. Bits without a letter make no difference: 0x80 and 0x10 both
// agree with an empty cell, and 0x2020 agrees with "A" and keeps its 0x2000.
const DiffCase diffCases[] = {
    {"right: R A", 0x21, "RA", true, 0x21},
    {"right: nothing on a normal file", 0x80, "", true, 0x80},
    {"right: folder without attributes", 0x10, "", true, 0x10},
    {"right: hidden folder", 0x12, "H", true, 0x12},
    {"right: compressed", 0x20 | C, "AC", true, 0x20 | C},
    {"right: encrypted", 0x20 | E, "AE", true, 0x20 | E},
    {"right: other bits kept as they are", 0x2020, "A", true, 0x2020},
    {"differs: R missing", 0x20, "RA", false, 0x21},
    {"differs: H to take off", 0x22, "A", false, 0x20},
    {"differs: compression to take off", 0x20 | C, "A", false, 0x20},
    {"differs: to compress", 0x20, "AC", false, 0x20 | C},
    {"differs: to encrypt", 0x20, "AE", false, 0x20 | E},
    {"differs: encrypted, wants compressed", 0x20 | E, "AC", false, 0x20 | C},
};

TEST(RestoreOnlyWhatDiffers, AlreadyRightObjectsAreReadOnceAndNeverWritten) {
    for (const DiffCase& c : diffCases) {
        FakeFileSystem fs;
        RecordingEvents events;
        OptionSet options;
        options.ListType = ListKind::Absolute;
        // The rows handed over below have just two cells, path and letters, so the columns are set
        // by hand instead of being taken from a list's header.
        options.FileColumn = 0;
        options.AtbColumn = 1;
        const bool folder = (c.first & fileattr::Directory) != 0;
        if (folder) fs.AddFolder("C:\\o", c.first);
        else fs.AddFile("C:\\o", c.first);
        // Leaves only the calls of Restore in the record, which is compared as a whole below.
        fs.ClearCalls();

        RowRestorer restorer(fs, events, options);
        AnsiString text;
        EXPECT_EQ(restorer.Restore({"C:\\o", c.letters}, text), Restored) << c.name;
        EXPECT_EQ(fs.Attributes("C:\\o"), c.after) << c.name;
        const Calls calls = fs.Calls();
        if (c.alreadyRight) {
            EXPECT_EQ(calls, Calls{"GetAttributes(C:\\o)"}) << c.name;
        } else {
            // ASSERT and not EXPECT, because calls[1] below needs the entries to be there. A
            // differing object is first set to 0x80, which clears its old attributes, and is read
            // once more at the end to confirm the result.
            ASSERT_GE(calls.size(), 4u) << c.name;
            EXPECT_EQ(calls[1], "SetAttributes(C:\\o,0x80)") << c.name;
            EXPECT_EQ(calls.back(), "GetAttributes(C:\\o)") << c.name;
        }

        // Verify: the same decision, one reading, nothing written.
        if (folder) fs.AddFolder("C:\\o", c.first);
        else fs.AddFile("C:\\o", c.first);
        // The object is back at its first word, since Restore may have changed it, and the record
        // is emptied so that the calls of Verify stand alone.
        fs.ClearCalls();
        AnsiString verifyText;
        const VerifyResult verdict = restorer.Verify({"C:\\o", c.letters}, verifyText);
        EXPECT_EQ(verdict, c.alreadyRight ? VerifyResult::Matches : VerifyResult::Differs) << c.name;
        EXPECT_EQ(fs.Calls(), Calls{"GetAttributes(C:\\o)"}) << c.name;
        // Compared with first and not with after: even where the verdict is Differs, the object
        // stays as it was.
        EXPECT_EQ(fs.Attributes("C:\\o"), c.first) << c.name;
    }
}

// One list with a row for each verdict: same.txt has 0x21 and its row asks for RA, other.txt has
// 0x20 and its row asks for HAC, and gone.txt is listed but was not added to the disk.
class VerifyRunTest : public testing::Test {
protected:
    VerifyRunTest() {
        options.ListFile = "C:\\l.csv";
        fs.AddFolder("C:\\d");
        fs.AddFile("C:\\d\\same.txt", 0x21);
        fs.AddFile("C:\\d\\other.txt", 0x20);
        fs.AddFile(options.ListFile, 0x20, 0,
                   Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n" +
                       "\"same.txt\",\"C:\\d\\same.txt\",,RA\r\n"
                       "\"other.txt\",\"C:\\d\\other.txt\",,HAC\r\n"
                       "\"gone.txt\",\"C:\\d\\gone.txt\",,A\r\n");
    }
    FakeFileSystem fs;
    RecordingEvents events;
    OptionSet options;
};

TEST_F(VerifyRunTest, ThreeResultsAndNothingWritten) {
    fs.ClearCalls();
    const RestoreOutcome outcome = RunVerify(fs, options, options.ListFile, events);

    // A differing row shows the wanted letters before the arrow and those found after it. A
    // missing object has no letters to show, so its line holds the path alone.
    EXPECT_EQ(events.Lines, (std::vector<AnsiString>{"OK : R__A__  C:\\d\\same.txt",
                                                      "NG : _H_AC_ -> ___A__  C:\\d\\other.txt",
                                                      "NG :   C:\\d\\gone.txt"}));
    EXPECT_EQ(outcome.OkCount, 1);
    // A missing object counts as NG as well: the 2 here are other.txt and gone.txt, and gone.txt
    // is also the 1 in NotFoundCount.
    EXPECT_EQ(outcome.NgCount, 2);
    EXPECT_EQ(outcome.NotFoundCount, 1);
    for (const std::string& call : fs.Calls()) {
        EXPECT_EQ(call.find("Set"), std::string::npos) << call;
        // The shortened word matches both encrypting and decrypting calls.
        EXPECT_EQ(call.find("crypt"), std::string::npos) << call;
        EXPECT_EQ(call.find("Write"), std::string::npos) << call;
    }
}

TEST_F(VerifyRunTest, VerifyGivesTheVerdictsTheRestoreThenConfirms) {
    // Policies and a prefix conversion, as a restore would use them.
    options.SrcPath = "C:\\D";
    options.ConvPath = "C:\\d";
    // Takes H out of the comparison: the row still asks for HAC, but the wanted word becomes AC,
    // as the line checked below shows without its H.
    options.Attributes->Hidden = AttributePolicy::Unchanged;
    RecordingEvents before;
    RunVerify(fs, options, options.ListFile, before);
    EXPECT_EQ(before.Lines[1], "NG : ___AC_ -> ___A__  C:\\d\\other.txt");

    RecordingEvents restore, after;
    // These settings must stay in step with those given to the first verify, or the verdicts
    // before and after the restore would not answer the same question.
    OptionSet again;
    again.ListFile = options.ListFile;
    again.SrcPath = options.SrcPath;
    again.ConvPath = options.ConvPath;
    again.Attributes->Hidden = AttributePolicy::Unchanged;
    RunRestore(fs, again, again.ListFile, restore);
    const RestoreOutcome outcome = RunVerify(fs, again, again.ListFile, after);
    // same.txt and now other.txt; gone.txt is still missing after the restore.
    EXPECT_EQ(outcome.OkCount, 2);
    EXPECT_EQ(after.Lines[1], "OK : ___AC_  C:\\d\\other.txt");
}

TEST(UndoListTest, ScrambleRestoreUndoGivesBackTheStartingState) {
    FakeFileSystem fs;
    fs.AddFolder("C:\\t", 0x10);
    // The start words are both the setup and the state expected after the undo. They cover
    // compressed and encrypted files and a hidden system folder (0x16).
    const struct {
        const char* path;
        std::uint32_t start;
    } objects[] = {
        {"C:\\t\\plain.txt", 0x20}, {"C:\\t\\hidden.txt", 0x23}, {"C:\\t\\packed.txt", 0x20 | C},
        {"C:\\t\\secret.txt", 0x20 | E}, {"C:\\t\\sub", 0x16}, {"C:\\t\\same.txt", 0x21},
        {"C:\\t\\denied.txt", 0x20},
    };
    for (const auto& o : objects) {
        if (o.start & fileattr::Directory) fs.AddFolder(o.path, o.start);
        else fs.AddFile(o.path, o.start);
    }
    fs.DenySetAttributes("C:\\t\\denied.txt");
    // A list that scrambles all but same.txt; denied.txt refuses the change.
    fs.AddFile("C:\\l.csv", 0x20, 0,
               Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n" +
                   "\"\",\"C:\\t\\plain.txt\",,RHSE\r\n\"\",\"C:\\t\\hidden.txt\",,C\r\n"
                   "\"\",\"C:\\t\\denied.txt\",,H\r\n"
                   "\"\",\"C:\\t\\packed.txt\",,E\r\n\"\",\"C:\\t\\secret.txt\",,AC\r\n"
                   "\"\",\"C:\\t\\sub\",,\r\n\"\",\"C:\\t\\same.txt\",,RA\r\n");
    OptionSet options;
    RecordingEvents events;
    const RestoreOutcome outcome = RunRestore(fs, options, "C:\\l.csv", events, "C:\\undo.csv");
    // Seven objects less same.txt, which already has what its row asks for, and denied.txt, which
    // refuses the change.
    EXPECT_EQ(outcome.UndoRows, 5u);
    const AnsiString undo = fs.Content("C:\\undo.csv");
    EXPECT_EQ(undo.find("same.txt"), AnsiString::npos) << Show(undo);  // not changed, not listed
    EXPECT_EQ(undo.find("denied.txt"), AnsiString::npos) << Show(undo);  // refused: not changed either
    // Workers write the rows in the order their objects change.
    EXPECT_NE(undo.find("\r\n\"hidden.txt\",\"C:\\t\\hidden.txt\",,RHA\r\n"), AnsiString::npos) << Show(undo);
    // With the usual full path header the undo list is an ordinary list, which is why RunRestore
    // can take it below with default options.
    EXPECT_EQ(undo.substr(0, undo.find("\r\n")), Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性"));

    OptionSet defaults;
    RecordingEvents back;
    const RestoreOutcome undone = RunRestore(fs, defaults, "C:\\undo.csv", back);
    EXPECT_EQ(undone.NgCount, 0);
    // Goes over all seven objects, including the two the undo list leaves out.
    for (const auto& o : objects) EXPECT_EQ(fs.Attributes(o.path), o.start) << o.path;
}

// Events that stop the run on its second row, as anything unforeseen might.
class StopOnSecondRow : public RecordingEvents {
public:
    void RowLogged(const AnsiString& line) override {
        RecordingEvents::RowLogged(line);
        // The base class has added the line by now, so a size of 2 means the second row is the
        // current one, and its object has already been changed.
        if (Lines.size() == 2) throw Exception("stopped");
    }
};

// A disk that fills up once the first row is logged.
class FillDiskAfterFirstRow : public RecordingEvents {
public:
    explicit FillDiskAfterFirstRow(FakeFileSystem& fs) : fs_(fs) {}
    void RowLogged(const AnsiString& line) override {
        RecordingEvents::RowLogged(line);
        // The first undo row is on the disk by now; the next write, the undo row of the second
        // object, is the one that fails.
        fs_.FailWrites();
    }

private:
    FakeFileSystem& fs_;
};

// A run that stops midway still leaves the undo list of what it changed, and
// an object whose undo row cannot be written is not changed.
TEST(UndoListTest, RunThatStopsMidwayLeavesTheUndoListOfWhatItChanged) {
    const AnsiString list = Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") +
                            "\r\n\"\",\"C:\\t\\a.txt\",,H\r\n\"\",\"C:\\t\\b.txt\",,S\r\n"
                            "\"\",\"C:\\t\\c.txt\",,R\r\n";
    // Both halves below start from the same state: three files at 0x20 and a list that changes
    // each of them.
    const auto fixture = [&](FakeFileSystem& fs) {
        fs.AddFolder("C:\\t", 0x10);
        for (const char* name : {"C:\\t\\a.txt", "C:\\t\\b.txt", "C:\\t\\c.txt"}) fs.AddFile(name, 0x20);
        fs.AddFile("C:\\l.csv", 0x20, 0, list);
    };
    {
        FakeFileSystem fs;
        fixture(fs);
        OptionSet options;
        options.Jobs = 1;  // with workers, the rows in flight finish too (RestoreWorkersTest)
        StopOnSecondRow events;
        // The exception must come through to the caller, and the undo list must still be complete
        // enough to be restored from.
        EXPECT_THROW(RunRestore(fs, options, "C:\\l.csv", events, "C:\\undo.csv"), Exception);
        EXPECT_EQ(fs.Attributes("C:\\t\\b.txt"), 0x04u);  // changed before the run stopped
        EXPECT_EQ(fs.Attributes("C:\\t\\c.txt"), 0x20u);
        OptionSet defaults;
        RecordingEvents back;
        const RestoreOutcome undone = RunRestore(fs, defaults, "C:\\undo.csv", back);
        // Rows for a.txt and b.txt only; c.txt was not reached and so has nothing to undo.
        EXPECT_EQ(undone.Rows, 2);
        EXPECT_EQ(undone.NgCount, 0);
        for (const char* name : {"C:\\t\\a.txt", "C:\\t\\b.txt", "C:\\t\\c.txt"})
            EXPECT_EQ(fs.Attributes(name), 0x20u) << name;
    }
    {
        FakeFileSystem fs;
        fixture(fs);
        OptionSet options;
        options.Jobs = 1;
        FillDiskAfterFirstRow events(fs);
        EXPECT_THROW(RunRestore(fs, options, "C:\\l.csv", events, "C:\\undo.csv"), EWriteError);
        EXPECT_EQ(fs.Attributes("C:\\t\\a.txt"), 0x02u);
        // This fixes the order of the steps: the undo row is written first and the object changed
        // after it. The other way round, b.txt would be at 0x04 here with nothing to bring it
        // back.
        EXPECT_EQ(fs.Attributes("C:\\t\\b.txt"), 0x20u) << "changed without its undo row";
        // Compared whole, so that a piece of the failed second row would show as well.
        EXPECT_EQ(fs.Content("C:\\undo.csv"), Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") +
                                                   "\r\n\"a.txt\",\"C:\\t\\a.txt\",,A\r\n");
    }
}

// The undo file is opened before the first row is handled, so a bad path ends the run with no row
// logged and no object changed.
TEST(UndoListTest, AnUndoListThatCannotBeSavedChangesNothing) {
    const struct {
        const char* name;
        AnsiString undoFile;
    } cases[] = {
        {"a folder", "C:\\t"},
        {"read-only", "C:\\ro.csv"},
        {"missing folder", "C:\\nowhere\\undo.csv"},
        {"ends with a backslash", "C:\\t\\"},
    };
    for (const auto& c : cases) {
        FakeFileSystem fs;
        fs.AddFolder("C:\\t", 0x10);
        fs.AddFile("C:\\t\\a.txt", 0x20);
        // Read-only by 0x21. Its content is checked at the end because a failed attempt to create
        // the undo list must not empty a file that is already there.
        fs.AddFile("C:\\ro.csv", 0x21, 0, "kept");
        fs.AddFile("C:\\l.csv", 0x20, 0,
                   Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n\"\",\"C:\\t\\a.txt\",,RHS\r\n");
        OptionSet options;
        RecordingEvents events;
        fs.ClearCalls();
        EXPECT_THROW(RunRestore(fs, options, "C:\\l.csv", events, c.undoFile), EFCreateError) << c.name;
        EXPECT_EQ(fs.Attributes("C:\\t\\a.txt"), 0x20u) << c.name;
        EXPECT_TRUE(events.Lines.empty()) << c.name;
        EXPECT_EQ(fs.Content("C:\\ro.csv"), "kept") << c.name;
    }
}

}  // namespace

// Events whose front end asks to stop once `after` rows are logged.
class StopAfterRows : public RecordingEvents {
public:
    explicit StopAfterRows(std::size_t after) : after_(after) {}
    // With >= the answer stays yes once the number is reached, however often it is asked.
    bool StopRequested() override { return Lines.size() >= after_; }

private:
    std::size_t after_;
};

// A stop asked for ends the run after the current row, keeps the undo rows of
// what changed, and leaves the rows after it untouched, on any row.
TEST(UndoListTest, StopAskedForEndsTheRunAfterTheCurrentRow) {
    const AnsiString list = Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") +
                            "\r\n\"\",\"C:\\t\\a.txt\",,H\r\n\"\",\"C:\\t\\b.txt\",,S\r\n"
                            "\"\",\"C:\\t\\c.txt\",,R\r\n";
    const char* names[] = {"C:\\t\\a.txt", "C:\\t\\b.txt", "C:\\t\\c.txt"};
    // The words the rows give, in the order of names. No row lists A, so the 0x20 of each file
    // goes too.
    const std::uint32_t wanted[] = {0x02, 0x04, 0x01};
    for (std::size_t stopAfter : {1u, 2u, 3u}) {
        SCOPED_TRACE(stopAfter);
        FakeFileSystem fs;
        fs.AddFolder("C:\\t", 0x10);
        for (const char* name : names) fs.AddFile(name, 0x20);
        fs.AddFile("C:\\l.csv", 0x20, 0, list);
        OptionSet options;
        options.Jobs = 1;  // with workers, the rows in flight finish too (RestoreWorkersTest)
        StopAfterRows events(stopAfter);
        const RestoreOutcome outcome = RunRestore(fs, options, "C:\\l.csv", events, "C:\\undo.csv");
        // Holds for 3 as well: a stop asked for after the last row is still reported, although no
        // row was left out.
        EXPECT_TRUE(outcome.Stopped);
        EXPECT_EQ(outcome.Rows, static_cast<int>(stopAfter));
        // Equal to the number of rows handled, because each row changes its file and so needs an
        // undo row.
        EXPECT_EQ(outcome.UndoRows, stopAfter);
        // With stopAfter 2, a.txt is at 0x02 and b.txt at 0x04, while c.txt keeps its 0x20.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(fs.Attributes(names[i]), i < stopAfter ? wanted[i] : 0x20u) << names[i];

        OptionSet defaults;
        RecordingEvents back;
        const RestoreOutcome undone = RunRestore(fs, defaults, "C:\\undo.csv", back);
        EXPECT_FALSE(undone.Stopped);
        EXPECT_EQ(undone.NgCount, 0);
        // Files changed and files not reached must both end at 0x20, so a stopped run can be
        // undone from any row.
        for (const char* name : names) EXPECT_EQ(fs.Attributes(name), 0x20u) << name;
    }
}
