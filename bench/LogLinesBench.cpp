// The log view's lines: a run's log added line by line (beside the same
// bytes appended to one plain string, the floor), and a made list handed
// over whole, at 100,000 and 1,000,000 lines. Time per line should not grow
// with the count (linear time), and the heap should hold little more than
// the text itself.
//
// Counters: ns/line, text bytes, heap growth ÷ text bytes (peak during
// the operation; the adopted text itself was allocated before it). Every
// case runs five times, so that all meet the allocator equally warm.

// GCC 12 inlines the replaced operator delete (free) of BenchSupport.h into
// Google Benchmark's map code and takes it for a mismatch with new: it is
// not one, operator new is malloc here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/text/Cp932.h"
#include "platform/ui/LogLines.h"

namespace {

// Lines as a restore run writes them, 50-60 bytes each, with a Japanese
// folder name in every tenth.
std::vector<AnsiString> RunLogLines(std::size_t count) {
    const AnsiString& japanese = Sjis("表示\\");
    std::vector<AnsiString> lines;
    lines.reserve(count);
    char line[128];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "OK : R__A__  D:\\data\\folder%05zu\\%sfile%07zu.txt", i / 100,
                      i % 10 ? "" : japanese.c_str(), i);
        lines.emplace_back(line);
    }
    return lines;
}

// A made list: every line followed by CR LF.
AnsiString ListText(const std::vector<AnsiString>& lines) {
    AnsiString text;
    std::size_t bytes = 0;
    for (const AnsiString& line : lines) bytes += line.size() + 2;
    text.reserve(bytes);
    for (const AnsiString& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

struct Measure {
    double seconds = 0;
    std::size_t lines = 0;
    std::size_t bytes = 0;
    double heapPerByte = 0;
};

Measure AddLines(const std::vector<AnsiString>& lines) {
    Measure m;
    const std::size_t before = bench::StartHeapPeak();
    const auto start = bench::Clock::now();
    LogLines log;
    for (const AnsiString& line : lines) log.AddLine(line);
    m.seconds = bench::SecondsSince(start);
    m.lines = log.LineCount();
    m.bytes = log.TextLength();
    m.heapPerByte = static_cast<double>(bench::HeapPeak() - before) / static_cast<double>(m.bytes);
    return m;
}

// The floor to compare AddLines with: the same bytes appended to one string.
Measure PlainAppend(const std::vector<AnsiString>& lines) {
    Measure m;
    const std::size_t before = bench::StartHeapPeak();
    const auto start = bench::Clock::now();
    AnsiString text;
    for (const AnsiString& line : lines) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    m.seconds = bench::SecondsSince(start);
    m.lines = lines.size();
    m.bytes = text.size();
    m.heapPerByte = static_cast<double>(bench::HeapPeak() - before) / static_cast<double>(m.bytes);
    return m;
}

Measure AdoptText(const AnsiString& list) {
    Measure m;
    AnsiString text = list;  // the made list, before it is handed over
    LogLines log;
    const std::size_t before = bench::StartHeapPeak();
    const auto start = bench::Clock::now();
    log.SetText(std::move(text));
    m.seconds = bench::SecondsSince(start);
    m.lines = log.LineCount();
    m.bytes = log.TextLength();
    m.heapPerByte = static_cast<double>(bench::HeapPeak() - before) / static_cast<double>(m.bytes);
    return m;
}

}  // namespace

#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>

namespace {

template <class Run>
void Report(benchmark::State& state, Run&& run) {
    Measure last;
    double seconds = 0;
    // Each run times its own operation, so that making its input is not
    // counted.
    for (auto _ : state) {
        last = run();
        seconds += last.seconds;
        state.SetIterationTime(last.seconds);
    }
    const double lines = static_cast<double>(last.lines);
    state.counters["ns/line"] = seconds * 1e9 / (lines * static_cast<double>(state.iterations()));
    state.counters["text_bytes"] = static_cast<double>(last.bytes);
    state.counters["heap/text"] = last.heapPerByte;
    state.SetComplexityN(static_cast<benchmark::IterationCount>(last.lines));
}

void BM_AddLines(benchmark::State& state) {
    const std::vector<AnsiString> lines = RunLogLines(static_cast<std::size_t>(state.range(0)));
    Report(state, [&] { return AddLines(lines); });
}

void BM_PlainAppend(benchmark::State& state) {
    const std::vector<AnsiString> lines = RunLogLines(static_cast<std::size_t>(state.range(0)));
    Report(state, [&] { return PlainAppend(lines); });
}

void BM_AdoptText(benchmark::State& state) {
    const AnsiString list = ListText(RunLogLines(static_cast<std::size_t>(state.range(0))));
    Report(state, [&] { return AdoptText(list); });
}

}  // namespace

BENCHMARK(BM_AddLines)->Arg(100000)->Arg(1000000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PlainAppend)->Arg(100000)->Arg(1000000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_AdoptText)->Arg(100000)->Arg(1000000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_MAIN();

#else

// Without Google Benchmark: best of three, one line per case.
int main() {
    for (std::size_t count : {std::size_t{100000}, std::size_t{1000000}}) {
        const std::vector<AnsiString> lines = RunLogLines(count);
        const AnsiString list = ListText(lines);
        const struct {
            const char* name;
            Measure (*run)(const std::vector<AnsiString>&, const AnsiString&);
        } cases[] = {
            {"add_lines", [](const std::vector<AnsiString>& l, const AnsiString&) { return AddLines(l); }},
            {"plain_append", [](const std::vector<AnsiString>& l, const AnsiString&) { return PlainAppend(l); }},
            {"adopt_text", [](const std::vector<AnsiString>&, const AnsiString& t) { return AdoptText(t); }},
        };
        for (const auto& c : cases) {
            Measure best;
            best.seconds = 1e30;
            for (int i = 0; i < 3; ++i) {
                const Measure m = c.run(lines, list);
                if (m.seconds < best.seconds) best = m;
            }
            std::printf("%s_%zu ns/line=%.1f text_bytes=%zu heap/text=%.2f\n", c.name, count,
                        best.seconds * 1e9 / static_cast<double>(best.lines), best.bytes, best.heapPerByte);
        }
    }
    return 0;
}

#endif
