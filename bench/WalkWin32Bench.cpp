// List creation on real trees (the Windows build, run under Wine) of 10,000
// and 100,000 entries, against a bare FindFirstFileW/FindNextFileW walk of
// the same tree. The walk runs with the program's own win32 backend, so it
// dispatches messages after every entry as the program does. One line per
// case:
//   <case> entries/s=<n> ratio=<list creation time / bare walk time>
//          mem=<heap high-water growth during list creation / list bytes>
// and, for the large tree, the time the real log window takes to show the
// whole list.
//
// With "--keep FOLDER" the trees are made in FOLDER and left there, and a
// line "tree <case> <path> entries=<n> enum_seconds=<s>" per tree tells
// scripts/bench.sh where to time other walkers on them.

#include <cstring>
#include <memory>

#include "BenchSupport.h"
#include "Win32BenchSupport.h"
#include "filelist/FileListMaker.h"
#include "shell/RunViews.h"
#include "platform/files/win32/Win32FileSystem.h"
#include "settings/OptionSet.h"

namespace {

// Root with `folders` folders of 99 files each: folders * 100 entries, with
// hidden folders and read-only files among them.
void MakeTree(const std::wstring& root, int folders) {
    wchar_t name[64];
    for (int d = 0; d < folders; ++d) {
        std::swprintf(name, 64, L"\\folder%05d", d);
        const std::wstring folder = root + name;
        bench::MakeFolder(folder);
        for (int f = 0; f < 99; ++f) {
            std::swprintf(name, 64, L"\\file%05d_%02d.txt", d, f);
            const std::wstring file = folder + name;
            bench::MakeFile(file, "x");
            if (f % 7 == 0) SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
        }
        if (d % 3 == 0) SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
}

// The bare walk: every entry below `folder`, depth first, W calls only.
std::size_t Enumerate(const std::wstring& folder) {
    std::size_t count = 0;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return 0;
    do {
        const wchar_t* n = data.cFileName;
        if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
        ++count;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            count += Enumerate(folder + L"\\" + n);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    return count;
}

std::size_t FileBytes(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) bench::Fail("the list was not written");
    return data.nFileSizeLow;
}

struct Tree {
    const char* name;
    int folders;
    int runs;
};

void RunCase(const Tree& t, bench::BenchUi& ui, const std::wstring& parent, bool keep, bool realLog) {
    bench::TempFolder work(std::wstring(t.name, t.name + std::strlen(t.name)), parent, keep);
    const std::wstring tree = work.Path() + L"\\tree";
    bench::MakeFolder(tree);
    MakeTree(tree, t.folders);
    const std::wstring listFile = work.Path() + L"\\list.csv";
    ui.SaveAs = Narrow(listFile);

    OptionSet options;
    TMemo log;
    std::unique_ptr<bench::LogWindow> window;
    if (realLog) window = std::make_unique<bench::LogWindow>(log);

    // Alternating, so that a slow spell of the machine touches both alike.
    std::size_t entries = 0;
    double enumSeconds = 1e30, listSeconds = 1e30, growth = 0;
    for (int i = 0; i < t.runs; ++i) {
        auto start = bench::Clock::now();
        entries = Enumerate(tree);
        enumSeconds = std::min(enumSeconds, bench::SecondsSince(start));

        const std::size_t before = bench::StartHeapPeak();
        start = bench::Clock::now();
        {
            // As the main window makes a list: the wait text, the walk, the list shown.
            WalkLogView view(log);
            FileListOutcome outcome = CreateFileList(Files(), view, ListKind::Relative, Narrow(tree), Narrow(listFile));
            log.SetMemoBlocks(std::make_shared<const TextBlocks>(std::move(outcome.List)));
        }
        if (window) window->Show();
        listSeconds = std::min(listSeconds, bench::SecondsSince(start));
        if (i == 0) growth = static_cast<double>(bench::HeapPeak() - before);
    }
    const std::size_t listBytes = FileBytes(listFile);
    if (log.Text().size() != listBytes) bench::Fail("the log does not show the whole list");

    std::printf("%s entries/s=%.0f ratio=%.2f mem=%.2f\n", t.name, static_cast<double>(entries) / listSeconds,
                listSeconds / enumSeconds, growth / static_cast<double>(listBytes));
    if (window) {
        // The list shown again on its own: the log view's share of the case.
        const AnsiString list = Files().ReadWholeFile(Narrow(listFile));
        log.Clear();
        const auto start = bench::Clock::now();
        log.SetMemoText(list);
        window->Show();
        std::printf("%s-assign seconds=%.3f bytes=%zu shown=%s\n", t.name, bench::SecondsSince(start), list.size(),
                    log.Text().size() == list.size() ? "all" : "no");
    }
    if (keep)
        std::printf("tree %s %s entries=%zu enum_seconds=%.6f\n", t.name, Cp932ToUtf8(Narrow(tree)).c_str(), entries,
                    enumSeconds);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::wstring parent;
    bool keep = false;
    const char* only = "";  // "--only NAME": the cases whose names begin with NAME
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--keep") == 0) {
            const std::string folder = argv[i + 1];
            parent.assign(folder.begin(), folder.end());
            keep = true;
        } else if (std::strcmp(argv[i], "--only") == 0) {
            only = argv[i + 1];
        }
    }
    bench::BenchUi ui;
    SetFiles(&Win32Files());
    const struct {
        Tree tree;
        bool keepable, realLog;
    } cases[] = {
        {{"walk-wine-10k", 100, 5}, true, false},
        {{"walk-wine-100k", 1000, 3}, true, false},
        {{"walk-wine-100k-logview", 1000, 1}, false, true},
    };
    for (const auto& c : cases)
        if (std::strncmp(c.tree.name, only, std::strlen(only)) == 0)
            RunCase(c.tree, ui, parent, keep && c.keepable, c.realLog);
    SetFiles(nullptr);
    return 0;
}
