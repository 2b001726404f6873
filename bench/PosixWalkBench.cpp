// List rows of a real tree on the local disk through the posix file
// services, against a bare C walk of the same tree: readdir, lstat and
// lgetxattr(user.DOSATTRIB) on full paths. One line per case:
//   <case> entries/s=<n> ratio=<t_walk/t_bare> mem=<heap high-water growth / list bytes>
// The tree (folders of 99 files, every third folder and seventh file with a
// value) is made under $TMPDIR and removed afterwards; times are the best of
// several runs, so the tree is in the page cache.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchSupport.h"
#include "PosixTree.h"
#include "filelist/FolderWalk.h"
#include "platform/files/posix/PosixFileSystem.h"
#include "engine/RunEvents.h"

namespace {

void RunCase(const char* name, int folders, int runs) {
    const std::string root = bench::MakeTempFolder("kovira-walk-bench");
    if (root.empty()) return;
    bench::MakePosixTree(root, folders);

    std::size_t entries = 0;
    const double bareSeconds = bench::BestSeconds(runs, [&] { entries = bench::BareWalk(root); });

    PosixFileSystem files;
    RunEvents events;
    AnsiString rootPath = root;
    for (char& c : rootPath)
        if (c == '/') c = '\\';
    rootPath = filelist::MakeRootPath(rootPath);
    double growth = 0;
    std::size_t listBytes = 0;
    const double walkSeconds = bench::BestSeconds(runs, [&] {
        TextBlocks list;
        const std::size_t before = bench::StartHeapPeak();
        filelist::FolderWalk walk(files, events, ListKind::Relative, rootPath.size(), list);
        walk.AddFolderTree(rootPath);
        growth = std::max(growth, static_cast<double>(bench::HeapPeak() - before));
        listBytes = list.Size();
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
