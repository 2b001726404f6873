// The posix file services on real files in a temporary folder of the local
// disk, where attributes live in user.DOSATTRIB: words, values of every
// kind, links, searches, the engine's restore and walk, times and whole
// files.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "PosixTestSupport.h"
#include "filelist/FolderWalk.h"
#include "platform/files/posix/PosixFileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"
#include "engine/RunEvents.h"
#include "restore/FileRestore.h"

namespace posixtest {
namespace {

// The helpers read and write this attribute directly on the disk path, so a test can compare what
// the services report with the bytes that are really stored.
constexpr const char* Dos = "user.DOSATTRIB";

// A file time counts 100 ns steps from 1601, and 11644473600 seconds lie between 1601 and 1970.
// The offset is added before the cast, so seconds down to -11644473600 stay valid: that value
// gives 0, and 1577934245 gives 132224078450000000.
std::uint64_t FileTimeOfUnix(long long seconds) {
    return static_cast<std::uint64_t>(seconds + 11644473600LL) * 10000000ULL;
}

// A file that cannot be opened reads as the empty string, so it shows up in a comparison as
// missing content and not as an error of its own.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names come in the order readdir returns them, which is not fixed: compare the whole vector
// only when one name is expected, otherwise look at the size or search it. A folder that cannot be
// opened gives an empty vector.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Sets TZ for the life of the guard; the services read it when constructed.
class TimeZone {
public:
    // The guard changes the whole process, so it must live on one thread while no other reads the
    // environment. Declare it before the services that are to use the zone.
    explicit TimeZone(const char* tz) {
        // The old text is copied before setenv, because the pointer from getenv may no longer be
        // valid once the variable changes. Both assignments belong to the if.
        if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        // An unset TZ is put back as unset and not as empty: an empty TZ means UTC, while an unset
        // one means the system's own zone.
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    // Tells a TZ that was set to the empty string from one that was not set at all; old_ is empty
    // in both cases.
    bool had_ = false;
};

// Each test gets a new fixture, hence a folder and services of its own. Objects are made and
// inspected through plain system calls on tmp / name, while the services are given the list path
// of the same object from L.
class PosixFilesTest : public testing::Test {
protected:
    void SetUp() override {
        // The probe writes a real user attribute, as only that shows whether the disk keeps them.
        // The file is removed before the result is looked at, since several tests compare the
        // folder's whole content and must start with it empty.
        const std::string probe = tmp / ".probe";
        MakeFile(probe);
        const bool kept = lsetxattr(probe.c_str(), "user.kovira.probe", "1", 1, 0) == 0;
        unlink(probe.c_str());
        if (!kept) GTEST_SKIP() << tmp.Path() << " keeps no user extended attributes; set TMPDIR to a disk that does";
    }
    // The list path of an object below the temporary folder.
    AnsiString L(const std::string& name = "") const { return ListPath(name.empty() ? tmp.Path() : tmp / name); }
    std::string Failure() const { return Show(fs.LastFailure()); }

