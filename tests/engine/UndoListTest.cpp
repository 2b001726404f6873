// The undo list is the one way back of a restore: it is made before anything
// changes under a name nobody else has, holds one row per object with what
// the object had before the run, names every object by its full path, and is
// never replaced, whatever happens around it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "platform/text/Errors.h"
#include "restore/RestoreRun.h"

namespace {

using enginetest::RecordingEvents;
using enginetest::Show;

const AnsiString& AbsoluteHeader() {
    static const AnsiString header = Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n";
    return header;
}

AnsiString Row(const AnsiString& path, const char* letters) { return "\"\",\"" + path + "\",," + letters + "\r\n"; }

// An undo list with its rows sorted after the header: workers write them in
// the order their objects change.
AnsiString Sorted(const AnsiString& list) {
    std::vector<AnsiString> lines;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = std::min(list.find("\r\n", at), list.size());
        lines.push_back(list.substr(at, end - at + 2));
        at = end + 2;
    }
    if (!lines.empty()) std::sort(lines.begin() + 1, lines.end());
    AnsiString out;
    for (const AnsiString& line : lines) out += line;
    return out;
}

// Events that do something once the n-th row is logged.
class OnRow : public RecordingEvents {
public:
    OnRow(std::size_t row, std::function<void()> action) : row_(row), action_(std::move(action)) {}
    void RowLogged(const AnsiString& line) override {
        RecordingEvents::RowLogged(line);
        if (Lines.size() == row_) action_();
    }

private:
    std::size_t row_;
    std::function<void()> action_;
};

// The undo list restored with the default settings.
RestoreOutcome Undo(FakeFileSystem& fs, const AnsiString& undoFile) {
    OptionSet defaults;
    RecordingEvents events;
    return RunRestore(fs, defaults, undoFile, events);
}

class UndoListFixture : public testing::Test {
protected:
    UndoListFixture() {
        fs.AddFolder("C:\\t");
        fs.AddFolder("C:\\t\\sub");
        for (const char* name : {"C:\\t\\a.txt", "C:\\t\\b.txt", "C:\\t\\c.txt"}) fs.AddFile(name, 0x20);
        fs.AddFile("C:\\l.csv", 0x20, 0, AbsoluteHeader() + Row("C:\\t\\a.txt", "H") + Row("C:\\t\\b.txt", "S"));
    }
    void ExpectUntouched(const char* why) {
        for (const char* name : {"C:\\t\\a.txt", "C:\\t\\b.txt", "C:\\t\\c.txt"})
            EXPECT_EQ(fs.Attributes(name), 0x20u) << why << ": " << name;
    }

    FakeFileSystem fs;
    OptionSet options;
    RecordingEvents events;
};

// Every name that must not become the undo list is refused before the first
// row, with a message that says why, and whatever has that name stays.
TEST_F(UndoListFixture, ANameThatCannotBeTheUndoListIsRefusedBeforeAnythingChanges) {
    fs.AddFile("C:\\old-undo.csv", 0x20, 0, "the rows of an earlier run");
    const struct {
        const char* name;
        AnsiString undoFile;
        const char* says;  // UTF-8, part of the message
    } cases[] = {
        {"an earlier undo list", "C:\\old-undo.csv", "既に存在します"},
        {"the earlier one in other letters", "c:\\OLD-UNDO.CSV", "既に存在します"},
        {"the list itself", "C:\\l.csv", "リストそのもの"},
        {"the list by another path", "C:\\t\\..\\L.CSV", "リストそのもの"},
        {"an empty name", "", "名前が空"},
        {"a folder", "C:\\t", "作成できません"},
        {"a missing folder", "C:\\nowhere\\u.csv", "フォルダがありません"},
    };
    for (const auto& c : cases) {
        OptionSet options;
        options.UndoAsked = true;  // as /u: and --undo= set it, even with an empty name
        RecordingEvents events;
        try {
            RunRestore(fs, options, "C:\\l.csv", events, c.undoFile);
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const EFCreateError& e) {
            EXPECT_NE(Show(e.Message).find(c.says), std::string::npos) << c.name << ": " << Show(e.Message);
        }
        EXPECT_TRUE(events.Lines.empty()) << c.name;
        ExpectUntouched(c.name);
        EXPECT_EQ(fs.Content("C:\\old-undo.csv"), "the rows of an earlier run") << c.name;
        EXPECT_EQ(fs.Content("C:\\l.csv"), AbsoluteHeader() + Row("C:\\t\\a.txt", "H") + Row("C:\\t\\b.txt", "S"))
            << c.name;
    }
}

