// The restore run over 100,000 rows on real files (the Windows build, run
// under Wine), against the bare file-service calls a row needs (get, clear,
// set, read back) through the same Win32Files() on the same files. The run
// logs into a memo without a window, and into a real log window. One line
// per case:
//   <case> rows/s=<rows per second of the run> ratio=<run time / bare time>
//          mem=<heap high-water growth during the run / list bytes>

#include <cstring>

#include "BenchSupport.h"
#include "Win32BenchSupport.h"
#include "platform/files/win32/Win32FileSystem.h"
#include "restore/RestoreRun.h"
#include "shell/RunViews.h"

namespace {

constexpr int Folders = 100;
constexpr int FilesPerFolder = 1000;
constexpr int Rows = Folders * FilesPerFolder;
constexpr int Runs = 2;  // a pass takes about a minute under Wine

struct Tree {
    std::vector<AnsiString> paths;  // full paths, in list order
    AnsiString listFile;
    std::size_t listBytes = 0;
};

Tree MakeTree(const bench::TempFolder& root) {
    Tree tree;
    tree.paths.reserve(Rows);
    AnsiString list = Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性");
    list += "\r\n";
    const AnsiString base = root.Ansi() + "\\";
    for (int d = 0; d < Folders; ++d) {
        const std::string folder = "d" + std::to_string(d);
        bench::MakeFolder(root.Path() + L"\\" + std::wstring(folder.begin(), folder.end()));
        for (int f = 0; f < FilesPerFolder; ++f) {
            const int i = d * FilesPerFolder + f;
            const std::string rel = folder + "\\file" + std::to_string(i) + ".txt";
            tree.paths.push_back(base + rel);
            bench::MakeFile(root.Path() + L"\\" + std::wstring(rel.begin(), rel.end()));
            list += "\"file" + std::to_string(i) + ".txt\",\"" + rel + "\",2024/01/02 03:04:05,RA\r\n";
        }
    }
    tree.listFile = base + "list.csv";
    tree.listBytes = list.size();
    Files().WriteWholeFile(tree.listFile, list);
    return tree;
}

// The calls a row makes, and nothing else.
double BareSeconds(const Tree& tree) {
    return bench::BestSeconds(Runs, [&] {
        FileSystem& files = Files();
        for (const AnsiString& path : tree.paths) {
            const std::uint32_t word = files.GetAttributes(path);
            files.SetAttributes(path, fileattr::Normal);
            files.SetAttributes(path, (word & ~fileattr::Normal) | 0x21);
            if (files.GetAttributes(path) == fileattr::Invalid) bench::Fail("a file of the tree is missing");
        }
    });
}

void RunCase(const char* name, bench::BenchUi& ui, const Tree& tree, double bare, bool realLog, int runs) {
    OptionSet options;
    TMemo log;
    std::unique_ptr<bench::LogWindow> window;
    if (realLog) window = std::make_unique<bench::LogWindow>(log);
    double growth = 0;
    bool first = true;
    const double run = bench::BestSeconds(runs, [&] {
        options.SetDefaults();
        options.ListFile = tree.listFile;
        const std::size_t before = bench::StartHeapPeak();
        // As the main window runs it: the log view, then the summary box.
        RestoreLogView view(log);
        const RestoreOutcome outcome = RunRestore(Files(), options, options.ListFile, view);
        ShowRestoreSummary(outcome.OkCount, outcome.NgCount);
        MemoPeer::FlushAll();  // the log is in the window, as the next message would make it
        if (first) growth = static_cast<double>(bench::HeapPeak() - before);
        first = false;
    });
    const std::string expected =
        Sjis("属性の復元が正常に終了しました。\n\n正常処理ファイル数: ") + std::to_string(Rows);
    // Wine always reports the archive bit; every row asks for it.
    if (ui.LastBoxText != expected) {
        std::fprintf(stderr, "%s: the run did not restore every row\n", name);
        std::exit(1);
    }
    if (window && window->Length() < Rows) bench::Fail("the log window did not get the log");
    std::printf("%s rows/s=%.0f ratio=%.2f mem=%.2f\n", name, Rows / run, run / bare,
                growth / static_cast<double>(tree.listBytes));
    std::fflush(stdout);
}

}  // namespace

int main() {
    bench::BenchUi ui;
    SetFiles(&Win32Files());
    {
        bench::TempFolder root(L"restore");
        const Tree tree = MakeTree(root);
        const double bare = BareSeconds(tree);
        std::printf("restore-wine-100k-bare rows/s=%.0f\n", Rows / bare);
        RunCase("restore-wine-100k", ui, tree, bare, false, Runs);
        RunCase("restore-wine-100k-win32memo", ui, tree, bare, true, 1);
    }
    SetFiles(nullptr);
    return 0;
}
