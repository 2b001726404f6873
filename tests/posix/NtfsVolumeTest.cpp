// The posix file services on a real NTFS volume: an image made by mkntfs,
// mounted with ntfs-3g (lib-ntfs.sh). What the services write is read back
// after unmounting by ntfsinfo, which reads $STANDARD_INFORMATION itself.
// Needs root and the ntfs-3g package; skips and says why without them.

#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <unistd.h>

#include <iterator>
#include <map>
#include <vector>

#include "PosixTestSupport.h"
#include "platform/files/posix/PosixFileSystem.h"
#include "platform/text/Cp932.h"
#include "engine/RunEvents.h"
#include "restore/FileRestore.h"

namespace posixtest {
namespace {

class NtfsVolumeTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (Shell("ntfs_unavailable", &why)) GTEST_SKIP() << "no NTFS volume here: " << why;
        ASSERT_TRUE(Shell("ntfs_mount " + Quote(dir.Path()))) << "could not mount an NTFS image";
        mounted = true;
    }
    void TearDown() override {
        if (mounted) Unmount();
    }
    void Unmount() {
        mounted = false;
        ASSERT_TRUE(Shell("ntfs_umount " + Quote(dir.Path())));
    }
    // The word in $STANDARD_INFORMATION of `inside` ("/a.txt"), from the
    // unmounted image.
    long long Recorded(const std::string& inside) {
        std::string out;
        EXPECT_TRUE(Shell("ntfs_attributes " + Quote(dir.Path()) + " " + Quote(inside), &out)) << inside;
        return ParseHexWord(out);
    }
    std::string M(const std::string& name) const { return dir / ("mnt/" + name); }
    AnsiString L(const std::string& name) const { return ListPath(name.empty() ? dir / "mnt" : M(name)); }
    std::string Failure() const { return Show(fs.LastFailure()); }

    TempFolder dir;
    PosixFileSystem fs;
    bool mounted = false;
};

TEST_F(NtfsVolumeTest, WordsGoToTheVolumesOwnAttributes) {
    const struct {
        const char* name;
        bool folder;
        std::uint32_t word, readBack;
        long long onDisk;
    } cases[] = {
        {"a.txt", false, 0x27, 0x27, 0x27},
        {"b.txt", false, 0x80, 0x80, 0x0},
        {"c.txt", false, 0x4837, 0x27, 0x27},  // C, E and D are no business of SetAttributes
        {"表.txt", false, 0x2, 0x2, 0x2},
        {"d", true, 0x17, 0x17, 0x7},
    };
    for (const auto& c : cases) {
        if (c.folder) MakeFolder(M(c.name));
        else MakeFile(M(c.name));
        EXPECT_TRUE(fs.SetAttributes(L(c.name), c.word)) << c.name << ": " << Failure();
        EXPECT_EQ(fs.GetAttributes(L(c.name)), c.readBack) << c.name;
    }
    std::map<std::string, std::uint32_t> listed;
    DirEntry entry;
    auto search = fs.FindFirst(L("") + "\\*", entry);
    ASSERT_TRUE(search) << Failure();
    do listed[Show(entry.Name)] = entry.Attributes;
    while (search->Next(entry));
    search.reset();
    for (const auto& c : cases) {
        EXPECT_EQ(listed[c.name], c.readBack) << c.name << " as listed";
        EXPECT_FALSE(GetXattr(M(c.name), "user.DOSATTRIB")) << c.name << ": no Samba value on NTFS";
    }

    Unmount();
    for (const auto& c : cases) EXPECT_EQ(Recorded(std::string("/") + c.name), c.onDisk) << c.name;
}

TEST_F(NtfsVolumeTest, CompressionIsTakenOnFoldersAndRefusedOnFiles) {
    MakeFolder(M("packed"));
    MakeFolder(M("unpacked"));
    MakeFile(M("a.txt"));
    EXPECT_TRUE(fs.SetCompression(L("packed"), 1)) << Failure();
    EXPECT_EQ(fs.GetAttributes(L("packed")), 0x830u);  // ntfs-3g gives new folders A
    EXPECT_TRUE(fs.SetAttributes(L("packed"), 0x12));
    EXPECT_EQ(fs.GetAttributes(L("packed")), 0x812u) << "SetAttributes left C alone";
    EXPECT_TRUE(fs.SetCompression(L("unpacked"), 1));
    EXPECT_TRUE(fs.SetCompression(L("unpacked"), 0));
    EXPECT_EQ(fs.GetAttributes(L("unpacked")), 0x30u);
    EXPECT_EQ(fs.LastFailure(), "");

    EXPECT_FALSE(fs.SetCompression(L("a.txt"), 1));
    EXPECT_NE(Failure().find("the driver did not change the compression state"), std::string::npos) << Failure();
    // Named as a Linux user names it.
    EXPECT_NE(Failure().find(M("a.txt") + ": "), std::string::npos) << Failure();
    EXPECT_EQ(fs.GetAttributes(L("a.txt")), 0x20u);

    Unmount();
    EXPECT_EQ(Recorded("/packed"), 0x802);
    EXPECT_EQ(Recorded("/unpacked"), 0x20);
    EXPECT_EQ(Recorded("/a.txt"), 0x20);
}