TEST_F(UndoListFixture, TheSameCommandTwiceKeepsTheFirstUndoList) {
    const RestoreOutcome first = RunRestore(fs, options, "C:\\l.csv", events, "C:\\u.csv");
    EXPECT_EQ(first.UndoRows, 2u);
    EXPECT_EQ(first.UndoFile, "C:\\u.csv");
    const AnsiString written = fs.Content("C:\\u.csv");
    OptionSet again;
    RecordingEvents events2;
    EXPECT_THROW(RunRestore(fs, again, "C:\\l.csv", events2, "C:\\u.csv"), EFCreateError);
    EXPECT_EQ(fs.Content("C:\\u.csv"), written);
    EXPECT_EQ(Undo(fs, "C:\\u.csv").NgCount, 0);
    ExpectUntouched("after the undo");
}

// A second run that starts while the first writes the list finds the name
// taken; the first goes on and its list names everything it changed.
TEST_F(UndoListFixture, TwoRunsAtOnceOnOneNameTheSecondIsRefused) {
    fs.AddFile("C:\\l2.csv", 0x20, 0, AbsoluteHeader() + Row("C:\\t\\c.txt", "R") + Row("C:\\t\\a.txt", "R"));
    bool refused = false;
    OnRow first(1, [&] {
        OptionSet other;
        RecordingEvents events2;
        try {
            RunRestore(fs, other, "C:\\l2.csv", events2, "C:\\u.csv");
        } catch (const EFCreateError&) {
            refused = true;
        }
    });
    const RestoreOutcome outcome = RunRestore(fs, options, "C:\\l.csv", first, "C:\\u.csv");
    EXPECT_TRUE(refused);
    EXPECT_EQ(fs.Attributes("C:\\t\\c.txt"), 0x20u);
    EXPECT_EQ(outcome.UndoRows, 2u);
    EXPECT_EQ(Sorted(fs.Content("C:\\u.csv")),
              AbsoluteHeader() + "\"a.txt\",\"C:\\t\\a.txt\",,A\r\n\"b.txt\",\"C:\\t\\b.txt\",,A\r\n");
}

// Once made, the list is written through its own handle: turning it
// read-only or holding it open elsewhere during the run loses no row, and
// nothing is left to replace at the end.
TEST_F(UndoListFixture, AnUndoListMadeReadOnlyOrHeldDuringTheRunKeepsEveryRow) {
    for (const bool hold : {false, true}) {
        FakeFileSystem fresh;
        fresh.AddFolder("C:\\t");
        for (const char* name : {"C:\\t\\a.txt", "C:\\t\\b.txt"}) fresh.AddFile(name, 0x20);
        fresh.AddFile("C:\\l.csv", 0x20, 0, AbsoluteHeader() + Row("C:\\t\\a.txt", "H") + Row("C:\\t\\b.txt", "S"));
        OnRow turn(1, [&] {
            if (hold) fresh.Lock("C:\\u.csv");
            else fresh.SetAttributes("C:\\u.csv", fileattr::ReadOnly);
        });
        OptionSet options;
        const RestoreOutcome outcome = RunRestore(fresh, options, "C:\\l.csv", turn, "C:\\u.csv");
        EXPECT_EQ(outcome.UndoRows, 2u) << hold;
        fresh.Lock("C:\\u.csv", false);
        EXPECT_EQ(Undo(fresh, "C:\\u.csv").NgCount, 0) << hold;
        for (const char* name : {"C:\\t\\a.txt", "C:\\t\\b.txt"}) EXPECT_EQ(fresh.Attributes(name), 0x20u) << name;
    }
}

