// The posix file services on a folder that a real, private smbd shares
// (lib-samba.sh): what they write is what smbclient's allinfo shows, what
// smbclient's setmode writes they read back, and for every kind of value
// they see the word Samba shows. Needs root, samba and smbclient; skips and
// says why without them.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "PosixTestSupport.h"
#include "engine/RunEvents.h"
#include "platform/files/posix/PosixFileSystem.h"
#include "restore/FileRestore.h"
#include "restore/RowPaths.h"

namespace posixtest {
namespace {

// The tests also reach this attribute with GetXattr and SetXattr, past PosixFileSystem, to plant
// and check raw bytes.
constexpr const char* Dos = "user.DOSATTRIB";

// Each test starts its own server on a share inside dir. TearDown stops it before the members are
// destroyed, so dir is removed only afterwards.
class SambaPeerTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // samba_unavailable succeeds when the tests can't run, and prints the reason. The skip
        // leaves SetUp here, with started still false.
        if (Shell("samba_unavailable", &why)) GTEST_SKIP() << "no Samba server here: " << why;
        MakeFolder(share);
        ASSERT_TRUE(Shell("samba_start " + Quote(dir.Path()) + " " + Quote(share))) << "smbd did not start";
        // Reached only when the ASSERT above held. TearDown also runs after a skip or a failed
        // SetUp, and must not stop a server that did not start.
        started = true;
    }
    void TearDown() override {
        if (started) {
            EXPECT_TRUE(Shell("samba_stop " + Quote(dir.Path())));
        }
    }
    // The words smbclient's allinfo shows for `names` in the share, asked
    // in one session (each session costs most of a second).
    std::vector<long long> Shown(const std::vector<std::string>& names) {
        std::string script = "samba_attributes " + Quote(dir.Path());
        for (const std::string& name : names) script += " " + Quote(name);
        std::string out;
        EXPECT_TRUE(Shell(script, &out));
        std::vector<long long> words;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) words.push_back(ParseHexWord(line));
        // Missing lines are filled up with -1, which ParseHexWord also gives for a line without a
        // number, so callers can index by name: 3 names and 2 lines give -1 for the third.
        words.resize(names.size(), -1);
        return words;
    }
    long long Shown(const std::string& name) { return Shown(std::vector<std::string>{name})[0]; }
    void Client(const std::string& commands) {
        std::string out;
        EXPECT_TRUE(Shell("samba_client " + Quote(dir.Path()) + " " + Quote(commands), &out)) << commands << out;
    }
    std::string Allinfo(const std::string& name) {
        std::string out;
        // The double quotes are for smbclient's own command line, the outer Quote is for the
        // shell.
        Shell("samba_client " + Quote(dir.Path()) + " " + Quote("allinfo \"" + name + "\""), &out);
        return out;
    }
    // The Linux path, for helpers that make system calls; L gives the same object in the form the
    // file services take.
    std::string S(const std::string& name) const { return share + "/" + name; }
    AnsiString L(const std::string& name) const { return ListPath(S(name)); }
    std::string Failure() const { return Show(fs.LastFailure()); }

    TempFolder dir;
    // Built from dir, so dir has to stay declared before it.
    const std::string share = dir / "share";
    PosixFileSystem fs;
    bool started = false;
};

// The level-5 value's creation time, bytes 16 to 23.
std::string CreationTime(const std::string& value) { return value.size() >= 24 ? ToHex(value.substr(16, 8)) : ""; }

TEST_F(SambaPeerTest, WordsTheServicesWriteShowInAllinfo) {
    MakeFile(S("none.txt"));
    MakeFile(S("v5.txt"));
    MakeFile(S("表.txt"));
    MakeFolder(S("dir"));
    // Gives v5.txt a value written by Samba, so that the writes below meet both a file without a
    // value and one at level 5.
    Client("setmode v5.txt +s");
    const std::string before = GetXattr(S("v5.txt"), Dos).value_or("");
    // An empty text with its NUL, a padding byte, then version 5, low byte first.
    ASSERT_EQ(ToHex(before.substr(0, 4)), "00000500") << "smbclient wrote " << ToHex(before);
    std::string info = Allinfo("v5.txt");
    // Cut ahead of access_time, so the comparison after the write leaves out times that may move.
    const std::string createdLine = info.substr(0, info.find("access_time"));

    const struct {
        const char* name;
        std::uint32_t word;
        long long shown;
    } cases[] = {
        {"none.txt", 0x23, 0x23}, {"v5.txt", 0x3, 0x3}, {"表.txt", 0x6, 0x6}, {"dir", 0x12, 0x12},
    };
    std::vector<std::string> names;
    for (const auto& c : cases) {
        EXPECT_TRUE(fs.SetAttributes(L(c.name), c.word)) << c.name << ": " << Failure();
        names.push_back(c.name);
    }
    const std::vector<long long> shown = Shown(names);
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(shown[i], cases[i].shown) << names[i];
    // Without an earlier value the service writes level 3, while the checks below show that v5.txt
    // keeps its level and creation time.
    EXPECT_EQ(DosShape(GetXattr(S("none.txt"), Dos)), "level 3 0x23");
    const std::string after = GetXattr(S("v5.txt"), Dos).value_or("");
    EXPECT_EQ(ToHex(after.substr(0, 4)), "00000500") << "still level 5: " << ToHex(after);
    EXPECT_EQ(CreationTime(after), CreationTime(before));
    info = Allinfo("v5.txt");
    EXPECT_EQ(info.substr(0, info.find("access_time")), createdLine);

    // none.txt now holds the level 3 value of the first write, and the new word must replace 0x23,
    // not join it.
    EXPECT_TRUE(fs.SetAttributes(L("none.txt"), 0x80));
    EXPECT_EQ(Shown("none.txt"), 0x80);
}

