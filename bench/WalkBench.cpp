// List creation against bare enumeration of the same tree, on the fake file
// services. One line per case:
//   <case> entries/s=<n> ratio=<t_list/t_enum> mem=<heap high-water growth / list bytes>
// and, for a million entries, the memory goal: the resident size may grow by
// at most twice the list's bytes + 30 MB while the list is made and saved
// (the fake's copy of the saved file included; the tree itself, standing in
// for the disk, is there before):
//   walk-fake-1m seconds=<s> entries/s=<n> list_mb=<n> heap_growth/list=<n>
//                rss_growth_mb=<n> rss_growth/list=<n> goal_mb=<n> holds|NOT MET
// Give case names as arguments to run only those.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "BenchSupport.h"
#include "filelist/FileListMaker.h"
#include "platform/files/fake/FakeFileSystem.h"
#include "settings/OptionSet.h"

namespace {

// Root with `folders` folders of 99 files each: folders * 100 entries.
void BuildTree(FakeFileSystem& fs, const AnsiString& root, int folders) {
    fs.AddFolder(root, 0, 126000000000000000ULL);
    char name[64];
    for (int d = 0; d < folders; ++d) {
        std::snprintf(name, sizeof name, "\\folder%05d", d);
        const AnsiString folder = root + name;
        fs.AddFolder(folder, d % 3 == 0 ? 0x2u : 0u, 126000000000000000ULL + d);
        for (int f = 0; f < 99; ++f) {
            std::snprintf(name, sizeof name, "\\file%05d_%02d.txt", d, f);
            fs.AddFile(folder + name, 0x20u | (f % 7 == 0 ? 0x1u : 0u), 126000000000000000ULL + d * 100 + f);
        }
    }
}

std::size_t Enumerate(FileSystem& files, const AnsiString& folder) {
    std::size_t count = 0;
    DirEntry entry;
    auto search = files.FindFirst(folder + "*", entry);
    if (!search) return 0;
    do {
        if (entry.Name == "." || entry.Name == "..") continue;
        ++count;
        if (entry.Attributes & 0x10) count += Enumerate(files, folder + entry.Name + "\\");
    } while (search->Next(entry));
    return count;
}

double BestSeconds(int runs, const std::function<void()>& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void RunCase(const char* name, int folders, int runs) {
    FakeFileSystem fs;
    fs.SetRecording(false);
    BuildTree(fs, "D:\\tree", folders);
    fs.AddFolder("E:\\out");

    std::size_t entries = 0;
    const double enumSeconds = BestSeconds(runs, [&] { entries = Enumerate(fs, "D:\\tree\\"); });

    RunEvents events;
    double growth = 0;
    double listBytes = 0;
    const double listSeconds = BestSeconds(runs, [&] {
        const std::size_t before = bench::StartHeapPeak();
        const FileListOutcome outcome = CreateFileList(fs, events, ListKind::Relative, "D:\\tree", "E:\\out\\list.csv");
        growth = std::max(growth, static_cast<double>(bench::HeapPeak() - before));
        listBytes = static_cast<double>(outcome.List.Size());
    });

    std::printf("%s entries/s=%.0f ratio=%.2f mem=%.2f\n", name, static_cast<double>(entries) / listSeconds,
                listSeconds / enumSeconds, growth / listBytes);
}

// One walk of a million entries (10,000 folders of 99 files and the root's
// own row), first in the program, so that no heap freed by an earlier case
// hides the walk's growth in resident size.
void RunMillionCase(const char* name) {
    FakeFileSystem fs;
    fs.SetRecording(false);
    BuildTree(fs, "D:\\tree", 10000);
    fs.AddFolder("E:\\out");
    RunEvents events;

    bool reset = false;
    const std::size_t heapBefore = bench::StartHeapPeak();
    const std::size_t rssBefore = bench::StartRssPeak(&reset);
    const auto start = bench::Clock::now();
    FileListOutcome outcome = CreateFileList(fs, events, ListKind::Relative, "D:\\tree", "E:\\out\\list.csv");
    const double seconds = bench::SecondsSince(start);
    const double heapGrowth = static_cast<double>(bench::HeapPeak() - heapBefore);
    const double rssGrowth = static_cast<double>(bench::RssPeak() - rssBefore);
    const double listBytes = static_cast<double>(outcome.List.Size());
    const double goal = 2 * listBytes + 30.0 * 1024 * 1024;
    const double mb = 1024.0 * 1024.0;
    std::printf("%s seconds=%.2f entries/s=%.0f list_mb=%.1f heap_growth/list=%.2f rss_growth_mb=%.1f "
                "rss_growth/list=%.2f goal_mb=%.1f %s%s\n",
                name, seconds, static_cast<double>(outcome.Rows) / seconds, listBytes / mb, heapGrowth / listBytes,
                rssGrowth / mb, rssGrowth / listBytes, goal / mb, rssGrowth <= goal ? "holds" : "NOT MET",
                reset ? "" : " (resident peak counted from the start: clear_refs refused)");
    std::fflush(stdout);
}

bool Wanted(int argc, char** argv, const char* name) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (Wanted(argc, argv, "walk-fake-1m")) RunMillionCase("walk-fake-1m");
    if (Wanted(argc, argv, "walk_10000")) RunCase("walk_10000", 100, 7);
    if (Wanted(argc, argv, "walk_100000")) RunCase("walk_100000", 1000, 3);
    if (Wanted(argc, argv, "walk_1000000")) RunCase("walk_1000000", 10000, 1);
    return 0;
}