TEST_F(NtfsVolumeTest, RestoreRowsOnNtfs) {
    RunEvents events;  // no crypt calls on these volumes
    MakeFile(M("a.txt"));
    MakeFile(M("b.txt"), "two");
    MakeFolder(M("d"));
    OptionSet options;
    UsePathAndLetterRows(options);
    const struct {
        const char* name;
        const char* object;
        const char* letters;
        RestoreResult result;
        const char* failurePart;  // nullptr: none
    } rows[] = {
        {"AllFour", "a.txt", "RHSA", Restored, nullptr},
        {"NoneLeft", "a.txt", "", Restored, nullptr},
        {"HiddenCompressedFolder", "d", "HC", Restored, nullptr},
        {"CompressedFile", "a.txt", "AC", NotApplied, "compress"},
        {"EncryptedFile", "a.txt", "HSE", NotApplied, "encrypt"},
        // Windows would keep it a file; ntfs-3g would show a socket.
        {"SystemWithoutHiddenOnAOneByteFile", "a.txt", "S", NotApplied, "a pipe or a socket"},
        {"SystemWithoutHiddenOnALongerFile", "b.txt", "S", Restored, nullptr},
    };
    for (const auto& r : rows) {
        fs.ClearFailure();
        AnsiString text;
        EXPECT_EQ(RestoreFileAttributes(fs, events, options, {L(r.object), r.letters}, text), r.result) << r.name;
        if (r.failurePart) {
            EXPECT_NE(Failure().find(r.failurePart), std::string::npos) << r.name << ": " << Failure();
        } else {
            EXPECT_EQ(Failure(), "") << r.name;
        }
    }

    Unmount();
    EXPECT_EQ(Recorded("/d"), 0x802);
    EXPECT_EQ(Recorded("/a.txt"), 0x0);
    EXPECT_EQ(Recorded("/b.txt"), 0x4);
}

// ntfs-3g keeps links, pipes and sockets made on Linux as small files whose
// S makes them what they are: a restore that cleared S would leave plain
// files. Whatever a row asks of them, none is written, and the row is NG
// with the reason; nor does S go to a plain file that ntfs-3g would then
// show as a link.
TEST_F(NtfsVolumeTest, LinksPipesAndSocketsAreNeverWritten) {
    RunEvents events;
    OptionSet options;
    UsePathAndLetterRows(options);
    MakeFile(M("target.txt"), "hello");
    MakeSpecials(dir / "mnt");
    // "IntxLNK\1" and the target "doc" in UTF-16: an Interix link's data.
    MakeFile(M("image.txt"), std::string("IntxLNK\1d\0o\0c\0", 14));
    std::vector<std::string> names(std::begin(SpecialNames), std::end(SpecialNames));
    std::map<std::string, std::string> kind, word;
    for (const std::string& name : names) {
        kind[name] = KindOf(M(name));
        word[name] = ToHex(GetXattr(M(name), "system.ntfs_attrib_be").value_or(""));
        ASSERT_EQ(word[name], "00000024") << name << ": ntfs-3g keeps it with S";
    }
    for (const std::string& name : names) {
        for (const char* letters : {"", "R", "H", "S", "A", "RHSA"}) {
            fs.ClearFailure();
            AnsiString text;
            EXPECT_EQ(RestoreFileAttributes(fs, events, options, {L(name), letters}, text), NotApplied)
                << name << " under \"" << letters << "\"";
            EXPECT_NE(Failure().find("attributes are not written to"), std::string::npos) << name << ": " << Failure();
            EXPECT_EQ(KindOf(M(name)), kind[name]) << name << " under \"" << letters << "\"";
            EXPECT_EQ(ToHex(GetXattr(M(name), "system.ntfs_attrib_be").value_or("")), word[name]) << name;
        }
        EXPECT_FALSE(fs.SetCompression(L(name), 1)) << name;
    }
    fs.ClearFailure();
    AnsiString text;
    EXPECT_EQ(RestoreFileAttributes(fs, events, options, {L("image.txt"), "SA"}, text), NotApplied);
    EXPECT_NE(Failure().find("Interix"), std::string::npos) << Failure();
    EXPECT_EQ(KindOf(M("image.txt")), "file 14 bytes");
    EXPECT_EQ(KindOf(M("target.txt")), "file 5 bytes");
    EXPECT_EQ(fs.GetAttributes(L("target.txt")), 0x20u);
}