TEST_F(SambaPeerTest, WordsSmbclientWritesAreReadBack) {
    MakeFile(S("a.txt"));
    MakeFile(S("b.txt"));
    MakeFolder(S("dir"));
    ASSERT_TRUE(fs.SetAttributes(L("b.txt"), 0x2));
    ASSERT_EQ(DosShape(GetXattr(S("b.txt"), Dos)), "level 3 0x02");

    // b.txt starts at 0x2: -h takes that off, then +sa adds 0x4 and 0x20, which makes 0x24. The
    // folder's 0x12 is 0x10 for a folder plus 0x2 for hidden.
    Client("setmode a.txt +rh; setmode b.txt -h; setmode b.txt +sa; setmode dir +h");
    EXPECT_EQ(fs.GetAttributes(L("a.txt")), 0x3u);
    EXPECT_EQ(fs.GetAttributes(L("b.txt")), 0x24u);
    EXPECT_EQ(fs.GetAttributes(L("dir")), 0x12u);
    // Samba read the level 3 and wrote its own level 5 over it.
    EXPECT_EQ(ToHex(GetXattr(S("b.txt"), Dos).value_or("").substr(0, 4)), "00000500");
}

TEST_F(SambaPeerTest, EveryKindOfValueReadsAsSambaShowsIt) {
    // text-with-nul.txt states its length of 5 because a plain literal would end before the NUL.
    // In level3.txt the text 0x22 has its NUL at offset 4, so the version stands at 6.
    const struct {
        const char* name;
        bool folder;
        std::string value;  // empty: none
    } cases[] = {
        {"none.txt", false, ""},
        {"wine.txt", false, "0x2"},
        {"text-with-nul.txt", false, std::string("0x21\0", 5)},
        {"level3.txt", false, Hex("3078323200" "00" "0300" "0300" "0000" "01000000" "22000000" "00000000"
                                  "0000000000000000" "0000000000000000" "0000000000000000" "0000000000000000")},
        {"level4.txt", false, Hex("00" "00" "0400" "0400" "0000" "11000000" "07000000" "0000000000000000"
                                  "0000000000000000")},
        // Samba reads the text with sscanf("%x").
        {"bare.txt", false, "22"},
        {"space.txt", false, "0x22 "},
        {"line-feed.txt", false, "0x22\n"},
        {"leading-blank.txt", false, " \t0x6"},
        {"junk-after.txt", false, "0x2g"},
        {"plain-folder", true, ""},
        {"samba-folder", true, "0x12"},
        {"wine-folder", true, "0x2"},
    };
    for (const auto& c : cases) {
        if (c.folder) MakeFolder(S(c.name));
        else MakeFile(S(c.name));
        // An empty value means no attribute at all, not one of zero length.
        if (!c.value.empty()) SetXattr(S(c.name), Dos, c.value);
    }
    MakeFile(S("setmode.txt"));
    Client("setmode setmode.txt +hsr");
    std::vector<std::string> names{"setmode.txt"};
    for (const auto& c : cases) names.push_back(c.name);
    const std::vector<long long> shown = Shown(names);
    // What a walk lists, and so what a list records.
    std::map<std::string, long long> listed;
    DirEntry entry;
    // A successful FindFirst has already filled entry with the first result, hence a loop that
    // records before it calls Next.
    auto search = fs.FindFirst(ListPath(share) + "\\*", entry);
    ASSERT_TRUE(search) << Failure();
    do listed[Show(entry.Name)] = entry.AttributesUnreadable.empty() ? entry.Attributes : -1;
    while (search->Next(entry));
    // Both ways to a word are held against Samba: asking for one path and walking the folder.
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(static_cast<long long>(fs.GetAttributes(L(names[i]))), shown[i]) << names[i];
        EXPECT_EQ(listed[names[i]], shown[i]) << names[i] << " as listed";
    }
}

