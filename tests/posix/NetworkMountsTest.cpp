// Which Linux file systems count as a round trip away (NetworkMounts.h):
// NFS, CIFS and SMB by their statfs type, FUSE unless its mount is a local
// disk's; the mount of a device read from mountinfo's text; and the answer
// for the test's own folder and, as root, a real ntfs-3g volume (FUSE, a
// local disk).
#include <gtest/gtest.h>

#include "PosixTestSupport.h"
#include "platform/files/posix/NetworkMounts.h"
#include "platform/files/posix/PosixFileSystem.h"

namespace posixtest {
namespace {

TEST(NetworkMounts, NetworkTypesAndFuseMountsOfNoLocalDiskAreRoundTrips) {
    struct Case {
        const char* name;
        unsigned long magic;
        const char* type;
        const char* source;
        bool network;
    } cases[] = {
        {"nfs", 0x6969, "nfs4", "srv:/export", true},
        {"cifs", 0xFF534D42, "cifs", "//srv/share", true},
        {"smb2", 0xFE534D42, "smb3", "//srv/share", true},
        {"smbfs", 0x517B, "smbfs", "//srv/share", true},
        {"sshfs", 0x65735546, "fuse.sshfs", "user@srv:/data", true},
        {"rclone", 0x65735546, "fuse.rclone", "remote:", true},
        {"old sshfs, no subtype", 0x65735546, "fuse", "sshfs#user@srv:", true},
        {"fuse, mount unknown", 0x65735546, "", "", true},
        {"ntfs-3g on a device", 0x65735546, "fuseblk", "/dev/sdb1", false},
        {"ntfs-3g by name", 0x65735546, "fuse.ntfs-3g", "/dev/sdb1", false},
        {"lowntfs-3g", 0x65735546, "fuse.lowntfs-3g", "/dev/sdb1", false},
        {"ntfs-3g on an image", 0x65735546, "fuse", "/srv/vol.img", false},
        {"ext4", 0xEF53, "ext4", "/dev/sda1", false},
        {"tmpfs", 0x01021994, "tmpfs", "tmpfs", false},
        {"kernel ntfs3", 0x7366746E, "ntfs3", "/dev/sdb1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.network, posixfiles::NetworkMount(c.magic, c.type, c.source)) << c.name;
}

TEST(NetworkMounts, TheMountOfADeviceIsFoundInMountinfo) {
    const std::string mountinfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "50 22 0:44 / /mnt/ntfs rw,relatime - fuse /srv/vol.img rw,user_id=0,group_id=0\n"
        "51 22 0:45 / /mnt/remote rw,nosuid shared:7 master:2 - fuse.sshfs user@srv:/data rw\n"
        "52 22 0:4 / /mnt/odd rw - \n";
    struct Case {
        unsigned major, minor;
        bool found;
        const char* type;
        const char* source;
    } cases[] = {
        {8, 1, true, "ext4", "/dev/sda1"},
        {0, 44, true, "fuse", "/srv/vol.img"},
        {0, 45, true, "fuse.sshfs", "user@srv:/data"},
        {0, 4, true, "", ""},
        {0, 46, false, "", ""},
        {4, 4, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + ":" + std::to_string(c.minor));
        std::string type = "?", source = "?";
        ASSERT_EQ(c.found, posixfiles::MountOfDevice(mountinfo, c.major, c.minor, type, source));
        if (!c.found) continue;
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(c.source, source);
    }
}

TEST(NetworkMounts, TheLocalDiskAndAnNtfs3gVolumeAreNoRoundTrips) {
    TempFolder dir;
    FileSystem& files = PosixFiles();
    EXPECT_FALSE(files.RoundTrips(ListPath(dir.Path())));
    EXPECT_FALSE(files.RoundTrips(ListPath(dir / "missing")));
    std::string why;
    if (Shell("ntfs_unavailable", &why)) GTEST_SKIP() << "no NTFS volume here: " << why;
    ASSERT_TRUE(Shell("ntfs_mount " + Quote(dir.Path()))) << "could not mount an NTFS image";
    MakeFolder(dir / "mnt/d");
    const bool folder = files.RoundTrips(ListPath(dir / "mnt/d"));
    const bool root = files.RoundTrips(ListPath(dir / "mnt"));
    EXPECT_TRUE(Shell("ntfs_umount " + Quote(dir.Path())));
    EXPECT_FALSE(folder);
    EXPECT_FALSE(root);
}

}  // namespace
}  // namespace posixtest