    // Declared before the services, so the folder is destroyed after them.
    TempFolder tmp;
    PosixFileSystem fs;
};

// With no value stored, the word comes from the kind of object alone: 0x80 for a file, 0x10 for a
// folder, 0x400 for links and pipes. The mode bits play no part, so the 0444 file and the 0755
// file both read as 0x80.
TEST_F(PosixFilesTest, ObjectsWithoutValuesReadAsSambaShowsThem) {
    MakeFile(tmp / "plain.txt");
    MakeFile(tmp / "ro.txt");
    chmod((tmp / "ro.txt").c_str(), 0444);
    MakeFile(tmp / "run.sh");
    chmod((tmp / "run.sh").c_str(), 0755);
    MakeFolder(tmp / "dir");
    ASSERT_EQ(symlink("plain.txt", (tmp / "link").c_str()), 0);
    ASSERT_EQ(symlink("dir", (tmp / "dirlink").c_str()), 0);
    ASSERT_EQ(mkfifo((tmp / "pipe").c_str(), 0644), 0);
    const struct {
        const char* name;
        std::uint32_t word;
    } cases[] = {
        {"plain.txt", 0x80}, {"ro.txt", 0x80}, {"run.sh", 0x80}, {"dir", 0x10},
        {"link", 0x400},     {"dirlink", 0x400}, {"pipe", 0x400},
    };
    for (const auto& c : cases) EXPECT_EQ(fs.GetAttributes(L(c.name)), c.word) << c.name;
    // Seven successful reads must leave no failure text, which also makes sure that the texts
    // checked below come from the missing file.
    EXPECT_EQ(fs.LastFailure(), "");

    EXPECT_EQ(fs.GetAttributes(L("missing.txt")), fileattr::Invalid);
    // Named as a Linux user names it.
    EXPECT_NE(Failure().find(tmp / "missing.txt" + ": "), std::string::npos) << Failure();
    EXPECT_NE(Failure().find("No such file"), std::string::npos) << Failure();
}

// All steps run on one file and each starts from the value the one before it left, so their order
// matters. The very first call asks for nothing on a file without a value and must not create one.
TEST_F(PosixFilesTest, SetAttributesGivesANewValueLevel3AndNeverTouchesTheModeBits) {
    const std::string file = tmp / "a.txt";
    MakeFile(file);
    chmod(file.c_str(), 0644);
    EXPECT_TRUE(fs.SetAttributes(L("a.txt"), fileattr::Normal));
    EXPECT_FALSE(GetXattr(file, Dos)) << "clearing nothing wrote a value";

    // word is what is asked for, readBack what a later read gives. Only the bits of 0x27 are
    // stored: 0x4837 & 0x27 is 0x27. A stored word of 0 reads back as 0x80, which is why
    // NormalClears and ZeroClears end alike.
    const struct {
        const char* name;
        std::uint32_t word, readBack;
        const char* value;
    } steps[] = {
        {"AllFour", 0x27, 0x27, "level 3 0x27"},
        {"ReadOnlyAlone", 0x1, 0x1, "level 3 0x01"},
        {"NormalClears", 0x80, 0x80, "level 3 0x00"},
        {"CompressedEncryptedDirectoryIgnored", 0x4837, 0x27, "level 3 0x27"},
        {"ZeroClears", 0x0, 0x80, "level 3 0x00"},
    };
    for (const auto& s : steps) {
        EXPECT_TRUE(fs.SetAttributes(L("a.txt"), s.word)) << s.name << ": " << Failure();
        EXPECT_EQ(fs.GetAttributes(L("a.txt")), s.readBack) << s.name;
        EXPECT_EQ(DosShape(GetXattr(file, Dos)), s.value) << s.name;
        // Read-only lives in the value alone; even after the steps that set 0x1 the file keeps its
        // write permission.
        EXPECT_EQ(Mode(file), 0644u) << s.name;
    }
}

// A folder's 0x10 is added when the word is read. Asking for 0x12 on a new folder therefore stores
// 0x02 and still reads back 0x12.
TEST_F(PosixFilesTest, FoldersNeverGetTheDirectoryBitWrittenButKeepOneSambaStored) {
    MakeFolder(tmp / "dir");
    EXPECT_TRUE(fs.SetAttributes(L("dir"), 0x12));
    EXPECT_EQ(fs.GetAttributes(L("dir")), 0x12u);
    EXPECT_EQ(DosShape(GetXattr(tmp / "dir", Dos)), "level 3 0x02");

    MakeFolder(tmp / "samba");
    SetXattr(tmp / "samba", Dos, "0x12");  // smbd stores D with a folder's word
    EXPECT_EQ(fs.GetAttributes(L("samba")), 0x12u);
    // The stored text already carries 0x10, and the rewrite keeps both that bit and the text form:
    // 0x12 becomes 0x11, not a level 3 value with 0x01.
    EXPECT_TRUE(fs.SetAttributes(L("samba"), 0x11));
    EXPECT_EQ(fs.GetAttributes(L("samba")), 0x11u);
    EXPECT_EQ(DosShape(GetXattr(tmp / "samba", Dos)), "text 0x11");
}

TEST_F(PosixFilesTest, AValueSambaWroteIsRewrittenInItsOwnVersion) {
    MakeFile(tmp / "v5.txt");
    SetXattr(tmp / "v5.txt", Dos, Hex("00000500050000001100000006000000" "56ddaf69108ddd01"));
    EXPECT_EQ(fs.GetAttributes(L("v5.txt")), 0x6u);
    EXPECT_TRUE(fs.SetAttributes(L("v5.txt"), 0x21));
    // Only the bytes of the word differ from the value stored above, 06000000 having become
    // 21000000. The version and the eight bytes at the end must come through unchanged, as a
    // rewrite in the level 3 form would lose the writer's data.
    EXPECT_EQ(ToHex(GetXattr(tmp / "v5.txt", Dos).value_or("")),
              "00000500050000001100000021000000" "56ddaf69108ddd01");
    EXPECT_EQ(fs.GetAttributes(L("v5.txt")), 0x21u);
}

// An undecodable value makes the read return Invalid and not a default such as 0x80; otherwise a
// caller would take the file for one without attributes. A write must fail as well, because
// replacing the value would destroy what it holds.
TEST_F(PosixFilesTest, AValueThatCannotBeDecodedIsLeftAsItIs) {
    const struct {
        const char* name;
        std::string value;
        const char* reasonPart;
    } cases[] = {
        {"truncated.txt", Hex("0000050005000000110000000600"), "cut short"},
        {"version7.txt", Hex("000007000700000011000000060000000000000000000000"), "version 7"},
        {"junk.txt", "hidden", "hexadecimal"},
    };
    for (const auto& c : cases) {
        MakeFile(tmp / c.name);
        SetXattr(tmp / c.name, Dos, c.value);
        // Cleared before each call, so that the text found afterwards can only come from that call
        // and not from an earlier one or an earlier case.
        fs.ClearFailure();
        EXPECT_EQ(fs.GetAttributes(L(c.name)), fileattr::Invalid) << c.name << ": no guessed word";
        EXPECT_NE(Failure().find(c.reasonPart), std::string::npos) << Failure();
        fs.ClearFailure();
        EXPECT_FALSE(fs.SetAttributes(L(c.name), 0x2)) << c.name;
        // Compared byte for byte after the refused write: the value has to survive exactly, not
        // merely still be undecodable.
        EXPECT_EQ(GetXattr(tmp / c.name, Dos).value_or(""), c.value) << c.name;
        EXPECT_NE(Failure().find("cannot change the attributes"), std::string::npos) << Failure();
        EXPECT_NE(Failure().find(tmp / c.name + ": "), std::string::npos) << Failure();
        EXPECT_NE(Failure().find("user.DOSATTRIB"), std::string::npos) << Failure();
        EXPECT_NE(Failure().find(c.reasonPart), std::string::npos) << Failure();
    }
    fs.ClearFailure();
    EXPECT_EQ(fs.LastFailure(), "");
}

TEST_F(PosixFilesTest, ALinkIsNeverFollowed) {
    MakeFile(tmp / "target.txt");
    ASSERT_EQ(symlink("target.txt", (tmp / "link").c_str()), 0);
    // The refusal alone would not show that the target was left alone, so the target's own
    // attribute and word are read as well.
    EXPECT_FALSE(fs.SetAttributes(L("link"), 0x2));
    EXPECT_NE(Failure().find("symbolic link"), std::string::npos) << Failure();
    EXPECT_FALSE(GetXattr(tmp / "target.txt", Dos));
    EXPECT_EQ(fs.GetAttributes(L("target.txt")), 0x80u);
    EXPECT_FALSE(fs.SetCompression(L("link"), 1));
}

// The engine's own call sequence (clear, compression, encryption, write,
// read back) through RestoreFileAttributes.
TEST_F(PosixFilesTest, RestoreRowsOnRealFiles) {
    // Rows go through RestoreFileAttributes and not through single calls, so both the order of the
    // engine's calls and the result it derives from them are tried on a real disk.
    RunEvents events;
    MakeFile(tmp / "a.txt");
    MakeFolder(tmp / "dir");
    MakeFile(tmp / "bad.txt");
    const std::string badValue = Hex("0000050005000000110000000600");
    SetXattr(tmp / "bad.txt", Dos, badValue);
    ASSERT_EQ(symlink("a.txt", (tmp / "link").c_str()), 0);
    OptionSet options;
    UsePathAndLetterRows(options);
    // The rows for a.txt build on each other: it goes from 0x27 to 0x00, 0x02 and back to 0x00. A
    // letter that cannot be applied makes the row NotApplied, yet the others are still written, so
    // HC stores 0x02. An undecodable value ends as NotFound, like a missing file, since both read
    // as Invalid.
    const struct {
        const char* name;
        const char* object;
        const char* letters;
        RestoreResult result;
        const char* value;        // user.DOSATTRIB afterwards; nullptr: none
        const char* failurePart;  // nullptr: no failure
    } rows[] = {
        {"AllFour", "a.txt", "RHSA", Restored, "level 3 0x27", nullptr},
        {"NoneLeft", "a.txt", "", Restored, "level 3 0x00", nullptr},
        {"HiddenFolder", "dir", "H", Restored, "level 3 0x02", nullptr},
        {"CompressionUnavailable", "a.txt", "HC", NotApplied, "level 3 0x02", "compress"},
        {"EncryptionUnavailable", "a.txt", "E", NotApplied, "level 3 0x00", "encrypt"},
        {"UndecodableValue", "bad.txt", "H", NotFound, nullptr, "user.DOSATTRIB"},
        {"Link", "link", "H", NotApplied, nullptr, "attributes are not written to a symbolic link"},
        {"Missing", "missing.txt", "H", NotFound, nullptr, "No such file"},
    };
    for (const auto& r : rows) {
        fs.ClearFailure();
        AnsiString text;
        EXPECT_EQ(RestoreFileAttributes(fs, events, options, {L(r.object), r.letters}, text), r.result) << r.name;
        // Rows with a nullptr value are not compared here; the bytes of bad.txt are compared once
        // after the loop.
        if (r.value) {
            EXPECT_EQ(DosShape(GetXattr(tmp / r.object, Dos)), r.value) << r.name;
        }
        if (r.failurePart) {
            EXPECT_NE(Failure().find(r.failurePart), std::string::npos) << r.name << ": " << Failure();
        } else {
            EXPECT_EQ(Failure(), "") << r.name;
        }
    }
    EXPECT_EQ(GetXattr(tmp / "bad.txt", Dos).value_or(""), badValue);
}

// Links, pipes and sockets keep no user.DOSATTRIB: a row that asks
// anything of them is NG with the reason, a row that asks nothing is all
// they can match, and a link's target is never reached. A file replaced by
// a link after it was looked at is not written through either.
TEST_F(PosixFilesTest, LinksPipesAndSocketsAreNeverWritten) {
    RunEvents events;
    OptionSet options;
    UsePathAndLetterRows(options);
    MakeFile(tmp / "target.txt", "hello");
    MakeSpecials(tmp.Path());
    for (const char* name : SpecialNames) {
        const std::string kind = KindOf(tmp / name);
        // Each letter is tried alone and then all four together, so a single one that slipped
        // through would be seen.
        for (const char* letters : {"R", "H", "S", "A", "RHSA"}) {
            fs.ClearFailure();
            AnsiString text;
            EXPECT_EQ(RestoreFileAttributes(fs, events, options, {L(name), letters}, text), NotApplied)
                << name << " under " << letters;
            EXPECT_NE(Failure().find("attributes are not written to"), std::string::npos) << name << ": " << Failure();
            // The kind is compared with the one taken before the rows, which shows that the object
            // was neither replaced nor turned into something else by a refused row.
            EXPECT_EQ(KindOf(tmp / name), kind) << name << " under " << letters;
        }
        AnsiString text;
        // With no letters there is nothing to write, so the row succeeds although the same object
        // refuses every row above.
        EXPECT_EQ(RestoreFileAttributes(fs, events, options, {L(name), ""}, text), Restored) << name;
    }

    MakeFile(tmp / "a.txt");
    // This read is part of the scenario: it lets the services learn that a.txt is a plain file
    // just before the name is given to a link. The write that follows must not rely on that
    // knowledge.
    ASSERT_EQ(fs.GetAttributes(L("a.txt")), 0x80u);
    ASSERT_EQ(unlink((tmp / "a.txt").c_str()), 0);
    ASSERT_EQ(symlink("target.txt", (tmp / "a.txt").c_str()), 0);
    EXPECT_FALSE(fs.SetAttributes(L("a.txt"), 0x2));
    EXPECT_EQ(KindOf(tmp / "a.txt"), "link -> target.txt");
    EXPECT_FALSE(GetXattr(tmp / "target.txt", Dos));
}

// The services keep what one attribute call learnt for the calls right
// after it on the same object (a restore's read, clear, write, read back).
// Whatever else comes between, a read goes to the disk again and sees what
// another writer left there, and a write starts from that value.
TEST_F(PosixFilesTest, WhatACallLearntIsUsedOnlyByTheCallsRightAfterItOnTheSameObject) {
    // A case fails if a remembered value is used too long. That can only be seen when the disk
    // changes behind the services, hence the Outside steps, which store a value without going
    // through them.
    RunEvents events;
    OptionSet options;
    UsePathAndLetterRows(options);
    enum class Op {
        Get,       // GetAttributes(object) == word
        Set,       // SetAttributes(object, word) succeeds
        Refused,   // SetAttributes(object, word) fails
        Row,       // a restore row of object with the letters `value`: Restored
        Compress,  // SetCompression(object), refused on this disk
        Search,    // FindFirst(folder\*)
        Outside,   // another writer stores `value` in object's user.DOSATTRIB
        Stored,    // object's user.DOSATTRIB is `value`
    };
    // The meaning of word and value depends on op: word counts for Get, Set and Refused, value for
    // Row, Outside and Stored. Elsewhere they are 0 and empty, and Search ignores object too.
    struct Step {
        Op op;
        const char* object;
        std::uint32_t word;
        std::string value;
    };
    // Samba's level 5 with H and a creation time, and the same with R.
    const std::string v5Hidden = Hex("00000500050000001100000002000000" "56ddaf69108ddd01");
    // Differs from v5Hidden only in the word. It is what SetAttributes with 0x1 must make of
    // v5Hidden; a write that started from the earlier read, when a.txt had no value, would store a
    // level 3 value and lose the creation time.
    const std::string v5ReadOnly = Hex("00000500050000001100000001000000" "56ddaf69108ddd01");
    // In ReadAfterTheReadBack the first Get is the read-back that may use what Set learnt; the
    // second may not, and must see 0x1. In NextRowOfTheSameObject the final text form 0x2 shows
    // that the second row started from the other writer's text 0x1 and not from the level 3 value
    // of the first row.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"ReadAfterTheReadBack",
         {{Op::Set, "a.txt", 0x2, ""}, {Op::Get, "a.txt", 0x2, ""}, {Op::Outside, "a.txt", 0, "0x1"},
          {Op::Get, "a.txt", 0x1, ""}}},
        {"ReadAfterAnotherObject",
         {{Op::Set, "a.txt", 0x2, ""}, {Op::Get, "b.txt", 0x80, ""}, {Op::Outside, "a.txt", 0, "0x1"},
          {Op::Get, "a.txt", 0x1, ""}}},
        {"ReadAfterACompressionCall",
         {{Op::Set, "a.txt", 0x2, ""}, {Op::Compress, "a.txt", 0, ""}, {Op::Outside, "a.txt", 0, "0x1"},
          {Op::Get, "a.txt", 0x1, ""}}},
        {"ReadAfterASearch",
         {{Op::Set, "a.txt", 0x2, ""}, {Op::Search, "", 0, ""}, {Op::Outside, "a.txt", 0, "0x1"},
          {Op::Get, "a.txt", 0x1, ""}}},
        {"WriteAfterAnotherObjectKeepsWhatTheOtherWriterStored",
         {{Op::Get, "a.txt", 0x80, ""}, {Op::Set, "b.txt", 0x4, ""}, {Op::Outside, "a.txt", 0, v5Hidden},
          {Op::Set, "a.txt", 0x1, ""}, {Op::Stored, "a.txt", 0, v5ReadOnly}}},
        {"WriteAfterARefusal",
         {{Op::Outside, "a.txt", 0, "junk"}, {Op::Get, "a.txt", fileattr::Invalid, ""}, {Op::Refused, "a.txt", 0x2, ""},
          {Op::Outside, "a.txt", 0, "0x1"}, {Op::Set, "a.txt", 0x2, ""}, {Op::Stored, "a.txt", 0, "0x2"}}},
        {"NextRowOfTheSameObject",
         {{Op::Row, "a.txt", 0, "H"}, {Op::Outside, "a.txt", 0, "0x1"}, {Op::Row, "a.txt", 0, "H"},
          {Op::Stored, "a.txt", 0, "0x2"}}},
    };
    for (const auto& c : cases) {
        // New services for every case, so nothing learnt in the case before can influence this
        // one.
        PosixFileSystem files;
        for (const char* name : {"a.txt", "b.txt"}) {
            // The files are removed and made again because a stored value belongs to the file
            // itself; emptying it would leave the attribute in place.
            unlink((tmp / name).c_str());
            MakeFile(tmp / name);
        }
        int n = 0;
        for (const Step& s : c.steps) {
            const std::string where = std::string(c.name) + " step " + std::to_string(++n);
            switch (s.op) {
            case Op::Get: EXPECT_EQ(files.GetAttributes(L(s.object)), s.word) << where; break;
            case Op::Set: EXPECT_TRUE(files.SetAttributes(L(s.object), s.word)) << where; break;
            case Op::Refused: EXPECT_FALSE(files.SetAttributes(L(s.object), s.word)) << where; break;
            case Op::Row: {
                AnsiString text;
                EXPECT_EQ(RestoreFileAttributes(files, events, options, {L(s.object), s.value}, text), Restored)
                    << where;
                break;
            }
            case Op::Compress: EXPECT_FALSE(files.SetCompression(L(s.object), 1)) << where; break;
            case Op::Search: {
                DirEntry entry;
                EXPECT_TRUE(files.FindFirst(L() + "\\*", entry)) << where;
                break;
            }
            case Op::Outside: SetXattr(tmp / s.object, Dos, s.value); break;
            // Both sides are turned to hex, so that a mismatch in a binary value with NUL bytes
            // can be read in the failure message. A missing value counts as empty and so fails
            // against the values used here.
            case Op::Stored: EXPECT_EQ(ToHex(GetXattr(tmp / s.object, Dos).value_or("")), ToHex(s.value)) << where; break;
            }
        }
    }
}

// A restore's worker identifies a batch of rows, then does them: each
// row's attribute calls take the lstat its Identify made, whatever calls
// on other objects came between, and read the value anew. Identities are
// those of the objects themselves: hard links share one, a link has its
// own, a name that reaches nothing has none.
TEST_F(PosixFilesTest, TheRowsAfterABatchOfIdentifiesTakeTheirLooksAndReadTheirValuesAnew) {
    // a.txt starts with 0x2 and gets 0x1 only after the Identify calls. A worker that kept the
    // value from that moment would answer 0x2, and the table expects 0x1.
    MakeFile(tmp / "a.txt");
    SetXattr(tmp / "a.txt", Dos, "0x2");
    // A hard link is a second name for the same file, so it shares both the identity and the
    // stored value: hard.txt must read 0x1 although only a.txt is written.
    ASSERT_EQ(link((tmp / "a.txt").c_str(), (tmp / "hard.txt").c_str()), 0);
    ASSERT_EQ(symlink("a.txt", (tmp / "link").c_str()), 0);
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);
    MakeFolder(tmp / "dir");
    MakeFile(tmp / "b.txt");
    MakeFile(tmp / "c.txt");
    std::unique_ptr<FileSystem> worker = fs.NewWorker();
    // The comparisons below pick identities by position: 0 and 7 are a.txt, 1 its hard link, 2 the
    // symbolic link, 8 b.txt. A row added anywhere but at the end shifts them.
    const struct {
        const char* name;
        bool identified;
        std::uint32_t word;  // GetAttributes after every Identify
    } objects[] = {
        {"a.txt", true, 0x1},  // another writer stores 0x1 after the Identify
        {"hard.txt", true, 0x1},
        {"link", true, 0x400},
        {"fifo", true, 0x400},
        {"dir", true, 0x10},
        {"missing.txt", false, fileattr::Invalid},
        {"A.TXT", false, fileattr::Invalid},  // another spelling: another name here
        {"a.txt", true, 0x1},                 // the same name again
        {"./dir/../b.txt", true, 0x80},
    };
    std::vector<ObjectIdentity> ids;
    for (const auto& o : objects) {
        ObjectIdentity id;
        EXPECT_EQ(worker->Identify(L(o.name), id), o.identified) << o.name;
        // Added even when Identify fails, so that the positions in ids stay those of the table.
        ids.push_back(id);
    }
    // Stored between the last Identify and the first read, the only place where it can tell a
    // value read anew from one kept.
    SetXattr(tmp / "a.txt", Dos, "0x1");
    for (const auto& o : objects) EXPECT_EQ(worker->GetAttributes(L(o.name)), o.word) << o.name;
    // These comparisons have to come before the next Identify calls, which use ids[0] as a place
    // to write to and overwrite the identity of a.txt.
    EXPECT_EQ(ids[0], ids[1]) << "hard links";
    EXPECT_EQ(ids[0], ids[7]);
    EXPECT_FALSE(ids[0] == ids[2]) << "a link is not its target";
    EXPECT_FALSE(ids[0] == ids[8]);
    struct stat st;
    // lstat gives the inode of the link itself; stat would give that of a.txt and the comparison
    // would prove the opposite.
    ASSERT_EQ(lstat((tmp / "link").c_str(), &st), 0);
    EXPECT_EQ(ids[2].File[0], static_cast<std::uint64_t>(st.st_ino));

