// The program's runs on a large tree of real files (the Windows build, run
// under Wine), each against the bare calls that any program doing the same
// job must make. The tree and its list stay in a folder between runs, and
// each case runs in a process of its own, so that scripts/bench.sh can take
// each case's peak resident size with GNU time:
//
//   kovira_treerunswin32_bench.exe FOLDER ENTRIES CASE
//
// FOLDER gets the tree (ENTRIES entries, 100 to a folder) and its relative
// list at the first case that needs them. Cases, one line each:
//   walk              list made and shown in the log view, as the main
//                     window does it        seconds= entries/s= shown_s= mem=
//   bare-walk         FindFirstFileW / FindNextFileW over the tree
//   restore           restore of a tree where every entry differs from the list
//   restore-undo      the same with an undo list written
//   restore-right     restore of a tree that is already as listed
//   verify            verify of a tree where every entry differs
//   verify-null       the same verify without a window (no log, no pump)
//   bare-restore      the four calls a differing row needs: get, clear, set, get
//   bare-get          one GetFileAttributesW per entry
//   walk-j2           the list made by the engine with 2 workers, no window
//   walk-cores        the same with a worker for each core
//   restore-j2        restore as "restore", with 2 workers and no window
//   bare-walk-2t      bare-walk in two threads, each half of the folders
//   bare-restore-2t   bare-restore in two threads, each half of the entries
//                     with file services of its own: what Wine lets two
//                     threads gain at all
// CASE may join cases with "+" ("restore+restore-undo"): their passes then
// alternate in one process, for a ratio that a busy machine bends less.
// Each line: <case> seconds=<best> entries/s=<n> mem=<heap growth / list bytes>
// cpu_s=<the process's CPU seconds in the best pass> server_cpu_s=<the
// wineserver's, where KOVIRA_WINESERVER_PID names it>
// path_table=<1 when the process made the bare calls' table of paths>
// (restore cases check their outcome and the log, and fail loudly if a row
// was not done). Times are the best of RUNS (default 2) passes; the tree is
// set up again, untimed, before each pass.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "Win32BenchSupport.h"
#include "filelist/FileListMaker.h"
#include "platform/files/win32/Win32FileSystem.h"
#include "restore/ListReader.h"
#include "restore/RestoreRun.h"
#include "settings/OptionSet.h"
#include "shell/RunViews.h"

namespace {

constexpr int EntriesPerFolder = 100;  // the folder and its 99 files

struct Tree {
    std::wstring folder;  // the work folder
    std::wstring root;    // the tree
    std::wstring list;    // its relative list
    std::size_t entries;  // below the root
};

// Hidden folders and read-only files among plain ones, so the list has
// several attribute sets.
void MakeTree(const std::wstring& root, std::size_t entries) {
    bench::MakeFolder(root);
    wchar_t name[64];
    const std::size_t folders = (entries + EntriesPerFolder - 1) / EntriesPerFolder;
    for (std::size_t d = 0; d < folders; ++d) {
        std::swprintf(name, 64, L"\\folder%05zu", d);
        const std::wstring folder = root + name;
        bench::MakeFolder(folder);
        for (int f = 0; f < EntriesPerFolder - 1; ++f) {
            std::swprintf(name, 64, L"\\file%05zu_%02d.txt", d, f);
            const std::wstring file = folder + name;
            bench::MakeFile(file, "x");
            if (f % 7 == 0) SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
        }
        if (d % 3 == 0) SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
}

// Every entry below `folder`, in walk order.
void Enumerate(const std::wstring& folder, const std::function<void(const std::wstring&)>& each) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const wchar_t* n = data.cFileName;
        if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
        const std::wstring child = folder + L"\\" + n;
        each(child);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            Enumerate(child, each);
    } while (FindNextFileW(h, &data));
    FindClose(h);
}

std::size_t CountEntries(const std::wstring& root) {
    std::size_t count = 0;
    Enumerate(root, [&](const std::wstring&) { ++count; });
    return count;
}

