// libFuzzer target over list reading: line cutting, field splitting, header
// recognition and row path resolution, and now and then a whole run on the
// in-memory file services. The first three bytes choose the settings, the
// rest is the list text.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/files/fake/FakeFileSystem.h"
#include "engine/RunEvents.h"
#include "platform/text/Errors.h"
#include "restore/FileRestore.h"
#include "restore/ListReader.h"
#include "restore/RestoreRun.h"

namespace {

// Ends with abort, which libFuzzer reports as a crash and keeps the input for. Unlike assert, it
// also works in builds with NDEBUG.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Splits the line once in full and then again with several limits, using the full split as the
// measure for the limited ones.
void CheckLine(std::string_view line, const OptionSet& options) {
    Check(line.find_first_of("\r\n") == std::string_view::npos, "line holds a break");

    const std::vector<AnsiString> all = SplitListLine(line);
    // Holds for an empty line too, which gives one empty field.
    Check(!all.empty(), "no field");
    std::size_t bytes = 0;
    for (const AnsiString& f : all) bytes += f.size();
    // Splitting may drop commas and quotes but must not add text, so the fields together never
    // outgrow the line.
    Check(bytes <= line.size(), "fields longer than their line");

    // A data row's fields are the first fields of the whole line.
    for (std::size_t limit : {std::size_t{1}, std::size_t{2}, std::size_t{4}, all.size() + 1}) {
        // Filled with a marker so that a slot the split does not write stands out. The limit
        // all.size() + 1 leaves at least one slot without a field, and that one must come back
        // empty.
        std::vector<AnsiString> row(limit, "stale");
        const std::size_t taken = SplitListLine(line, limit, row);
        Check(row.size() == limit, "row resized");
        Check(taken <= limit && taken == std::min(limit, all.size()), "field count");
        for (std::size_t i = 0; i < limit; ++i) {
            if (i < taken) Check(row[i] == all[i], "row field differs from the line's");
            else Check(row[i].empty(), "short row kept an old text");
        }
        AnsiString path;
        // The columns come from signed bytes and may lie far outside a row of one or two fields;
        // RowField has to cope with that. The resolved path itself is not judged here.
        path = ResolveRowPath(options, RowField(row, options.FileColumn));
        (void)RowField(row, options.AtbColumn);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint8_t flags = data[0];
    AnsiString text(reinterpret_cast<const char*>(data + 3), size - 3);

    OptionSet options;
    options.HasHeader = flags & 0x1;
    options.ListType = static_cast<ListKind>((flags >> 1) & 0x3);
    if (flags & 0x8) options.FileColumn = static_cast<std::int8_t>(data[1]);
    if (flags & 0x10) options.AtbColumn = static_cast<std::int8_t>(data[2]);
    options.ListFile = "C:\\l\\a.csv";
    if (flags & 0x40) options.BasePath = "D:\\b";
    // One worker, the machine's cores never deciding; 0x80: two.
    options.Jobs = flags & 0x80 ? 2 : 1;

    if (flags & 0x20) {
        // The whole run: every row against a small tree.
        FakeFileSystem fs;
        fs.AddFile(options.ListFile, 0x20, 0, text);
        fs.AddFile("C:\\l\\x", 0x21);
        fs.AddFolder("D:\\b\\y", 0x12);
        RunEvents events;
        try {
            const RestoreOutcome outcome = RunRestore(fs, options, options.ListFile, events);
            Check(outcome.ListRead, "the list was there but not read");
            Check(outcome.OkCount + outcome.NgCount == outcome.Rows, "rows not counted once each");
        } catch (const EListError&) {
            Check(ListLines(text).Empty(), "index error on a list with lines");
        }
        return 0;
    }

    {
        // Read in pieces, the list has the lines the whole text has.
        FakeFileSystem fs;
        fs.AddFile("C:\\s.csv", 0x20, 0, text);
        ListStream stream(fs, "C:\\s.csv", 1 + data[1] % 7);
        const std::vector<AnsiString> whole = ListLines(text).All();
        std::size_t i = 0;
        std::string_view line;
        while (stream.Next(line)) {
            Check(i < whole.size() && line == whole[i], "a piecewise line differs");
            ++i;
        }
        Check(i == whole.size(), "piecewise reading lost lines");
    }

    const ListLines list(std::move(text));
    ListLines::Cursor lines = list.Lines();
    std::string_view line;
    ApplyNoHeaderDefaults(options);
    if (!lines.Next(line)) {
        Check(list.Empty(), "text without a first line");
        return 0;
    }
    Check(ExamineFirstLine(line, options) >= 1, "field count below 1");
    Check(options.FileColumn != -1 && options.AtbColumn != -1, "columns left unset");
    CheckLine(line, options);
    while (lines.Next(line)) CheckLine(line, options);
    return 0;
}
