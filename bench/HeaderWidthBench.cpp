// The restore run over 20,000 rows on the in-memory file services, once
// after a first line of one field and once after a first line of 200,000
// fields. Both read the same columns (the path in column 1, the attributes
// in column 6, which no row has), so they do the same work: the wide first
// line must cost neither time per row nor memory. One line per case:
//   <case> rows/s=<rows per second> ratio=<run time / run time after one field>
//          heap=<heap high-water growth during a run, MB>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchSupport.h"
#include "platform/files/fake/FakeFileSystem.h"
#include "restore/RestoreRun.h"

namespace {

constexpr int Rows = 20000;
constexpr int Runs = 5;

struct Case {
    const char* name;
    int firstLineFields;
};

struct Result {
    double seconds;
    double heapMegabytes;
};

Result RunCase(const Case& c) {
    FakeFileSystem fs;
    fs.SetRecording(false);
    AnsiString list = "x";
    for (int i = 1; i < c.firstLineFields; ++i) list += ",x";
    list += "\r\n";
    for (int i = 0; i < Rows; ++i) {
        const std::string path = "C:\\data\\d" + std::to_string(i / 1000) + "\\file" + std::to_string(i) + ".txt";
        fs.AddFile(path, 0x21);
        list += path + ",RA\r\n";
    }
    fs.AddFile("C:\\data\\list.csv", 0x20, 0, list);

    OptionSet options;
    RunEvents events;
    RestoreOutcome outcome;
    double seconds = 1e30;
    double growth = 0;
    for (int run = 0; run < Runs; ++run) {
        // Every row has its attributes to clear in every run.
        for (int i = 0; i < Rows; ++i)
            fs.SetAttributes("C:\\data\\d" + std::to_string(i / 1000) + "\\file" + std::to_string(i) + ".txt", 0x21);
        // As the switches /l:1 /f:1 /a:6 set them.
        options.SetDefaults();
        options.Jobs = 1;  // one thread: the engine's own cost a row
        options.ListType = ListKind::Absolute;
        options.FileColumn = 0;
        options.AtbColumn = 5;
        options.ListFile = "C:\\data\\list.csv";
        const std::size_t before = bench::StartHeapPeak();
        const auto start = bench::Clock::now();
        outcome = RunRestore(fs, options, options.ListFile, events);
        seconds = std::min(seconds, bench::SecondsSince(start));
        growth = std::max(growth, static_cast<double>(bench::HeapPeak() - before));
    }
    if (outcome.Rows != Rows || outcome.OkCount != Rows) {
        std::fprintf(stderr, "%s: the run did not restore every row\n", c.name);
        std::exit(1);
    }
    return {seconds, growth / (1024.0 * 1024.0)};
}

}  // namespace

int main() {
    const Case cases[] = {
        {"header-1-field-20k-rows", 1},
        {"header-200000-fields-20k-rows", 200000},
    };
    double narrow = 0;
    for (const Case& c : cases) {
        const Result r = RunCase(c);
        if (narrow == 0) narrow = r.seconds;
        std::printf("%s rows/s=%.0f ratio=%.2f heap=%.1f\n", c.name, Rows / r.seconds, r.seconds / narrow,
                    r.heapMegabytes);
    }
    return 0;
}