// The bare walk in two threads: each takes every other folder of the root.
std::size_t CountEntriesInTwoThreads(const std::wstring& root) {
    std::vector<std::wstring> folders;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((root + L"\\*").c_str(), &data);
    std::size_t count = 0;
    if (h == INVALID_HANDLE_VALUE) return 0;
    do {
        const wchar_t* n = data.cFileName;
        if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
        ++count;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(root + L"\\" + n);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    std::size_t counts[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = t; i < folders.size(); i += 2) Enumerate(folders[i], [&](const std::wstring&) { ++counts[t]; });
        });
    for (std::thread& thread : threads) thread.join();
    return count + counts[0] + counts[1];
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The tree and its list, made the first time.
Tree OpenTree(const std::wstring& folder, std::size_t entries) {
    Tree tree{folder, folder + L"\\tree", folder + L"\\list.csv", 0};
    bench::MakeFolder(folder);
    if (!Exists(tree.list)) {
        if (!Exists(tree.root)) MakeTree(tree.root, entries);
        TMemo log;
        WalkLogView view(log);
        CreateFileList(Files(), view, ListKind::Relative, Narrow(tree.root), Narrow(tree.list));
    }
    tree.entries = CountEntries(tree.root);
    return tree;
}

// Hidden and system on every entry: no row of the list has exactly that.
// The paths are walked, not kept: a table of them would count in the peak
// resident size of the cases that are measured beside it.
void Scramble(const Tree& tree) {
    Enumerate(tree.root, [](const std::wstring& path) {
        const DWORD word = GetFileAttributesW(path.c_str());
        SetFileAttributesW(path.c_str(), (word & FILE_ATTRIBUTE_DIRECTORY) | FILE_ATTRIBUTE_HIDDEN |
                                             FILE_ATTRIBUTE_SYSTEM);
    });
}

// CPU seconds, user and system, of this process and of the wineserver that
// KOVIRA_WINESERVER_PID names (read from Wine's view of /proc; negative
// where it cannot be read): where the time of a run goes, beside its wall.
struct CpuSeconds {
    double program = 0;
    double server = -1;
};

CpuSeconds CpuNow() {
    CpuSeconds cpu;
    FILETIME created, exited, kernel, user;
    const auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        cpu.program = seconds(kernel) + seconds(user);
    const char* server = std::getenv("KOVIRA_WINESERVER_PID");
    char path[64];
    if (!server || std::snprintf(path, sizeof path, "Z:\\proc\\%s\\stat", server) >= static_cast<int>(sizeof path))
        return cpu;
    if (std::FILE* f = std::fopen(path, "rb")) {
        char text[1024] = {};
        text[std::fread(text, 1, sizeof text - 1, f)] = 0;
        std::fclose(f);
        // utime and stime, the 14th and 15th fields, in ticks of 1/100 s;
        // counted from after the name, which may hold blanks.
        const char* after = std::strrchr(text, ')');
        unsigned long long ut = 0, st = 0;
        if (after && std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &ut, &st) == 2)
            cpu.server = static_cast<double>(ut + st) / 100;
    }
    return cpu;
}

struct Result {
    double seconds = 1e30;
    CpuSeconds cpu;     // spent in the best pass
    double growth = 0;  // heap high-water growth of the first pass, bytes
    double shown = 0;   // walk: seconds from the end of the walk to the log on screen
};

