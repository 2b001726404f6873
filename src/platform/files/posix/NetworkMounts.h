#pragma once
// Whether a Linux path lies on a file system where each call is a round trip
// to another machine (NFS, CIFS/SMB, a FUSE file system such as sshfs), so a
// run there keeps more requests in flight than the machine has cores.
//
// FUSE serves local disks too: ntfs-3g is FUSE. Its mount type tells them
// apart: "fuseblk" is a block device's, "fuse.ntfs-3g" and its kin are NTFS
// drivers, and a bare "fuse" whose source is a Linux path (ntfs-3g on an
// image file) is a local file's; any other FUSE counts as remote.

#include <string>

namespace posixfiles {

// The decision for a file system of statfs type `magic`; `mountType` and
// `mountSource` are its mount's (/proc/self/mountinfo), asked only for FUSE.
bool NetworkMount(unsigned long magic, const std::string& mountType, const std::string& mountSource);

// The type and source of the mount of device major:minor in the text of
// /proc/self/mountinfo; false when no line has it.
bool MountOfDevice(const std::string& mountinfo, unsigned major, unsigned minor, std::string& type,
                   std::string& source);

// NetworkMount of the file system that holds `native` (a Linux path);
// false when it cannot be looked at.
bool OnNetworkMount(const std::string& native);

}  // namespace posixfiles