// An object replaced by a link after it was looked at: the word goes
// nowhere, neither to the link (which it would turn into a plain file) nor
// to the link's target.
TEST_F(NtfsVolumeTest, AnObjectSwappedForALinkIsNotWrittenThrough) {
    RunEvents events;
    OptionSet options;
    UsePathAndLetterRows(options);
    MakeFile(M("target.txt"), "hello");
    MakeFile(M("a.txt"), "two");
    MakeFile(M("b.txt"), "two");
    ASSERT_EQ(fs.GetAttributes(L("a.txt")), 0x20u);
    ASSERT_EQ(unlink(M("a.txt").c_str()), 0);
    ASSERT_EQ(symlink("target.txt", M("a.txt").c_str()), 0);
    // The services remember what they saw of a.txt for the write after the read.
    EXPECT_FALSE(fs.SetAttributes(L("a.txt"), 0x0));
    EXPECT_NE(Failure().find("replaced by something else"), std::string::npos) << Failure();
    EXPECT_EQ(KindOf(M("a.txt")), "link -> target.txt");

    // Swapped between the walk and the restore: the restore looks again.
    ASSERT_EQ(unlink(M("b.txt").c_str()), 0);
    ASSERT_EQ(symlink("target.txt", M("b.txt").c_str()), 0);
    fs.ClearFailure();
    AnsiString text;
    EXPECT_EQ(RestoreFileAttributes(fs, events, options, {L("b.txt"), "H"}, text), NotApplied);
    EXPECT_NE(Failure().find("symbolic link"), std::string::npos) << Failure();
    EXPECT_EQ(KindOf(M("b.txt")), "link -> target.txt");
    EXPECT_EQ(fs.GetAttributes(L("target.txt")), 0x20u);

    Unmount();
    EXPECT_EQ(Recorded("/target.txt"), 0x20);
}

// The driver decides what the word becomes: what SetAttributes wrote is
// never taken for what a read gives, even right after it.
TEST_F(NtfsVolumeTest, TheWordIsReadFromTheDriverAfterEveryWrite) {
    MakeFile(M("a.txt"), "two");
    ASSERT_TRUE(fs.SetAttributes(L("a.txt"), 0x2)) << Failure();
    SetXattr(M("a.txt"), "system.ntfs_attrib_be", Hex("00000021"));  // another writer: R A
    EXPECT_EQ(fs.GetAttributes(L("a.txt")), 0x21u);
}

// Objects of the volume and of the disk it is mounted on, in turns, through
// one instance: each device keeps its own store.
TEST_F(NtfsVolumeTest, EachDeviceKeepsItsOwnStore) {
    const std::string beside = dir / "beside.txt";
    MakeFile(beside);
    if (lsetxattr(beside.c_str(), "user.kovira.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << dir.Path() << " keeps no user extended attributes";
    MakeFile(M("a.txt"), "two");
    const AnsiString disk = ListPath(beside);
    EXPECT_EQ(fs.GetAttributes(disk), 0x80u);
    EXPECT_EQ(fs.GetAttributes(L("a.txt")), 0x20u);  // ntfs-3g gives new files A
    EXPECT_TRUE(fs.SetAttributes(disk, 0x2)) << Failure();
    EXPECT_TRUE(fs.SetAttributes(L("a.txt"), 0x3)) << Failure();
    EXPECT_EQ(fs.GetAttributes(disk), 0x2u);
    EXPECT_EQ(fs.GetAttributes(L("a.txt")), 0x3u);
    EXPECT_EQ(DosShape(GetXattr(beside, "user.DOSATTRIB")), "level 3 0x02");
    EXPECT_FALSE(GetXattr(M("a.txt"), "user.DOSATTRIB")) << "no Samba value on NTFS";

    Unmount();
    EXPECT_EQ(Recorded("/a.txt"), 0x3);
}

TEST_F(NtfsVolumeTest, LinksOnNtfsAreListedAsReparsePointsAndNotFollowed) {
    MakeFile(M("a.txt"));
    MakeFolder(M("d"));
    ASSERT_EQ(symlink("d", M("link").c_str()), 0);
    std::map<std::string, std::uint32_t> listed;
    DirEntry entry;
    auto search = fs.FindFirst(L("") + "\\*", entry);
    ASSERT_TRUE(search) << Failure();
    do listed[Show(entry.Name)] = entry.Attributes;
    while (search->Next(entry));
    EXPECT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed["a.txt"], 0x20u);
    EXPECT_EQ(listed["d"], 0x30u);
    EXPECT_TRUE(listed["link"] & 0x400) << std::hex << listed["link"];
    EXPECT_FALSE(listed["link"] & fileattr::Directory) << std::hex << listed["link"];
    EXPECT_EQ(fs.GetAttributes(L("link")), listed["link"]);

    // The volume's root: ntfs-3g reports it hidden and system, as Windows does.
    auto own = fs.FindFirst(L("") + "\\.", entry);
    ASSERT_TRUE(own) << Failure();
    EXPECT_EQ(entry.Attributes, 0x36u);
}

}  // namespace
}  // namespace posixtest