// A restore or verify run as the main window runs it: the log view in a
// window, the progress, then the summary box.
RestoreOutcome RunLikeTheWindow(bench::LogWindow& window, TMemo& log, const Tree& tree, bool verify,
                                const AnsiString& undoFile) {
    OptionSet options;
    options.SetDefaults();
    options.ListFile = Narrow(tree.list);
    options.BasePath = Narrow(tree.root);  // the list lies beside the tree, not in it
    RestoreOutcome outcome;
    {
        // On the work's own fiber, as the window runs it (UiBackend::RunWork).
        RestoreLogView view(log);
        Application->RunWork([&] {
            outcome = verify ? RunVerify(Files(), options, options.ListFile, view)
                             : RunRestore(Files(), options, options.ListFile, view, undoFile);
        });
    }
    if (!outcome.ListRead) bench::Fail("the list could not be read");
    if (verify) ShowVerifySummary(outcome.OkCount, outcome.NgCount);
    else ShowRestoreSummary(outcome.OkCount, outcome.NgCount);
    window.Show();
    return outcome;
}

std::size_t FileBytes(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) bench::Fail("no list file");
    return data.nFileSizeLow;
}

// UTF-16 units of a saved list as a log shows it: its lines, each with
// the CR LF the list ends it with.
std::size_t WideLength(const AnsiString& list) {
    ListStream lines(Files(), list);
    std::size_t units = 0;
    std::string_view line;
    while (lines.Next(line))
        units += 2 + (line.empty() ? 0
                                   : static_cast<std::size_t>(MultiByteToWideChar(
                                         932, 0, line.data(), static_cast<int>(line.size()), nullptr, 0)));
    return units;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FOLDER ENTRIES CASE [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string folderArg = argv[1];
    const std::size_t wanted = std::strtoul(argv[2], nullptr, 10);
    const std::string name = argv[3];
    const int runs = argc > 4 ? std::atoi(argv[4]) : 2;

    bench::BenchUi ui;
    SetFiles(&Win32Files());
    const Tree tree = OpenTree(std::wstring(folderArg.begin(), folderArg.end()), wanted);
    const std::size_t entries = tree.entries;
    const std::size_t rows = entries + 1;  // and the tree's own row
    TMemo log;
    bench::LogWindow window(log);
    auto nothing = [] {};
    auto scramble = [&] { Scramble(tree); };
    auto expectRows = [&](const RestoreOutcome& outcome, int ok, int ng) {
        if (outcome.OkCount != ok || outcome.NgCount != ng) {
            std::fprintf(stderr, "%s: %d rows done and %d not, where %d and %d were due\n", name.c_str(),
                         outcome.OkCount, outcome.NgCount, ok, ng);
            std::exit(1);
        }
        if (window.Length() < rows) bench::Fail("the log view did not get every row");
    };
    const int all = static_cast<int>(rows);

    // Each case: what sets the tree up for a pass (untimed), the pass, and
    // a check after the passes.
    struct Case {
        std::function<void()> setup;
        std::function<void(Result&)> work;
        std::function<void()> check = [] {};
        Result result;
        bool first = true;
    };
    std::map<std::string, Case> cases;
    const AnsiString again = Narrow(tree.folder + L"\\again.csv");
    cases["walk"] = {nothing, [&](Result& out) {
                         // As the main window makes a list: the wait text,
                         // the walk, the list handed to the log and shown.
                         FileListOutcome outcome;
                         {
                             WalkLogView view(log);
                             Application->RunWork([&] {
                                 outcome = CreateFileList(Files(), view, ListKind::Relative, Narrow(tree.root), again);
                             });
                         }
                         const auto walked = bench::Clock::now();
                         if (!log.SetMemoBlocks(std::make_shared<const TextBlocks>(std::move(outcome.List))))
                             bench::Fail("the log refused the list");
                         window.Show();
                         out.shown = bench::SecondsSince(walked);
                     },
                     [&] {
                         // The log's UTF-16 length as the view tells it against
                         // the saved list's, counted line by line: reading the
                         // text back would copy the whole log into the peak.
                         if (window.Length() != WideLength(again))
                             bench::Fail("the log does not show the list");
                     }};
    cases["bare-walk"] = {nothing, [&](Result&) {
                              if (CountEntries(tree.root) != entries) bench::Fail("the tree changed");
                          }};
    cases["restore"] = {scramble, [&](Result&) {
                            expectRows(RunLikeTheWindow(window, log, tree, false, AnsiString()), all, 0);
                        }};
    const AnsiString undo = Narrow(tree.folder + L"\\undo.csv");
    // An undo list is never replaced: each pass starts without the one before.
    cases["restore-undo"] = {[&] {
                                 scramble();
                                 DeleteFileW((tree.folder + L"\\undo.csv").c_str());
                             },
                             [&](Result&) { expectRows(RunLikeTheWindow(window, log, tree, false, undo), all, 0); },
                             [&] {
                                 // Every entry was changed, so each has its row in the undo list.
                                 if (FileBytes(tree.folder + L"\\undo.csv") < entries * 20)
                                     bench::Fail("the undo list is short");
                             }};
    bool madeRight = false;
    cases["restore-right"] = {[&] {
                                  if (!madeRight) RunLikeTheWindow(window, log, tree, false, AnsiString());  // as listed
                                  madeRight = true;
                              },
                              [&](Result&) {
                                  expectRows(RunLikeTheWindow(window, log, tree, false, AnsiString()), all, 0);
                              }};
    // The tree's own row is never scrambled: it alone matches.
    cases["verify"] = {scramble, [&](Result&) {
                           expectRows(RunLikeTheWindow(window, log, tree, true, AnsiString()), 1, all - 1);
                       }};
    // The same run without a window: what the engine adds to the reads.
    cases["verify-null"] = {scramble, [&](Result&) {
                                OptionSet options;
                                options.SetDefaults();
                                options.ListFile = Narrow(tree.list);
                                options.BasePath = Narrow(tree.root);
                                RunEvents none;
                                const RestoreOutcome o = RunVerify(Files(), options, options.ListFile, none);
                                if (o.OkCount != 1 || o.NgCount != all - 1) bench::Fail("verify-null: wrong counts");
                            }};
    FileSystem& files = Files();
    // The bare calls run over a table of the paths, made before their first
    // pass (untimed) and only in a process that runs one of them.
    std::vector<AnsiString> paths;
    auto makePaths = [&] {
        if (paths.empty()) Enumerate(tree.root, [&](const std::wstring& p) { paths.push_back(Narrow(p)); });
    };
    cases["bare-restore"] = {[&] {
                                 makePaths();
                                 scramble();
                             },
                             [&](Result&) {
                                 for (const AnsiString& path : paths) {
                                     const std::uint32_t word = files.GetAttributes(path);
                                     files.SetAttributes(path, fileattr::Normal);
                                     files.SetAttributes(path, (word & fileattr::Directory) | 0x20);
                                     if (files.GetAttributes(path) == fileattr::Invalid)
                                         bench::Fail("an entry of the tree is missing");
                                 }
                             }};
    cases["bare-restore-2t"] = {cases["bare-restore"].setup, [&](Result&) {
                                    std::vector<std::thread> threads;
                                    for (int t = 0; t < 2; ++t)
                                        threads.emplace_back([&, t] {
                                            const std::unique_ptr<FileSystem> own = files.NewWorker();
                                            FileSystem& mine = own ? *own : files;
                                            for (std::size_t i = t; i < paths.size(); i += 2) {
                                                const std::uint32_t word = mine.GetAttributes(paths[i]);
                                                mine.SetAttributes(paths[i], fileattr::Normal);
                                                mine.SetAttributes(paths[i], (word & fileattr::Directory) | 0x20);
                                                if (mine.GetAttributes(paths[i]) == fileattr::Invalid)
                                                    bench::Fail("an entry of the tree is missing");
                                            }
                                        });
                                    for (std::thread& thread : threads) thread.join();
                                }};
    cases["bare-walk-2t"] = {nothing, [&](Result&) {
                                 if (CountEntriesInTwoThreads(tree.root) != entries) bench::Fail("the tree changed");
                             }};
    // The engine with two workers and no window: what the workers gain.
    cases["walk-j2"] = {nothing, [&](Result&) {
                            RunEvents none;
                            const FileListOutcome o = CreateFileList(files, none, ListKind::Relative, Narrow(tree.root),
                                                                     again, TextBlocks::DefaultBlockBytes, WalkChoice(), 2);
                            if (o.Rows != rows) bench::Fail("walk-j2: a row short");
                        }};
    cases["walk-cores"] = {nothing, [&](Result&) {
                               RunEvents none;
                               const FileListOutcome o =
                                   CreateFileList(files, none, ListKind::Relative, Narrow(tree.root), again,
                                                  TextBlocks::DefaultBlockBytes, WalkChoice(),
                                                  std::max(1u, std::thread::hardware_concurrency()));
                               if (o.Rows != rows) bench::Fail("walk-cores: a row short");
                           }};
    cases["restore-j2"] = {scramble, [&](Result&) {
                               OptionSet options;
                               options.SetDefaults();
                               options.ListFile = Narrow(tree.list);
                               options.BasePath = Narrow(tree.root);
                               options.Jobs = 2;
                               RunEvents none;
                               const RestoreOutcome o = RunRestore(files, options, options.ListFile, none);
                               if (o.OkCount != all || o.NgCount != 0) bench::Fail("restore-j2: wrong counts");
                           }};
    cases["bare-get"] = {makePaths, [&](Result&) {
                             for (const AnsiString& path : paths)
                                 if (files.GetAttributes(path) == fileattr::Invalid)
                                     bench::Fail("an entry of the tree is missing");
                         }};

    // "a+b": the passes of a and b alternate, so that a slow spell of the
    // machine touches both alike.
    std::vector<std::string> names;
    for (std::size_t at = 0; at <= name.size();) {
        const std::size_t plus = std::min(name.find('+', at), name.size());
        names.push_back(name.substr(at, plus - at));
        at = plus + 1;
    }
    for (const std::string& n : names)
        if (!cases.count(n)) {
            std::fprintf(stderr, "unknown case %s\n", n.c_str());
            return 2;
        }
    for (int i = 0; i < runs; ++i) {
        for (const std::string& n : names) {
            Case& c = cases[n];
            c.setup();
            if (n == "restore" || n == "restore-undo" || n == "verify" || n.compare(0, 12, "bare-restore") == 0 ||
                n == "restore-j2")
                madeRight = false;
            const std::size_t before = bench::StartHeapPeak();
            const CpuSeconds cpuBefore = CpuNow();
            const auto start = bench::Clock::now();
            c.work(c.result);
            const double took = bench::SecondsSince(start);
            const CpuSeconds cpuAfter = CpuNow();
            if (took < c.result.seconds) {
                c.result.seconds = took;
                c.result.cpu.program = cpuAfter.program - cpuBefore.program;
                c.result.cpu.server = cpuBefore.server < 0 || cpuAfter.server < 0 ? -1 : cpuAfter.server - cpuBefore.server;
            }
            if (c.first) c.result.growth = static_cast<double>(bench::HeapPeak() - before);
            c.first = false;
        }
    }
    const std::size_t listBytes = FileBytes(tree.list);
    for (const std::string& n : names) {
        Case& c = cases[n];
        c.check();
        std::printf("%s seconds=%.3f entries/s=%.0f mem=%.2f list_bytes=%zu", n.c_str(), c.result.seconds,
                    static_cast<double>(entries) / c.result.seconds,
                    c.result.growth / static_cast<double>(listBytes), listBytes);
        if (n == "walk") std::printf(" shown_s=%.3f", c.result.shown);
        std::printf(" cpu_s=%.2f", c.result.cpu.program);
        if (c.result.cpu.server >= 0) std::printf(" server_cpu_s=%.2f", c.result.cpu.server);
        // The process's peak then holds the bare calls' table of paths too.
        std::printf(" path_table=%d\n", paths.empty() ? 0 : 1);
    }
    std::fflush(stdout);
    SetFiles(nullptr);
    return 0;
}