    // Replaced by a link after its Identify, b.txt is not written through;
    // after a call of another kind, c.txt is looked at again.
    EXPECT_TRUE(worker->Identify(L("b.txt"), ids[0]));
    EXPECT_TRUE(worker->Identify(L("c.txt"), ids[0]));
    ASSERT_EQ(unlink((tmp / "b.txt").c_str()), 0);
    ASSERT_EQ(symlink("a.txt", (tmp / "b.txt").c_str()), 0);
    // The answer is not checked, since the look taken by Identify may be older than the link. What
    // counts is that the write after it is refused and a.txt keeps 0x1.
    worker->GetAttributes(L("b.txt"));
    EXPECT_FALSE(worker->SetAttributes(L("b.txt"), 0x4));
    EXPECT_EQ(GetXattr(tmp / "a.txt", Dos).value_or(""), "0x1");
    EXPECT_EQ(KindOf(tmp / "b.txt"), "link -> a.txt");
    DirEntry entry;
    // The search is the call of another kind that ends the use of earlier looks. c.txt is then
    // replaced by a pipe, and 0x400 shows that the name was looked at again; the old look would
    // have given a file's word.
    EXPECT_TRUE(worker->FindFirst(L() + "\\*", entry));
    ASSERT_EQ(unlink((tmp / "c.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((tmp / "c.txt").c_str(), 0644), 0);
    EXPECT_EQ(worker->GetAttributes(L("c.txt")), 0x400u);
}

// FS_IMMUTABLE_FL as root, the mode's write bits otherwise: either way a
// user.DOSATTRIB write is refused. False when neither holds here.
bool MakeUnwritable(const std::string& path) {
    // Opening for reading is enough for both flag calls and changes nothing in the file.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        int flags = 0;
        // The && chain sets flags only if they could be read, so the new bit is added to the ones
        // the file already has. If reading or setting fails, the mode bits are tried instead.
        const bool immutable = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                               (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        close(fd);
        if (immutable) return true;
    }
    chmod(path.c_str(), 0444);
    // A real write decides, not the result of chmod: root may write despite 0444, and then this
    // returns false and the caller skips its test.
    return lsetxattr(path.c_str(), "user.kovira.probe", "1", 1, 0) != 0;
}

// Undoes either way of locking. The immutable flag has to go first, because neither the mode of an
// immutable file can be changed nor the file itself removed, and the temporary folder could then
// not be cleaned up.
void MakeWritable(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        close(fd);
    }
    chmod(path.c_str(), 0644);
}

// A write the disk refuses leaves nothing behind: the row's read-back reads
// the disk and the row is not applied, and the next call sees the object
// as it is.
TEST_F(PosixFilesTest, ARefusedWriteIsNotTakenForTheValue) {
    const std::string file = tmp / "locked.txt";
    MakeFile(file);
    SetXattr(file, Dos, "0x1");
    if (!MakeUnwritable(file)) GTEST_SKIP() << "cannot make a file refuse attribute writes here";
    RunEvents events;
    OptionSet options;
    UsePathAndLetterRows(options);
    AnsiString text;
    // All answers are collected while the file is locked and checked only after MakeWritable, so
    // no check can leave the test with a file that cannot be deleted.
    const RestoreResult result = RestoreFileAttributes(fs, events, options, {L("locked.txt"), "H"}, text);
    const std::string failure = Failure();
    const std::uint32_t after = fs.GetAttributes(L("locked.txt"));
    const bool set = fs.SetAttributes(L("locked.txt"), 0x4);
    const std::uint32_t afterSet = fs.GetAttributes(L("locked.txt"));
    MakeWritable(file);
    EXPECT_EQ(result, NotApplied);
    EXPECT_NE(failure.find("cannot change the attributes"), std::string::npos) << failure;
    // The word from before the row, 0x1, and neither the 0x2 the row asked for nor the 0x80 of a
    // cleared value.
    EXPECT_EQ(after, 0x1u);
    EXPECT_FALSE(set);
    EXPECT_EQ(afterSet, 0x1u);
    EXPECT_EQ(GetXattr(file, Dos).value_or(""), "0x1");
}

// a.txt H, b.txt read-only by its mode only, café and ¥ without a code page
// 932 form, a folder S, a link back to the folder, a pipe, Japanese names
// and a folder whose name ends in the trail byte 0x5C.
void MakeTree(const TempFolder& tmp, long long mtime) {
    // Times are set only after every object exists, as making an entry changes the modification
    // time of its folder. An ASSERT that fails in here leaves only this function, and the calling
    // test goes on.
    MakeFile(tmp / "a.txt");
    SetXattr(tmp / "a.txt", Dos, "0x2");
    MakeFile(tmp / "b.txt");
    chmod((tmp / "b.txt").c_str(), 0444);
    MakeFile(tmp / "café.txt");
    MakeFile(tmp / "¥.txt");
    MakeFolder(tmp / "dir");
    SetXattr(tmp / "dir", Dos, "0x4");
    ASSERT_EQ(symlink(".", (tmp / "loop").c_str()), 0);
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);
    MakeFile(tmp / "日本語.txt");
    MakeFolder(tmp / "表");
    MakeFile(tmp / "表/x.txt");
    for (const char* name : {"a.txt", "b.txt", "café.txt", "¥.txt", "dir", "loop", "fifo", "日本語.txt", "表/x.txt", "表"})
        SetMtime(tmp / name, mtime);
    SetMtime(tmp.Path(), mtime);
}

// A worker's services reach the same files and keep their own failures
// and their own memory of the last object, so threads may work beside
// each other, each on objects of its own.
TEST_F(PosixFilesTest, WorkersReachTheSameFilesWithFailuresOfTheirOwn) {
    MakeFile(tmp / "a.txt");
    std::unique_ptr<FileSystem> worker = fs.NewWorker();
    ASSERT_TRUE(worker);
    // Written through the worker and read through fs on the next line: the disk is shared between
    // them, the failure text is not.
    EXPECT_TRUE(worker->SetAttributes(L("a.txt"), fileattr::Hidden));
    EXPECT_EQ(fs.GetAttributes(L("a.txt")), fileattr::Hidden);
    EXPECT_EQ(worker->GetAttributes(L("missing.txt")), fileattr::Invalid);
    EXPECT_NE(Show(worker->LastFailure()).find("missing.txt"), std::string::npos);
    EXPECT_EQ(fs.LastFailure(), "") << "a worker's refusal is its own";

    constexpr int threads = 4, objects = 50;
    // The files are made on this thread before any other starts, so the threads do nothing but
    // attribute calls, each on the files that carry its own number.
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < objects; ++i) MakeFile(tmp / ("t" + std::to_string(t) + "-" + std::to_string(i)));
    std::vector<std::unique_ptr<FileSystem>> workers;
    for (int t = 0; t < threads; ++t) workers.push_back(fs.NewWorker());
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            for (int i = 0; i < objects; ++i) {
                const AnsiString path = L("t" + std::to_string(t) + "-" + std::to_string(i));
                // The words run from 1 to 7, for example thread 3 with object 5 gives 1 + 8 % 7 =
                // 2. None is 0, so a file that was never written, which reads as 0x80, cannot pass
                // for a finished one.
                const std::uint32_t word = 1u + static_cast<std::uint32_t>((t + i) % 7);
                // A thread that meets an error just stops. The files it did not reach still read
                // as 0x80, and the check after the join reports them by name.
                if (!workers[t]->SetAttributes(path, word) || workers[t]->GetAttributes(path) != word) return;
            }
        });
    // Every thread must be joined before the words are read back, otherwise a file could be
    // checked before its word is written.
    for (std::thread& t : running) t.join();
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < objects; ++i) {
            const std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
            EXPECT_EQ(fs.GetAttributes(L(name)), 1u + static_cast<std::uint32_t>((t + i) % 7)) << name;
        }
}

