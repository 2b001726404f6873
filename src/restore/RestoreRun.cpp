#include "RestoreRun.h"

#include "ListReader.h"
#include "RowPaths.h"
#include "platform/text/Errors.h"

RestoreOutcome RunRestore(FileSystem& files, OptionSet& options, const AnsiString& listFile, RunEvents& events) {
    RestoreOutcome outcome;
    ListLines list;
    try {
        list = LoadList(files, listFile);
    } catch (const Exception& e) {
        outcome.ErrorPlace = "StrLoadFromFile";
        outcome.ErrorMessage = e.Message;
        return outcome;
    }
    outcome.ListRead = true;

    ApplyNoHeaderDefaults(options);
    ListLines::Cursor lines = list.Lines();
    std::string_view line;
    // The first line is read as the first entry of a string list would be:
    // a list without any line fails here, before the log is touched.
    if (!lines.Next(line)) throw MakeListIndexError(0);
    const int fieldCount = ExamineFirstLine(line, options);

    std::vector<AnsiString> rowFields(static_cast<std::size_t>(fieldCount));
    const std::size_t total = list.LineCount() - (options.HasHeader ? 1 : 0);
    events.RunStarted();
    events.Progress(0, total);

    RowRestorer restorer(files, events, options);
    AnsiString resultText, logLine;
    bool haveRow = !options.HasHeader;  // without a header, line 0 is the first row
    while (haveRow || lines.Next(line)) {
        haveRow = false;
        SplitListLine(line, rowFields.size(), rowFields);
        const RestoreResult result = restorer.Restore(rowFields, resultText);
        if (result == Restored) {
            logLine.assign("OK : ");
            ++outcome.OkCount;
        } else {
            logLine.assign("NG : ");
            ++outcome.NgCount;
        }
        ++outcome.Rows;
        logLine += resultText;
        events.RowLogged(logLine);
        events.Progress(static_cast<std::size_t>(outcome.Rows), total);
    }
    return outcome;
}
