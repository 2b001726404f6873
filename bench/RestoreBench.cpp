// The restore run over 100,000 rows on the in-memory file services, against
// the bare file-service calls a row needs (get, clear, set, read back) on
// the same tree. One line per case:
//   <case> rows/s=<rows per second of the run> ratio=<run time / bare time>
//          mem=<heap high-water growth during a run / list bytes>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/files/fake/FakeFileSystem.h"
#include "platform/text/Cp932.h"
#include "restore/RestoreRun.h"

namespace {

constexpr int Repeats = 5;

using Clock = std::chrono::steady_clock;

// The best of the repeats; `prepare` runs before each, outside the time.
template <class P, class F>
double BestSeconds(P&& prepare, F&& work) {
    double best = 1e30;
    for (int i = 0; i < Repeats; ++i) {
        prepare();
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

struct Case {
    const char* name;
    bool relative;
    const char* srcPath;  // prefix conversion, or empty
    int rows;
    bool alreadyRight;    // the tree already has what the list says
};

// The log a front end keeps: every row's line, as a window's log holds them.
class LogCollector : public RunEvents {
public:
    void RunStarted() override { text.clear(); }
    void RowLogged(const AnsiString& line) override {
        text += line;
        text += "\r\n";
    }
    AnsiString text;
};

void RunCase(const Case& c) {
    const int Rows = c.rows;
    FakeFileSystem fs;
    fs.SetRecording(false);

    // The tree as it stands, and the list as the rows name it.
    std::vector<AnsiString> paths;
    paths.reserve(Rows);
    AnsiString list = Sjis(c.relative ? "ファイル名,ファイル名（相対パス）,更新日時,属性"
                                      : "ファイル名,ファイル名（フルパス）,更新日時,属性");
    list += "\r\n";
    for (int i = 0; i < Rows; ++i) {
        const std::string rel = "d" + std::to_string(i / 1000) + "\\file" + std::to_string(i) + ".txt";
        paths.push_back("C:\\data\\" + rel);
        fs.AddFile(paths.back(), 0x20);
        const std::string listed = c.relative ? rel : (c.srcPath[0] ? "X:\\old\\" : "C:\\data\\") + rel;
        list += "\"file" + std::to_string(i) + ".txt\",\"" + listed + "\",2024/01/02 03:04:05,RA\r\n";
    }
    fs.AddFile("C:\\data\\list.csv", 0x20, 0, list);

    // Every row differs (scrambled) or none does (already right).
    const auto prepare = [&] {
        for (const AnsiString& path : paths) fs.SetAttributes(path, c.alreadyRight ? 0x21 : 0x20);
    };
    OptionSet options;
    LogCollector log;
    RestoreOutcome outcome;
    double growth = 0;
    const double run = BestSeconds(prepare, [&] {
        options.SetDefaults();
        // One thread: the engine's own cost a row, against one thread's bare calls.
        options.Jobs = 1;
        options.ListFile = "C:\\data\\list.csv";
        options.SrcPath = c.srcPath;
        options.ConvPath = c.srcPath[0] ? "C:\\data" : "";
        log.text.clear();
        const std::size_t before = bench::StartHeapPeak();
        outcome = RunRestore(fs, options, options.ListFile, log);
        growth = std::max(growth, static_cast<double>(bench::HeapPeak() - before));
    });
    if (outcome.OkCount != Rows || outcome.NgCount != 0) {
        std::fprintf(stderr, "%s: the run did not restore every row\n", c.name);
        std::exit(1);
    }

    // The four calls a row of a scrambled tree needs.
    const double bare = BestSeconds(prepare, [&] {
        FileSystem& files = fs;
        for (const AnsiString& path : paths) {
            const std::uint32_t word = files.GetAttributes(path);
            files.SetAttributes(path, fileattr::Normal);
            files.SetAttributes(path, (word & ~fileattr::Normal) | 0x21);
            if (files.GetAttributes(path) == fileattr::Invalid) std::exit(1);
        }
    });

    std::printf("%s rows/s=%.0f ratio=%.2f mem=%.2f\n", c.name, Rows / run, run / bare,
                growth / static_cast<double>(list.size()));
    if (c.alreadyRight || !c.relative) return;

    // The same scrambled tree restored with an undo list, against the run above.
    // An undo list is never replaced: each pass starts without the one before.
    const double undo = BestSeconds([&] {
        prepare();
        fs.Remove("C:\\data\\undo.csv");
    }, [&] {
        options.SetDefaults();
        options.Jobs = 1;
        options.ListFile = "C:\\data\\list.csv";
        outcome = RunRestore(fs, options, options.ListFile, log, "C:\\data\\undo.csv");
    });
    if (outcome.UndoRows != static_cast<std::size_t>(Rows)) std::exit(1);
    std::printf("%s-undo rows/s=%.0f ratio-to-restore=%.2f\n", c.name, Rows / undo, undo / run);

    // Verify: one reading a row, against a bare GetAttributes a row.
    const double verify = BestSeconds(prepare, [&] {
        options.SetDefaults();
        options.Jobs = 1;
        options.ListFile = "C:\\data\\list.csv";
        outcome = RunVerify(fs, options, options.ListFile, log);
    });
    const double reads = BestSeconds(prepare, [&] {
        for (const AnsiString& path : paths)
            if (fs.GetAttributes(path) == fileattr::Invalid) std::exit(1);
    });
    std::printf("%s-verify rows/s=%.0f ratio-to-one-read=%.2f\n", c.name, Rows / verify, verify / reads);
}

}  // namespace

int main() {
    const Case cases[] = {
        {"restore-fake-100k", true, "", 100000, false},
        {"restore-fake-100k-absolute-converted", false, "x:\\OLD", 100000, false},
        {"restore-fake-100k-already-right", true, "", 100000, true},
        {"restore-fake-1m", true, "", 1000000, false},
        {"restore-fake-1m-already-right", true, "", 1000000, true},
    };
    for (const Case& c : cases) RunCase(c);
    return 0;
}