// One object named twice, in every way a list can: one row, with what the
// object had before the run, and the undo gives that back.
TEST_F(UndoListFixture, AnObjectNamedTwiceHasOneRowWithItsStateBeforeTheRun) {
    const struct {
        const char* name;
        AnsiString second;  // another path of C:\t\a.txt
    } cases[] = {
        {"the same row twice", "C:\\t\\a.txt"},
        {"through ..", "C:\\t\\sub\\..\\a.txt"},
        {"through .", "C:\\t\\.\\a.txt"},
        {"in other letters", "C:\\T\\A.TXT"},
    };
    for (const auto& c : cases) {
        FakeFileSystem fs;
        fs.AddFolder("C:\\t\\sub");
        fs.AddFile("C:\\t\\a.txt", 0x21);
        fs.AddFile("C:\\l.csv", 0x20, 0, AbsoluteHeader() + Row("C:\\t\\a.txt", "H") + Row(c.second, "S"));
        OptionSet options;
        RecordingEvents events;
        const RestoreOutcome outcome = RunRestore(fs, options, "C:\\l.csv", events, "C:\\u.csv");
        EXPECT_EQ(outcome.OkCount, 2) << c.name;
        EXPECT_EQ(fs.Attributes("C:\\t\\a.txt"), 0x04u) << c.name;
        EXPECT_EQ(outcome.UndoRows, 1u) << c.name;
        EXPECT_EQ(fs.Content("C:\\u.csv"), AbsoluteHeader() + "\"a.txt\",\"C:\\t\\a.txt\",,RA\r\n") << c.name;
        EXPECT_EQ(Undo(fs, "C:\\u.csv").NgCount, 0) << c.name;
        EXPECT_EQ(fs.Attributes("C:\\t\\a.txt"), 0x21u) << c.name;
    }
}

TEST(UndoListTest, AMillionRowsOfOneFileGiveOneUndoRow) {
    FakeFileSystem fs;
    fs.AddFile("C:\\t\\a.txt", 0x20);
    AnsiString list = AbsoluteHeader();
    const AnsiString h = Row("C:\\t\\a.txt", "H"), s = Row("C:\\t\\a.txt", "S");
    for (int i = 0; i < 100000; ++i) list += (i % 2 ? s : h);
    fs.AddFile("C:\\l.csv", 0x20, 0, list);
    OptionSet options;
    RecordingEvents events;
    const RestoreOutcome outcome = RunRestore(fs, options, "C:\\l.csv", events, "C:\\u.csv");
    EXPECT_EQ(outcome.Rows, 100000);
    EXPECT_EQ(outcome.UndoRows, 1u);
    EXPECT_EQ(fs.Content("C:\\u.csv"), AbsoluteHeader() + "\"a.txt\",\"C:\\t\\a.txt\",,A\r\n");
}

// Relative names (a relative base, a relative list, a relative undo name)
// are made full from the folder the run starts in, so the undo list leads
// back from anywhere.
TEST(UndoListTest, EveryPathOfTheUndoListIsFull) {
    FakeFileSystem fs;
    fs.AddFile("C:\\w\\t\\a.txt", 0x20);
    fs.AddFile("C:\\w\\t\\b.txt", 0x20);
    fs.AddFile("D:\\lists\\l.csv", 0x20, 0,
               Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n\"\",\"a.txt\",,H\r\n\"\",\"b.txt\",,R\r\n");
    fs.SetCurrentFolder("C:\\w");
    OptionSet options;
    options.BasePath = "t";  // /b:t
    RecordingEvents events;
    const RestoreOutcome outcome = RunRestore(fs, options, "D:\\lists\\l.csv", events, "u.csv");
    EXPECT_EQ(outcome.UndoFile, "C:\\w\\u.csv");
    EXPECT_EQ(Sorted(fs.Content("C:\\w\\u.csv")),
              AbsoluteHeader() + "\"a.txt\",\"C:\\w\\t\\a.txt\",,A\r\n\"b.txt\",\"C:\\w\\t\\b.txt\",,A\r\n");
    fs.SetCurrentFolder("D:\\lists");
    fs.AddFile("D:\\lists\\t\\a.txt", 0x22);  // what a relative row would reach from here
    EXPECT_EQ(Undo(fs, "C:\\w\\u.csv").NgCount, 0);
    EXPECT_EQ(fs.Attributes("C:\\w\\t\\a.txt"), 0x20u);
    EXPECT_EQ(fs.Attributes("C:\\w\\t\\b.txt"), 0x20u);
    EXPECT_EQ(fs.Attributes("D:\\lists\\t\\a.txt"), 0x22u);
}

