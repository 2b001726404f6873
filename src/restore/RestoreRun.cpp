#include "RestoreRun.h"

#include <memory>

#include "ListReader.h"
#include "RowPaths.h"
#include "UndoList.h"
#include "platform/text/Errors.h"

namespace {

enum class RunKind { Restore, Verify };

RestoreOutcome RunList(FileSystem& files, OptionSet& options, const AnsiString& listFile, RunEvents& events,
                       RunKind kind, const AnsiString& undoFile) {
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

    // Checked before the first row: a list that cannot be saved changes nothing.
    std::unique_ptr<UndoList> undo;
    if (kind == RunKind::Restore && !undoFile.empty()) undo = std::make_unique<UndoList>(files, undoFile);

    std::vector<AnsiString> rowFields(static_cast<std::size_t>(fieldCount));
    const std::size_t total = list.LineCount() - (options.HasHeader ? 1 : 0);
    events.RunStarted();
    events.Progress(0, total);

    RowRestorer restorer(files, events, options, undo.get());
    AnsiString resultText, logLine;
    bool haveRow = !options.HasHeader;  // without a header, line 0 is the first row
    while (haveRow || lines.Next(line)) {
        haveRow = false;
        SplitListLine(line, rowFields.size(), rowFields);
        bool ok;
        if (kind == RunKind::Restore) {
            const RestoreResult result = restorer.Restore(rowFields, resultText);
            ok = result == Restored;
            if (result == NotFound) ++outcome.NotFoundCount;
        } else {
            const VerifyResult result = restorer.Verify(rowFields, resultText);
            ok = result == VerifyResult::Matches;
            if (result == VerifyResult::NotFound) ++outcome.NotFoundCount;
        }
        if (ok) {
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
        events.Breathe();
    }
    if (undo) {
        undo->Commit();
        outcome.UndoRows = undo->Rows();
    }
    return outcome;
}

}  // namespace

RestoreOutcome RunRestore(FileSystem& files, OptionSet& options, const AnsiString& listFile, RunEvents& events,
                          const AnsiString& undoFile) {
    return RunList(files, options, listFile, events, RunKind::Restore, undoFile);
}

RestoreOutcome RunVerify(FileSystem& files, OptionSet& options, const AnsiString& listFile, RunEvents& events) {
    return RunList(files, options, listFile, events, RunKind::Verify, AnsiString());
}