TEST_F(PosixFilesTest, AFolderSearchListsEveryEntryInNameOrderWithoutFollowingLinks) {
    const long long mtime = 1577934245;  // 2020-01-02 03:04:05 UTC
    MakeTree(tmp, mtime);
    // The order is that of the UTF-8 bytes: ¥ starts with C2 and so follows the ASCII names, 日
    // with E6 and 表 with E8 come last. The word of dir is 0x14, its stored 0x4 with the directory
    // bit.
    const struct {
        const char* onDisk;
        const char* listName;  // UTF-8; nullptr: Unrepresentable
        std::uint32_t word;
    } expected[] = {
        {"a.txt", "a.txt", 0x2},   {"b.txt", "b.txt", 0x80},     {"café.txt", nullptr, 0x80},
        {"dir", "dir", 0x14},       {"fifo", "fifo", 0x400},      {"loop", "loop", 0x400},
        {"¥.txt", nullptr, 0x80},   {"日本語.txt", "日本語.txt", 0x80}, {"表", "表", 0x10},
    };
    // The list is read once in each mode, and both must give the same entries, words and times.
    for (const bool byPath : {false, true}) {
        fs.ReadEntriesByPath(byPath);
        DirEntry entry;
        auto search = fs.FindFirst(L() + "\\*", entry);
        ASSERT_TRUE(search) << Failure();
        std::vector<DirEntry> entries;
        // FindFirst has already filled the first entry, so it is stored before Next overwrites the
        // variable; a plain while loop would lose a.txt.
        do entries.push_back(entry);
        while (search->Next(entry));
        // The loop below indexes expected by the position in entries, so a different count has to
        // end the test here.
        ASSERT_EQ(entries.size(), std::size(expected)) << "by path " << byPath;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& e = expected[i];
            const DirEntry& got = entries[i];
            // An entry carries exactly one name: Name in code page 932 when it can be converted,
            // otherwise NativeName with the name on disk, and the other stays empty.
            EXPECT_EQ(got.Unrepresentable, e.listName == nullptr) << e.onDisk;
            EXPECT_EQ(got.Name, e.listName ? Cp932(e.listName) : AnsiString()) << e.onDisk;
            EXPECT_EQ(got.NativeName, e.listName ? "" : e.onDisk) << e.onDisk;
            EXPECT_EQ(got.Attributes, e.word) << e.onDisk << " by path " << byPath;
            EXPECT_EQ(got.LastWriteTime, FileTimeOfUnix(mtime)) << e.onDisk;
        }
    }
}

