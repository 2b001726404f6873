// List creation against bare enumeration of the same tree, on the fake file
// services. One line per case:
//   <case> entries/s=<n> ratio=<t_list/t_enum> mem=<heap high-water growth / list bytes>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
        listBytes = static_cast<double>(outcome.List.size());
    });

    std::printf("%s entries/s=%.0f ratio=%.2f mem=%.2f\n", name, static_cast<double>(entries) / listSeconds,
                listSeconds / enumSeconds, growth / listBytes);
}

}  // namespace

int main() {
    RunCase("walk_10000", 100, 7);
    RunCase("walk_100000", 1000, 3);
    RunCase("walk_1000000", 10000, 1);
    return 0;
}
