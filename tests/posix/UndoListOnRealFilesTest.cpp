// The undo list on real files of the local disk: made under a name nobody
// has, never replaced, one row per object by device and inode, every path
// full, and a list that changes under a run stops it. As root, a full and a
// read-only volume (small tmpfs mounts) say which file and why.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "PosixTestSupport.h"
#include "engine/RunEvents.h"
#include "platform/files/posix/PosixFileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"
#include "restore/RestoreRun.h"

namespace posixtest {
namespace {

constexpr const char* Dos = "user.DOSATTRIB";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class OnRow : public RunEvents {
public:
    OnRow(std::size_t row, std::function<void()> action) : row_(row), action_(std::move(action)) {}
    void RowLogged(const AnsiString&) override {
        if (++rows_ == row_) action_();
    }
    std::size_t Rows() const { return rows_; }

private:
    std::size_t row_, rows_ = 0;
    std::function<void()> action_;
};

// The current folder for the life of the guard.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : old_(get_current_dir_name()) { EXPECT_EQ(chdir(folder.c_str()), 0); }
    ~InFolder() {
        if (chdir(old_) != 0) ADD_FAILURE() << "cannot go back to " << old_;
        free(old_);
    }

private:
    char* old_;
};

class UndoOnRealFiles : public testing::Test {
protected:
    void SetUp() override {
        MakeFile(tmp / ".probe");
        const bool kept = lsetxattr((tmp / ".probe").c_str(), "user.kovira.probe", "1", 1, 0) == 0;
        unlink((tmp / ".probe").c_str());
        if (!kept) GTEST_SKIP() << tmp.Path() << " keeps no user extended attributes; set TMPDIR to a disk that does";
        MakeFolder(tmp / "t");
        for (const char* name : {"t/a.txt", "t/b.txt"}) {
            MakeFile(tmp / name);
            SetXattr(tmp / name, Dos, "0x20");
        }
        List("l.csv", {"t/a.txt", "H", "t/b.txt", "S"});
    }
    AnsiString L(const std::string& name) const { return ListPath(tmp / name); }
    // An absolute list of pairs: name, letters.
    void List(const std::string& file, std::initializer_list<const char*> rows) {
        AnsiString text = Cp932("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n";
        for (auto it = rows.begin(); it != rows.end(); it += 2) text += "\"\",\"" + L(it[0]) + "\",," + it[1] + "\r\n";
        MakeFile(tmp / file, text);
    }
    RestoreOutcome Restore(const AnsiString& undo, RunEvents& events, const std::string& list = "l.csv") {
        OptionSet options;
        options.UndoAsked = true;
        return RunRestore(fs, options, L(list), events, undo);
    }
    RestoreOutcome Undo(const std::string& undo) {
        OptionSet defaults;
        RunEvents events;
        return RunRestore(fs, defaults, L(undo), events);
    }
    std::string Value(const std::string& name) { return GetXattr(tmp / name, Dos).value_or("(none)"); }

    TempFolder tmp;
    PosixFileSystem fs;
};

TEST_F(UndoOnRealFiles, NamesThatCannotBeTheUndoListAreRefusedBeforeAnythingChanges) {
    MakeFile(tmp / "old.csv", "an earlier run's rows");
    ASSERT_EQ(symlink("l.csv", (tmp / "link.csv").c_str()), 0);
    MakeFolder(tmp / "dir");
    const struct {
        const char* name;
        AnsiString undo;
        const char* says;
    } cases[] = {
        {"an earlier undo list", L("old.csv"), "既に存在します"},
        {"the list itself", L("l.csv"), "リストそのもの"},
        {"the list through ..", L("t/../l.csv"), "リストそのもの"},
        {"a link to the list", L("link.csv"), "既に存在します"},
        {"an empty name", "", "名前が空"},
        {"a folder", L("dir"), "作成できません"},
        {"a missing folder", L("nowhere/u.csv"), "フォルダがありません"},
    };
    for (const auto& c : cases) {
        RunEvents events;
        try {
            Restore(c.undo, events);
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const EFCreateError& e) {
            EXPECT_NE(Show(e.Message).find(c.says), std::string::npos) << c.name << ": " << Show(e.Message);
        }
        EXPECT_EQ(Value("t/a.txt"), "0x20") << c.name;
        EXPECT_EQ(ReadFile(tmp / "old.csv"), "an earlier run's rows") << c.name;
    }
}

TEST_F(UndoOnRealFiles, TheSameNameTwiceOrTwoRunsAtOnceNeverReplaceTheList) {
    // A second run (its own file services, as another process has) starts
    // while the first writes the list.
    List("l2.csv", {"t/b.txt", "R"});
    bool refused = false;
    OnRow first(1, [&] {
        PosixFileSystem other;
        OptionSet options;
        RunEvents events;
        try {
            RunRestore(other, options, L("l2.csv"), events, L("u.csv"));
        } catch (const EFCreateError&) {
            refused = true;
        }
    });
    EXPECT_EQ(Restore(L("u.csv"), first).UndoRows, 2u);
    EXPECT_TRUE(refused);
    const std::string written = ReadFile(tmp / "u.csv");
    RunEvents events;
    EXPECT_THROW(Restore(L("u.csv"), events), EFCreateError);
    EXPECT_EQ(ReadFile(tmp / "u.csv"), written);
    EXPECT_EQ(Undo("u.csv").NgCount, 0);
    EXPECT_EQ(Value("t/a.txt"), "0x20");
    EXPECT_EQ(Value("t/b.txt"), "0x20");
}

// Made read-only (mode and R) during the run, the list still takes every
// row: it is written through the descriptor opened at the start.
TEST_F(UndoOnRealFiles, AListMadeReadOnlyDuringTheRunKeepsEveryRow) {
    OnRow turn(1, [&] {
        chmod((tmp / "u.csv").c_str(), 0444);
        SetXattr(tmp / "u.csv", Dos, "0x21");
    });
    EXPECT_EQ(Restore(L("u.csv"), turn).UndoRows, 2u);
    EXPECT_EQ(Undo("u.csv").NgCount, 0);
    EXPECT_EQ(Value("t/a.txt"), "0x20");
}

TEST_F(UndoOnRealFiles, AnObjectNamedTwiceHasOneRowWithItsStateBeforeTheRun) {
    ASSERT_EQ(symlink("t", (tmp / "via").c_str()), 0);
    MakeFolder(tmp / "t/sub");
    const char* seconds[] = {"t/a.txt", "t/sub/../a.txt", "via/a.txt"};
    for (const char* second : seconds) {
        SetXattr(tmp / "t/a.txt", Dos, "0x21");
        unlink((tmp / "u.csv").c_str());
        List("twice.csv", {"t/a.txt", "H", second, "S"});
        RunEvents events;
        const RestoreOutcome outcome = Restore(L("u.csv"), events, "twice.csv");
        EXPECT_EQ(outcome.OkCount, 2) << second;
        EXPECT_EQ(outcome.UndoRows, 1u) << second;
        EXPECT_EQ(Value("t/a.txt"), "0x4") << second;
        EXPECT_EQ(Undo("u.csv").NgCount, 0) << second;
        EXPECT_EQ(Value("t/a.txt"), "0x21") << second;
    }
}

// A relative base (/b:t) and a relative undo name are made full from the
// folder the run starts in.
TEST_F(UndoOnRealFiles, EveryPathIsFullWhateverTheBase) {
    MakeFile(tmp / "rel.csv", Cp932("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n\"\",\"a.txt\",,H\r\n");
    RestoreOutcome outcome;
    {
        InFolder in(tmp.Path());
        OptionSet options;
        options.BasePath = "t";
        RunEvents events;
        outcome = RunRestore(fs, options, "rel.csv", events, "u.csv");
    }
    EXPECT_EQ(outcome.UndoFile, L("u.csv"));
    EXPECT_EQ(ReadFile(tmp / "u.csv"),
              Cp932("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n\"a.txt\",\"" + L("t/a.txt") + "\",,A\r\n");
    EXPECT_EQ(Undo("u.csv").NgCount, 0);
    EXPECT_EQ(Value("t/a.txt"), "0x20");
}

// Linux lets a list be written while a run reads it: truncated or put in
// place by another between two pieces, the run stops with the list named,
// and the undo list takes back what was done.
TEST_F(UndoOnRealFiles, AListChangedBetweenPiecesStopsTheRun) {
    constexpr int files = 6000;  // more than one piece
    AnsiString text = Cp932("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n";
    for (int i = 0; i < files; ++i) {
        const std::string name = "t/file with a longer name " + std::to_string(i);
        MakeFile(tmp / name);
        text += "\"\",\"" + L(name) + "\",,H\r\n";
    }
    const std::function<void()> changes[] = {
        [&] { ASSERT_EQ(truncate((tmp / "big.csv").c_str(), 5000), 0); },
        [&] {
            MakeFile(tmp / "new.csv", text);
            ASSERT_EQ(rename((tmp / "new.csv").c_str(), (tmp / "big.csv").c_str()), 0);
        },
    };
    for (const auto& change : changes) {
        MakeFile(tmp / "big.csv", text);
        unlink((tmp / "u.csv").c_str());
        OnRow events(10, change);
        try {
            Restore(L("u.csv"), events, "big.csv");
            ADD_FAILURE() << "the run went through";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, FormatOne(Cp932("ファイル %s は読み込み中に変更されました"), L("big.csv")));
        }
        EXPECT_GT(events.Rows(), 10u);
        EXPECT_LT(events.Rows(), static_cast<std::size_t>(files));
        const RestoreOutcome undone = Undo("u.csv");
        EXPECT_EQ(undone.Rows, static_cast<int>(events.Rows()));
        EXPECT_EQ(undone.NgCount, 0);
    }
}

// A small volume of its own, as root: full, or read-only.
class SmallVolume {
public:
    SmallVolume(const std::string& at, const char* options) : at_(at) {
        MakeFolder(at);
        mounted_ = mount("tmpfs", at.c_str(), "tmpfs", 0, options) == 0;
    }
    ~SmallVolume() {
        if (mounted_) umount(at_.c_str());
    }
    bool Mounted() const { return mounted_; }
    bool ReadOnly() { return mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") == 0; }

private:
    std::string at_;
    bool mounted_ = false;
};

TEST_F(UndoOnRealFiles, AFullOrReadOnlyVolumeNamesTheFileAndTheReason) {
    SmallVolume volume(tmp / "vol", "size=64k");
    if (!volume.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    // Full after the header and a few rows.
    MakeFile(tmp / "vol/filler", std::string(60 * 1024, 'x'));
    AnsiString text = Cp932("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n";
    for (int i = 0; i < 400; ++i) {
        const std::string name = "t/many " + std::to_string(i);
        MakeFile(tmp / name);
        SetXattr(tmp / name, Dos, "0x20");
        text += "\"\",\"" + L(name) + "\",,H\r\n";
    }
    MakeFile(tmp / "many.csv", text);
    RunEvents events;
    try {
        Restore(L("vol/u.csv"), events, "many.csv");
        ADD_FAILURE() << "the disk did not fill";
    } catch (const EWriteError& e) {
        EXPECT_EQ(Show(e.Message), "ストリームへの書き込みエラー: " + Show(L("vol/u.csv")) + " (No space left on device)");
    }
    const RestoreOutcome undone = Undo("vol/u.csv");
    EXPECT_GT(undone.Rows, 0);
    EXPECT_EQ(undone.NgCount, 0);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(Value("t/many " + std::to_string(i)), "0x20") << i;

    ASSERT_TRUE(volume.ReadOnly());
    try {
        Restore(L("vol/v.csv"), events, "many.csv");
        ADD_FAILURE() << "made on a read-only volume";
    } catch (const EFCreateError& e) {
        EXPECT_NE(Show(e.Message).find("(Read-only file system)"), std::string::npos) << Show(e.Message);
    }
}

}  // namespace
}  // namespace posixtest