TEST_F(PosixFilesTest, SearchPatterns) {
    MakeTree(tmp, 1577934245);
    // Gives the folder a value of its own, so that the pattern ending in a dot must answer 0x11
    // and not the bare 0x10.
    SetXattr(tmp.Path(), Dos, "0x1");
    MakeFolder(tmp / "empty");
    // more is what the first Next after FindFirst must return. A star gives the folder's own entry
    // only if nothing else is in it: the tree starts with a.txt, the empty folder with a dot. The
    // name 表 ends in the byte of a backslash, so its patterns fail if that byte is taken for a
    // separator.
    const struct {
        const char* name;
        AnsiString pattern;
        const char* first;  // UTF-8; nullptr: no search
        std::uint32_t word;
        bool more;
        bool failure;
    } cases[] = {
        {"OwnEntry", L() + "\\.", ".", 0x11, false, false},
        {"OneName", L() + "\\a.txt", "a.txt", 0x2, false, false},
        {"AllWithStarDotStar", L() + "\\*.*", "a.txt", 0x2, true, false},
        {"TrailByteFolder", L("表") + "\\*", "x.txt", 0x80, false, false},
        {"TrailByteFolderOwnEntry", L("表") + "\\.", ".", 0x10, false, false},
        {"RootOwnEntry", "\\.", ".", 0x10, false, false},
        {"EmptyFolderOnlyItsOwnEntry", L("empty") + "\\*", ".", 0x10, false, false},
        {"MissingName", L() + "\\missing.txt", nullptr, 0, false, true},
        {"MissingFolder", L("missing") + "\\*", nullptr, 0, false, true},
        {"OtherWildcard", L() + "\\*.txt", nullptr, 0, false, true},
        {"Drive", "D:\\data\\*", nullptr, 0, false, true},
    };
    for (const auto& c : cases) {
        fs.ClearFailure();
        DirEntry entry;
        auto search = fs.FindFirst(c.pattern, entry);
        // Checked in both directions: a refused search must give a reason, and a successful one
        // must leave none.
        EXPECT_EQ(!fs.LastFailure().empty(), c.failure) << c.name << ": " << Failure();
        if (!c.first) {
            EXPECT_FALSE(search) << c.name;
            continue;
        }
        ASSERT_TRUE(search) << c.name << ": " << Failure();
        EXPECT_EQ(entry.Name, Cp932(c.first)) << c.name;
        // The word of the root folder depends on the machine the test runs on, so only its
        // directory bit is checked.
        if (std::string(c.name) != "RootOwnEntry") {
            EXPECT_EQ(entry.Attributes, c.word) << c.name;
        } else {
            EXPECT_TRUE(entry.Attributes & fileattr::Directory);
        }
        DirEntry next;
        EXPECT_EQ(search->Next(next), c.more) << c.name;
    }
}

