// The undo list on real folders through the win32 file services: an earlier
// list, read-only or held open by another program, is refused before
// anything changes; a list held or made read-only while the run writes it
// keeps every row; names that differ only in case are one object by its
// file ID.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "RestoreOnRealFilesFixture.h"
#include "engine/RunEvents.h"
#include "platform/text/Errors.h"
#include "restore/RestoreRun.h"

namespace realfiles {
namespace {

class OnRow : public RunEvents {
public:
    OnRow(std::size_t row, std::function<void()> action) : row_(row), action_(std::move(action)) {}
    void RowLogged(const AnsiString&) override {
        if (++rows_ == row_) action_();
    }

private:
    std::size_t row_, rows_ = 0;
    std::function<void()> action_;
};

class UndoListOnRealFiles : public RealFolderTest {
protected:
    void SetUp() override {
        RealFolderTest::SetUp();
        MakeFile("a.txt", FILE_ATTRIBUTE_ARCHIVE);
        MakeFile("b.txt", FILE_ATTRIBUTE_ARCHIVE);
        List("l.csv", {"a.txt", "H", "b.txt", "S"});
    }
    void List(const AnsiString& name, std::initializer_list<const char*> rows) {
        AnsiString text = Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n";
        for (auto it = rows.begin(); it != rows.end(); it += 2)
            text += "\"\",\"" + Path(it[0]) + "\",," + it[1] + "\r\n";
        MakeFile(name, 0, text);
    }
    RestoreOutcome Restore(const AnsiString& list, const AnsiString& undo, RunEvents& events) {
        OptionSet options;
        return RunRestore(Win32Files(), options, Path(list), events, undo);
    }
    int UndoNg(const AnsiString& undo) {
        OptionSet defaults;
        RunEvents events;
        return RunRestore(Win32Files(), defaults, undo, events).NgCount;
    }
    AnsiString Bytes(const AnsiString& name) { return Win32Files().ReadWholeFile(Path(name)); }
};

TEST_F(UndoListOnRealFiles, AnEarlierListReadOnlyOrHeldIsRefusedBeforeAnythingChanges) {
    MakeFile("old.csv", 0, "an earlier run's rows");
    for (const char* how : {"read-only", "held", "plain"}) {
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (std::string(how) == "read-only") SetAttrs("old.csv", FILE_ATTRIBUTE_READONLY);
        if (std::string(how) == "held")
            holder = CreateFileW(W(Path("old.csv")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        RunEvents events;
        try {
            Restore("l.csv", Path("old.csv"), events);
            ADD_FAILURE() << how << ": not refused";
        } catch (const EFCreateError& e) {
            EXPECT_NE(Show(e.Message).find("既に存在します"), std::string::npos) << how << ": " << Show(e.Message);
        }
        if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
        SetAttrs("old.csv", 0);
        EXPECT_EQ(Attrs("a.txt"), FILE_ATTRIBUTE_ARCHIVE) << how;
        EXPECT_EQ(Bytes("old.csv"), "an earlier run's rows") << how;
    }
    RunEvents events;
    EXPECT_THROW(Restore("l.csv", Path("L.CSV"), events), EFCreateError);
    EXPECT_EQ(Attrs("a.txt"), FILE_ATTRIBUTE_ARCHIVE);
}

// Another program opens the list for reading while it grows, and it turns
// read-only: the run writes on through its own handle, loses no row, and
// nothing is left to replace or delete at the end.
TEST_F(UndoListOnRealFiles, AListHeldOrMadeReadOnlyDuringTheRunKeepsEveryRow) {
    HANDLE reader = INVALID_HANDLE_VALUE;
    bool refusedAnotherWriter = false;
    OnRow during(1, [&] {
        reader = CreateFileW(W(Path("u.csv")).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
        HANDLE writer = CreateFileW(W(Path("u.csv")).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        refusedAnotherWriter = writer == INVALID_HANDLE_VALUE;
        if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
        SetAttrs("u.csv", FILE_ATTRIBUTE_READONLY);
    });
    const RestoreOutcome outcome = Restore("l.csv", Path("u.csv"), during);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(refusedAnotherWriter);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    EXPECT_EQ(outcome.UndoRows, 2u);
    EXPECT_EQ(Bytes("u.csv"), Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n\"a.txt\",\"" + Path("a.txt") +
                                  "\",,A\r\n\"b.txt\",\"" + Path("b.txt") + "\",,A\r\n");
    EXPECT_EQ(UndoNg(Path("u.csv")), 0);
    EXPECT_EQ(Attrs("a.txt"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(Attrs("b.txt"), FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(UndoListOnRealFiles, NamesThatDifferInCaseOrByDotsAreOneObject) {
    MakeFolder("sub");
    List("twice.csv", {"a.txt", "H", "A.TXT", "S", "sub\\..\\a.txt", "R"});
    RunEvents events;
    const RestoreOutcome outcome = Restore("twice.csv", Path("u.csv"), events);
    EXPECT_EQ(outcome.UndoRows, 1u);
    EXPECT_EQ(Bytes("u.csv"), Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n\"a.txt\",\"" + Path("a.txt") +
                                  "\",,A\r\n");
    EXPECT_EQ(UndoNg(Path("u.csv")), 0);
    EXPECT_EQ(Attrs("a.txt"), FILE_ATTRIBUTE_ARCHIVE);
}

// One object has one identity by every name that reaches it (another case,
// a dot, a hard link in another folder), also with the folders read in
// turns; two objects never have one.
TEST_F(UndoListOnRealFiles, AnObjectHasOneIdentityByEveryNameAndTwoObjectsTwo) {
    MakeFolder("sub");
    ASSERT_TRUE(CreateHardLinkW(W(Path("sub\\link.txt")).c_str(), W(Path("a.txt")).c_str(), nullptr));
    FileSystem& files = Win32Files();
    auto id = [&](const char* name) {
        ObjectIdentity identity;
        EXPECT_TRUE(files.Identify(Path(name), identity)) << name;
        return identity;
    };
    const ObjectIdentity a = id("a.txt");
    EXPECT_EQ(id("sub\\link.txt"), a);
    EXPECT_EQ(id("b.txt") == a, false);
    EXPECT_EQ(id("A.TXT"), a);
    EXPECT_EQ(id("sub\\LINK.TXT"), a);
    EXPECT_EQ(id("sub\\..\\a.txt"), a);
    EXPECT_EQ(id("sub\\.\\link.txt"), a);
    const ObjectIdentity sub = id("sub");
    EXPECT_EQ(id("SUB"), sub);
    EXPECT_EQ(sub == a, false);
    EXPECT_EQ(id("b.txt") == sub, false);
    EXPECT_EQ(id("sub\\link.txt"), a);
    ObjectIdentity none;
    EXPECT_FALSE(files.Identify(Path("sub\\none.txt"), none));
    EXPECT_FALSE(files.Identify(Path("none.txt"), none));
}

// Row after row in one folder, as a list names them, the identities come
// from one listing of the folder: each is still that object's own file ID,
// also for a name the listing does not hold as written (another case, a file
// made after it was read), and one services' folders read in turns.
TEST_F(UndoListOnRealFiles, RowsOfOneFolderHaveTheirObjectsOwnIDs) {
    MakeFolder("many");
    MakeFolder("many\\inner");
    for (int i = 0; i < 40; ++i) MakeFile("many\\f" + std::to_string(i) + ".txt", FILE_ATTRIBUTE_ARCHIVE);
    auto fileIndex = [&](const AnsiString& name) {
        HANDLE h = CreateFileW(W(Path(name)).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        BY_HANDLE_FILE_INFORMATION info{};
        EXPECT_TRUE(h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info)) << name;
        CloseHandle(h);
        return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    };
    const std::unique_ptr<FileSystem> files = Win32Files().NewWorker();
    auto expectOwn = [&](const AnsiString& name, const AnsiString& object) {
        ObjectIdentity identity;
        ASSERT_TRUE(files->Identify(Path(name), identity)) << name;
        EXPECT_EQ(identity.File[0], fileIndex(object)) << name;
    };
    for (int i = 0; i < 40; ++i) {
        const AnsiString name = "many\\f" + std::to_string(i) + ".txt";
        expectOwn(name, name);
        if (i == 10) expectOwn("many\\inner", "many\\inner");
        if (i == 20) {
            MakeFile("many\\later.txt", FILE_ATTRIBUTE_ARCHIVE);
            expectOwn("many\\later.txt", "many\\later.txt");
            expectOwn("many\\F3.TXT", "many\\f3.txt");
        }
        if (i == 30) expectOwn("a.txt", "a.txt");  // another folder between rows
    }
    ObjectIdentity none;
    EXPECT_FALSE(files->Identify(Path("many\\none.txt"), none));
    ObjectIdentity one, other;
    ASSERT_TRUE(files->Identify(Path("many\\f1.txt"), one));
    ASSERT_TRUE(files->Identify(Path("many\\f2.txt"), other));
    EXPECT_FALSE(one == other);
}

// A relative base and a relative undo name are made full from the current
// folder at the start.
TEST_F(UndoListOnRealFiles, EveryPathIsFullWhateverTheBase) {
    MakeFolder("t");
    MakeFile("t\\c.txt", FILE_ATTRIBUTE_ARCHIVE);
    MakeFile("rel.csv", 0, Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n\"\",\"c.txt\",,H\r\n");
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryW(W(root).c_str()));
    OptionSet options;
    options.BasePath = "t";
    RunEvents events;
    const RestoreOutcome outcome = RunRestore(Win32Files(), options, "rel.csv", events, "u.csv");
    SetCurrentDirectoryW(before);
    EXPECT_EQ(outcome.UndoFile, Path("u.csv"));
    EXPECT_EQ(Bytes("u.csv"), Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n\"c.txt\",\"" + Path("t\\c.txt") +
                                  "\",,A\r\n");
    EXPECT_EQ(UndoNg(Path("u.csv")), 0);
    EXPECT_EQ(Attrs("t\\c.txt"), FILE_ATTRIBUTE_ARCHIVE);
}

}  // namespace
}  // namespace realfiles