// A full disk names the file and the reason; the rows written stay.
TEST_F(UndoListFixture, AWriteErrorNamesTheUndoListAndTheReason) {
    // The disk fills between the rows of one thread; a worker may have done
    // the second row already (RestoreWorkersTest).
    options.Jobs = 1;
    OnRow full(1, [&] { fs.FailWrites(); });
    try {
        RunRestore(fs, options, "C:\\l.csv", full, "C:\\u.csv");
        ADD_FAILURE() << "no write error";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message, Sjis("ストリームへの書き込みエラー") + ": C:\\u.csv (there is not enough space on the disk)");
    }
    fs.FailWrites(false);
    EXPECT_EQ(fs.Attributes("C:\\t\\b.txt"), 0x20u) << "changed without its undo row";
    EXPECT_EQ(Undo(fs, "C:\\u.csv").NgCount, 0);
    ExpectUntouched("after the undo");
}

// A list that changes while the run reads it stops the run at the next
// piece: what is read would be no state of the list at all. The rows done
// stay done, and their undo rows lead back.
TEST(UndoListTest, AListChangedBetweenPiecesStopsTheRun) {
    const auto Name = [](int i) { return "C:\\t\\a file with a name of some length " + IntToStr(i) + ".txt"; };
    constexpr int files = 8000;  // more than one piece of the list
    const struct {
        const char* name;
        std::function<void(FakeFileSystem&, const AnsiString&)> change;
    } cases[] = {
        {"truncated", [](FakeFileSystem& fs, const AnsiString& list) { fs.SetFileContent("C:\\l.csv", list.substr(0, 5000)); }},
        {"replaced",
         [](FakeFileSystem& fs, const AnsiString& list) {
             fs.Remove("C:\\l.csv");
             fs.AddFile("C:\\l.csv", 0x20, 0, list);
         }},
    };
    for (const auto& c : cases) {
        FakeFileSystem fs;
        AnsiString list = AbsoluteHeader();
        for (int i = 0; i < files; ++i) {
            const AnsiString name = Name(i);
            fs.AddFile(name, 0x20);
            list += Row(name, "H");
        }
        fs.AddFile("C:\\l.csv", 0x20, 0, list);
        OnRow change(10, [&] { c.change(fs, list); });
        OptionSet options;
        try {
            RunRestore(fs, options, "C:\\l.csv", change, "C:\\u.csv");
            ADD_FAILURE() << c.name << ": the run went through";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, Sjis("ファイル C:\\l.csv は読み込み中に変更されました")) << c.name;
        }
        const std::size_t done = change.Lines.size();
        EXPECT_GT(done, 10u) << c.name;
        EXPECT_LT(done, static_cast<std::size_t>(files)) << c.name;
        EXPECT_EQ(fs.Attributes(Name(static_cast<int>(done) - 1)), 0x02u) << c.name;
        EXPECT_EQ(fs.Attributes(Name(static_cast<int>(done))), 0x20u) << c.name;
        const RestoreOutcome undone = Undo(fs, "C:\\u.csv");
        EXPECT_EQ(undone.Rows, static_cast<int>(done)) << c.name;
        EXPECT_EQ(undone.NgCount, 0) << c.name;
    }
}

}  // namespace