TEST_F(PosixFilesTest, TheWalkMakesRowsOfEveryNameAListCanHoldAndDoesNotDescendIntoLinks) {
    MakeTree(tmp, 1577934245);  // 2020-01-02 12:04:05 in Japan
    // Set before the services are constructed, and the fixture's own fs is not used here because
    // it was made under the earlier zone.
    TimeZone japan("JST-9");
    PosixFileSystem files;
    const AnsiString root = filelist::MakeRootPath(L());
    TextBlocks list;
    RunEvents events;
    filelist::FolderWalk walk(files, events, ListKind::Relative, root.size(), list);
    walk.AddFolderTree(root);
    // café and ¥ get no row, as code page 932 cannot hold them. loop gets a row but is not
    // entered; it leads back to the same folder, so following it would repeat the tree. b.txt has
    // no R, since only its mode is read-only.
    EXPECT_EQ(Show(list.Joined()),
              "\".\",\".\",2020/01/02 12:04:05,\r\n"
              "\"a.txt\",\"a.txt\",2020/01/02 12:04:05,H\r\n"
              "\"b.txt\",\"b.txt\",2020/01/02 12:04:05,\r\n"
              "\"dir\",\"dir\",2020/01/02 12:04:05,S\r\n"
              "\"fifo\",\"fifo\",2020/01/02 12:04:05,\r\n"
              "\"loop\",\"loop\",2020/01/02 12:04:05,\r\n"
              "\"日本語.txt\",\"日本語.txt\",2020/01/02 12:04:05,\r\n"
              "\"表\",\"表\",2020/01/02 12:04:05,\r\n"
              "\"x.txt\",\"表\\x.txt\",2020/01/02 12:04:05,\r\n");
    // Eleven objects with the root itself, less the two names that cannot be written in a list.
    EXPECT_EQ(walk.Rows(), 9u);
}

