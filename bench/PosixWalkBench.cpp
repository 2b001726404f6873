// List rows of a real tree on the local disk through the posix file
// services, against a bare C walk of the same tree: readdir, lstat and
// lgetxattr(user.DOSATTRIB) on full paths. One line per case:
//   <case> entries/s=<n> ratio=<t_walk/t_bare> mem=<heap high-water growth / list bytes>
// The tree (folders of 99 files, every third folder and seventh file with a
// value) is made under $TMPDIR and removed afterwards; times are the best of
// several runs, so the tree is in the page cache.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "filelist/FolderWalk.h"
#include "platform/files/posix/PosixFileSystem.h"
#include "engine/RunEvents.h"

namespace {

void MakeTree(const std::string& root, int folders) {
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

// What any program that lists a tree with its DOS attributes does at least.
std::size_t BareWalk(const std::string& folder) {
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
        if (S_ISDIR(st.st_mode)) subfolders.push_back(path);
    }
    closedir(dir);
    for (const std::string& sub : subfolders) count += BareWalk(sub);
    return count;
}

void RunCase(const char* name, int folders, int runs) {
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/kovira-walk-bench.XXXXXX";
    if (!mkdtemp(root.data())) return;
    MakeTree(root, folders);

    std::size_t entries = 0;
    const double bareSeconds = bench::BestSeconds(runs, [&] { entries = BareWalk(root); });

    PosixFileSystem files;
    RunEvents events;
    AnsiString rootPath = root;
    for (char& c : rootPath)
        if (c == '/') c = '\\';
    rootPath = filelist::MakeRootPath(rootPath);
    double growth = 0;
    std::size_t listBytes = 0;
    const double walkSeconds = bench::BestSeconds(runs, [&] {
        AnsiString list;
        const std::size_t before = bench::StartHeapPeak();
        filelist::FolderWalk walk(files, events, ListKind::Relative, rootPath.size(), list);
        walk.AddFolderTree(rootPath);
        growth = std::max(growth, static_cast<double>(bench::HeapPeak() - before));
        listBytes = list.size();
    });
    std::system(("rm -rf '" + root + "'").c_str());

    std::printf("%s entries/s=%.0f ratio=%.2f mem=%.2f\n", name, static_cast<double>(entries) / walkSeconds,
                walkSeconds / bareSeconds, growth / static_cast<double>(listBytes));
}

}  // namespace

int main() {
    RunCase("posix_walk_10000", 100, 7);
    RunCase("posix_walk_100000", 1000, 3);
    return 0;
}