// Values Samba itself cannot read: a list gets no row of them (the walk
// says why), and a restore or verify row is NG and leaves the value as it is.
TEST_F(SambaPeerTest, ValuesSambaCannotReadAreNeitherRecordedNorRewritten) {
    // truncated.txt ends after 14 bytes, two bytes into the word that starts at offset 12.
    // over256.txt has 16 + 8 + 233 = 257 bytes. version7.txt is as long as a level 5 value with
    // its creation time, 24 bytes, but names another version.
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"truncated.txt", Hex("0000050005000000110000000600")},
        {"version7.txt", Hex("000007000700000011000000060000000000000000000000")},
        {"over256.txt", Hex("00000500050000001100000006000000" "0000000000000000") + std::string(233, '\0')},
        {"level2-no-name.txt", Hex("30783100" "0200" "0200" "00000000" "01000000" "00000000" "0000000000000000"
                                   "0000000000000000" "0900000000000000" "0000000000000000" "0000000000000000")},
        {"no-number.txt", "zz"},
    };
    RunEvents events;
    OptionSet options;
    UsePathAndLetterRows(options);
    for (const auto& c : cases) {
        MakeFile(S(c.name));
        SetXattr(S(c.name), Dos, c.value);
    }
    std::map<std::string, std::string> why;
    DirEntry entry;
    auto search = fs.FindFirst(ListPath(share) + "\\*", entry);
    ASSERT_TRUE(search) << Failure();
    do why[Show(entry.Name)] = Show(entry.AttributesUnreadable);
    while (search->Next(entry));
    for (const auto& c : cases) {
        EXPECT_NE(why[c.name].find("user.DOSATTRIB"), std::string::npos) << c.name << ": " << why[c.name];
        // A row without letters and one that sets H must both be refused.
        for (const char* letters : {"", "H"}) {
            // Drops the message of the round before, so the check that ends this round can't pass
            // on an old text.
            fs.ClearFailure();
            AnsiString text;
            EXPECT_EQ(RestoreFileAttributes(fs, events, options, {L(c.name), letters}, text), NotFound)
                << c.name << " under \"" << letters << "\"";
            EXPECT_EQ(RowRestorer(fs, events, options).Verify({L(c.name), letters}, text), VerifyResult::NotFound)
                << c.name;
            EXPECT_NE(Failure().find("user.DOSATTRIB"), std::string::npos) << c.name << ": " << Failure();
        }
        // Compared byte for byte after both rounds, so a rewrite in another form with the same
        // meaning would show too.
        EXPECT_EQ(ToHex(GetXattr(S(c.name), Dos).value_or("")), ToHex(c.value)) << c.name;
    }
}

// A file whose value has D shows as a folder to Samba's clients; a restore
// that writes its value takes D off, as Samba's own write does.
TEST_F(SambaPeerTest, ARestoreTakesTheFolderBitOffAFile) {
    RunEvents events;
    OptionSet options;
    UsePathAndLetterRows(options);
    // Both values hold 0x12, folder and hidden; in level5.txt it stands at offset 12. The letters
    // replace the whole word: A gives 0x20 without the former 0x2, and HS gives 0x2 + 0x4 = 0x6.
    const struct {
        const char* name;
        std::string value;
        const char* letters;
        long long shownAfter;
    } cases[] = {
        {"text.txt", "0x12", "A", 0x20},
        {"level5.txt", Hex("00000500050000001100000012000000" "56ddaf69108ddd01"), "HS", 0x6},
    };
    std::vector<std::string> names;
    for (const auto& c : cases) {
        MakeFile(S(c.name));
        SetXattr(S(c.name), Dos, c.value);
        names.push_back(c.name);
    }
    // Makes sure that Samba sees the folder bit beforehand; otherwise the test could pass on files
    // that never showed it.
    const std::vector<long long> before = Shown(names);
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_TRUE(before[i] & 0x10) << names[i] << ": Samba shows it as a folder first";
    for (const auto& c : cases) {
        AnsiString text;
        EXPECT_EQ(RestoreFileAttributes(fs, events, options, {L(c.name), c.letters}, text), Restored) << c.name;
    }
    // Asked again in the same order, so index i means the same file in names, cases and after.
    const std::vector<long long> after = Shown(names);
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(after[i], cases[i].shownAfter) << names[i];
}

}  // namespace
}  // namespace posixtest