// Entries whose attributes cannot be read get no row: the walk names each
// with the reason, the root's own entry too, and still goes into a folder.
TEST_F(PosixFilesTest, TheWalkLeavesOutWhatItCannotReadAndSaysWhy) {
    // Collects the walk's reports in the order they arrive, each as path and reason in one line,
    // so that the test can compare both.
    class Heard : public RunEvents {
    public:
        void EntryUnreadable(const AnsiString& path, const AnsiString& why) override {
            lines.push_back(Show(path) + ": " + Show(why));
        }
        std::vector<std::string> lines;
    };
    SetXattr(tmp.Path(), Dos, "zz");
    MakeFile(tmp / "a.txt");
    SetXattr(tmp / "a.txt", Dos, Hex("0000050005000000110000000600"));
    MakeFile(tmp / "b.txt");
    // Text without a leading 0x still counts as hexadecimal: 22 is 0x22, hidden and archive, hence
    // the HA in the list.
    SetXattr(tmp / "b.txt", Dos, "22");
    MakeFolder(tmp / "dir");
    SetXattr(tmp / "dir", Dos, Hex("000007000700000011000000060000000000000000000000"));
    MakeFile(tmp / "dir/c.txt");
    // Only the times of objects that may appear in the list need fixing; the root gets no row
    // here.
    for (const char* name : {"a.txt", "b.txt", "dir/c.txt", "dir"}) SetMtime(tmp / name, 1577934245);
    TimeZone japan("JST-9");
    PosixFileSystem files;
    const AnsiString root = filelist::MakeRootPath(L());
    TextBlocks list;
    Heard events;
    filelist::FolderWalk walk(files, events, ListKind::Relative, root.size(), list);
    walk.AddFolderTree(root);
    // dir itself is missing from the list while dir\c.txt is in it: an unreadable value costs the
    // folder its own row, not the rows of what it contains.
    EXPECT_EQ(Show(list.Joined()),
              "\"b.txt\",\"b.txt\",2020/01/02 12:04:05,HA\r\n"
              "\"c.txt\",\"dir\\c.txt\",2020/01/02 12:04:05,\r\n");
    const std::string r = Show(root);
    ASSERT_EQ(events.lines.size(), 3u);
    // rfind with position 0 can only match at the very start, so this compares the beginning of
    // the line and leaves the rest of the reason open.
    EXPECT_EQ(events.lines[0].rfind(r + ": user.DOSATTRIB cannot be interpreted", 0), 0u) << events.lines[0];
    EXPECT_EQ(events.lines[1].rfind(r + "a.txt: user.DOSATTRIB cannot be interpreted (the value is cut short", 0), 0u)
        << events.lines[1];
    EXPECT_EQ(events.lines[2].rfind(r + "dir: user.DOSATTRIB cannot be interpreted (version 7", 0), 0u) << events.lines[2];
    EXPECT_EQ(walk.UnreadableEntries().size(), 3u);
}

TEST_F(PosixFilesTest, LocalTimesUseTheOffsetInForceNow) {
    {
        // The inner block puts the old zone back before the second one is set.
        TimeZone japan("JST-9");
        PosixFileSystem files;
        CalendarTime t;
        ASSERT_TRUE(files.ToLocalCalendar(FileTimeOfUnix(1577934245), t));
        EXPECT_EQ((std::vector<int>{t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second}),
                  (std::vector<int>{2020, 1, 2, 12, 4, 5}));
        // The lowest file time, 0, is midnight on 1 January 1601 in UTC and must still convert;
        // nine hours are added as for any other time. A value with the top bit set is refused.
        EXPECT_TRUE(files.ToLocalCalendar(FileTimeOfUnix(-11644473600LL), t));  // 1601-01-01
        EXPECT_EQ((std::vector<int>{t.Year, t.Month, t.Day, t.Hour}), (std::vector<int>{1601, 1, 1, 9}));
        EXPECT_FALSE(files.ToLocalCalendar(0x8000000000000000ULL, t));
    }
    // With summer time, January and July move by the same offset, the one
    // in force today, as FileTimeToLocalFileTime moves them.
    TimeZone europe("CET-1CEST,M3.5.0,M10.5.0/3");
    PosixFileSystem files;
    CalendarTime winter, summer;
    ASSERT_TRUE(files.ToLocalCalendar(FileTimeOfUnix(1610712000), winter));  // 2021-01-15 12:00 UTC
    ASSERT_TRUE(files.ToLocalCalendar(FileTimeOfUnix(1626350400), summer));  // 2021-07-15 12:00 UTC
    // Both moments are 12:00 UTC. By the zone's rules for each date they would be 13:00 and 14:00;
    // with today's offset for both they are equal, and which of the two hours it is depends on the
    // day the test runs.
    EXPECT_EQ(winter.Hour, summer.Hour);
    EXPECT_TRUE(winter.Hour == 13 || winter.Hour == 14) << winter.Hour;
}

