/*
 * Decides whether a path lies on a remote file system, from the magic number statfs gives. NFS and
 * SMB numbers settle it at once; FUSE serves both local and remote file systems, so its mount is
 * looked up in mountinfo by device number and judged by type and source.
 */
#include "NetworkMounts.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace posixfiles {

namespace {
constexpr unsigned long NfsMagic = 0x6969;
constexpr unsigned long CifsMagic = 0xFF534D42;
constexpr unsigned long Smb2Magic = 0xFE534D42;
constexpr unsigned long SmbMagic = 0x517B;
constexpr unsigned long FuseMagic = 0x65735546;
}  // namespace

bool NetworkMount(unsigned long magic, const std::string& mountType, const std::string& mountSource) {
    switch (magic) {
    case NfsMagic:
    case CifsMagic:
    case Smb2Magic:
    case SmbMagic:
        return true;
    case FuseMagic:
        break;
    default:
        return false;
    }
    if (mountType == "fuseblk") return false;
    for (const char* local : {"fuse.ntfs-3g", "fuse.lowntfs-3g", "fuse.ntfs"})
        if (mountType == local) return false;
    // An empty source counts as remote, since nothing shows a local image file.
    if (mountType == "fuse") return mountSource.empty() || mountSource[0] != '/';
    return true;
}

bool MountOfDevice(const std::string& mountinfo, unsigned major, unsigned minor, std::string& type,
                   std::string& source) {
    // "36 35 98:0 /root /mnt rw - ext3 /dev/root rw": the third field is
    // the device; after " - " come the type and the source.
    std::istringstream lines(mountinfo);
    for (std::string line; std::getline(lines, line);) {
        unsigned a = 0, b = 0;
        int at = 0;
        // sscanf does not count %*s or %n, so 2 means both device numbers were read.
        if (std::sscanf(line.c_str(), "%*s %*s %u:%u%n", &a, &b, &at) != 2 || a != major || b != minor) continue;
        // The number of fields before the separator varies, so it is searched for; the first
        // matching line with one wins.
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream rest(line.substr(dash + 3));
        type.clear();
        source.clear();
        rest >> type >> source;
        return true;
    }
    return false;
}

bool OnNetworkMount(const std::string& native) {
    struct statfs fs;
    if (statfs(native.c_str(), &fs) != 0) return false;
    const unsigned long magic = static_cast<unsigned long>(fs.f_type);
    std::string type, source;
    if (magic == FuseMagic) {
        struct stat st;
        if (stat(native.c_str(), &st) != 0) return false;
        std::ifstream in("/proc/self/mountinfo");
        std::stringstream text;
        text << in.rdbuf();
        // The result can be ignored: without a matching line both strings stay empty, and
        // NetworkMount takes such a FUSE mount as remote.
        MountOfDevice(text.str(), major(st.st_dev), minor(st.st_dev), type, source);
    }
    return NetworkMount(magic, type, source);
}

}  // namespace posixfiles
