#pragma once
// A tree of real files on the local disk for the Linux benchmarks, and the
// bare C walk they are measured against.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// `folders` folders of 99 files each below `root` (folders + folders * 99
// entries); every third folder and every seventh file has a user.DOSATTRIB
// text, as Samba or Wine would leave it.
inline void MakePosixTree(const std::string& root, int folders) {
    char name[64];
    for (int d = 0; d < folders; ++d) {
        std::snprintf(name, sizeof name, "/folder%05d", d);
        const std::string folder = root + name;
        mkdir(folder.c_str(), 0755);
        if (d % 3 == 0) lsetxattr(folder.c_str(), "user.DOSATTRIB", "0x2", 3, 0);
        for (int f = 0; f < 99; ++f) {
            std::snprintf(name, sizeof name, "/file%05d_%02d.txt", d, f);
            const std::string file = folder + name;
            if (FILE* out = std::fopen(file.c_str(), "w")) std::fclose(out);
            if (f % 7 == 0) lsetxattr(file.c_str(), "user.DOSATTRIB", "0x21", 4, 0);
        }
    }
}

// What any program that lists a tree with its DOS attributes does at least:
// readdir, lstat and lgetxattr on full paths. Calls `seen` with each
// entry's path; returns the number of entries.
template <class F>
std::size_t BareWalk(const std::string& folder, F&& seen) {
    std::size_t count = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> subfolders;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2]))) continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        char value[256];
        if (lgetxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value) < 0) value[0] = 0;
        ++count;
        seen(path);
        if (S_ISDIR(st.st_mode)) subfolders.push_back(path);
    }
    closedir(dir);
    for (const std::string& sub : subfolders) count += BareWalk(sub, seen);
    return count;
}

inline std::size_t BareWalk(const std::string& folder) {
    return BareWalk(folder, [](const std::string&) {});
}

// A fresh folder under $TMPDIR (or /tmp); empty when none can be made.
inline std::string MakeTempFolder(const char* stem) {
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + ".XXXXXX";
    return mkdtemp(root.data()) ? root : std::string();
}

}  // namespace bench