TEST_F(PosixFilesTest, WholeFilesAreWrittenBesideAndRenamed) {
    EXPECT_NO_THROW(fs.WriteWholeFile(L("new.csv"), "abc"));
    EXPECT_EQ(ReadFile(tmp / "new.csv"), "abc");
    // Exactly one name may remain, so a leftover temporary file fails the comparison whatever it
    // is called.
    EXPECT_EQ(NamesIn(tmp.Path()), std::vector<std::string>{"new.csv"}) << "a temporary file was left";
    EXPECT_EQ(fs.ReadWholeFile(L("new.csv")), "abc");

    MakeFile(tmp / "keep.csv", "old");
    // The new content arrives in another file that takes the place of the old one, so the mode has
    // to be carried over; without that the list would come out with a new file's permissions.
    chmod((tmp / "keep.csv").c_str(), 0600);
    fs.WriteWholeFile(L("keep.csv"), "new");
    EXPECT_EQ(ReadFile(tmp / "keep.csv"), "new");
    EXPECT_EQ(Mode(tmp / "keep.csv"), 0600u);

    // The content is handed over as code page 932 bytes and read back as the same bytes; only the
    // file's name is converted for the disk.
    fs.WriteWholeFile(L("日本語.csv"), Cp932("一覧"));
    EXPECT_EQ(fs.ReadWholeFile(L("日本語.csv")), Cp932("一覧"));
}

// A list kept in blocks: empty pieces, a large one, a Japanese row. The file
// is their bytes in order.
TEST_F(PosixFilesTest, PiecesAreWrittenOneAfterTheOtherAsOneFile) {
    const std::string big(1500000, 'x');
    const AnsiString row = Cp932("\"一覧\",,H\r\n");
    // The existing content must be gone afterwards, not kept in front of or behind the pieces.
    MakeFile(tmp / "list.csv", "old content");
    fs.WriteWholeFilePieces(L("list.csv"), {"", "head\r\n", big, "", row});
    const std::string written = ReadFile(tmp / "list.csv");
    // The 6 is the length of the head line with its CR and LF; the two empty pieces add nothing.
    EXPECT_EQ(written.size(), 6 + big.size() + row.size());
    // Compared inside EXPECT_TRUE so that a failure does not print one and a half million
    // characters.
    EXPECT_TRUE(written == "head\r\n" + big + row);
    EXPECT_EQ(NamesIn(tmp.Path()), std::vector<std::string>{"list.csv"}) << "a temporary file was left";
}

// What a run that ends abruptly leaves: every byte appended so far is in a
// file beside the target, the target as it was. Dropped, the file goes.
TEST_F(PosixFilesTest, PendingFileIsOnTheDiskBesideTheTargetUntilPutInPlace) {
    MakeFile(tmp / "undo.csv", "old");
    {
        const std::unique_ptr<PendingFile> file = fs.BeginFile(L("undo.csv"));
        file->Append("head\r\n");
        file->Append("row1\r\n");
        file->Append("row2\r\n");
        // Three rows of 6 bytes make 18; cutting to 12 removes row2 whole. The row3 appended later
        // must follow at byte 12, without a gap where row2 was.
        file->CutTo(12);
        EXPECT_EQ(file->Size(), 12u);
        std::vector<std::string> names = NamesIn(tmp.Path());
        ASSERT_EQ(names.size(), 2u);
        // The name of the temporary file is not fixed and neither is the order of the names, so it
        // is found as the one that is not the target.
        const std::string temp = names[0] == "undo.csv" ? names[1] : names[0];
        EXPECT_EQ(ReadFile(tmp / temp), "head\r\nrow1\r\n") << "written through, nothing held back";
        EXPECT_EQ(ReadFile(tmp / "undo.csv"), "old");
        file->Append("row3\r\n");
        file->PutInPlace();
    }
    EXPECT_EQ(ReadFile(tmp / "undo.csv"), "head\r\nrow1\r\nrow3\r\n");
    {
        // Leaving the block without PutInPlace is the case under test: destroying the object must
        // remove its file and leave the target alone.
        const std::unique_ptr<PendingFile> dropped = fs.BeginFile(L("undo.csv"));
        dropped->Append("never placed");
    }
    EXPECT_EQ(ReadFile(tmp / "undo.csv"), "head\r\nrow1\r\nrow3\r\n");
    EXPECT_EQ(NamesIn(tmp.Path()), std::vector<std::string>{"undo.csv"}) << "a temporary file was left";

    // Made read-only while the bytes were coming: kept, as at the start.
    const std::unique_ptr<PendingFile> late = fs.BeginFile(L("undo.csv"));
    late->Append("new");
    // 0x21 has the read-only bit. It is stored after BeginFile succeeded, so the refusal below can
    // only come from a check made when the file is put in place.
    SetXattr(tmp / "undo.csv", Dos, "0x21");
    EXPECT_THROW(late->PutInPlace(), EFCreateError);
    EXPECT_EQ(ReadFile(tmp / "undo.csv"), "head\r\nrow1\r\nrow3\r\n");
}

TEST_F(PosixFilesTest, WholeFilesFailWithTheMessagesOfTheWindowsBuild) {
    MakeFile(tmp / "ro.csv", "kept");
    // Read-only through the value alone: the mode would still allow the write, so the services
    // have to consult user.DOSATTRIB before replacing the file.
    SetXattr(tmp / "ro.csv", Dos, "0x1");
    MakeFolder(tmp / "dir");
    // Four different causes, namely a read-only target, a folder, a missing parent and a drive
    // path, must all end in the same exception type with the message made from the path.
    for (const AnsiString& path : {L("ro.csv"), L("dir"), L("missing") + "\\x.csv", AnsiString("D:\\x.csv")}) {
        try {
            fs.WriteWholeFile(path, "new");
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test by itself.
            ADD_FAILURE() << Show(path) << " was written";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message, MakeCreateError(path).Message);
        }
    }
    EXPECT_EQ(ReadFile(tmp / "ro.csv"), "kept");
    for (const AnsiString& path : {L("missing.csv"), L("dir"), AnsiString("D:\\x.csv")}) {
        try {
            fs.ReadWholeFile(path);
            ADD_FAILURE() << Show(path) << " was read";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message, MakeOpenError(path).Message);
        }
    }
    // The two names are ro.csv and dir, so none of the refused writes left anything beside its
    // target.
    EXPECT_EQ(NamesIn(tmp.Path()).size(), 2u) << "a temporary file was left";
}

}  // namespace
}  // namespace posixtest
