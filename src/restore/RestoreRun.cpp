#include "RestoreRun.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "ListReader.h"
#include "RowPaths.h"
#include "RowWorkers.h"
#include "UndoList.h"
#include "engine/Workers.h"
#include "platform/text/Errors.h"

namespace {

enum class RunKind { Restore, Verify };

// Rows a worker takes at once: many, so that a row costs no lock and no
// wake-up of its own, but few enough that every worker gets batches of a
// short list, and that a stop finds few rows done ahead of it. On a local
// disk a row takes microseconds: a batch of 256 is done within a few
// milliseconds, where one of 16 costs its locks and wake-ups again every
// 50-100 microseconds. Where each call is a round trip, 16 rows already
// take tens of milliseconds.
std::size_t BatchRows(std::size_t rows, unsigned jobs, bool roundTrips) {
    return std::clamp<std::size_t>(rows / (std::size_t{jobs} * 16), 1, roundTrips ? 16 : 256);
}

RestoreOutcome RunList(FileSystem& files, OptionSet& options, const AnsiString& listFile, RunEvents& events,
                       RunKind kind, const AnsiString& undoFile) {
    RestoreOutcome outcome;
    // The list is read in pieces, once to count its rows and once to run
    // them: however large, it is never held whole.
    std::unique_ptr<ListStream> lines;
    std::size_t filledLines = 0;
    try {
        lines = std::make_unique<ListStream>(files, listFile);
        filledLines = lines->CountFilledLines();
    } catch (const Exception& e) {
        outcome.ErrorPlace = "StrLoadFromFile";
        outcome.ErrorMessage = e.Message;
        return outcome;
    }
    outcome.ListRead = true;

    ApplyNoHeaderDefaults(options);
    std::string_view line;
    // The first line is read as the first entry of a string list would be:
    // a list without any line fails here, before the log is touched.
    if (!lines->Next(line)) throw MakeListIndexError(0);
    // Without a header the first line is the first row, and empty lines are
    // no rows: the first line that holds one gives the rows their width.
    if (!options.HasHeader)
        while (line.empty() && lines->Next(line)) {
        }
    // The first line is looked at once more below (a row without a header),
    // and the next read may reuse the bytes it lies in.
    const AnsiString firstLine(line);
    line = firstLine;
    const int fieldCount = ExamineFirstLine(line, options);

    // Checked before the first row: a list that cannot be saved changes nothing.
    std::unique_ptr<UndoList> undo;
    if (kind == RunKind::Restore && (options.UndoAsked || !undoFile.empty())) {
        undo = std::make_unique<UndoList>(files, undoFile, listFile);
        outcome.UndoFile = undo->Path();
    }

    // Only the columns the rows are read at: a first line of a million
    // fields costs neither a million entries nor their clearing per row.
    std::vector<AnsiString> rowFields(RowFieldsToSplit(fieldCount, options));
    std::size_t filled = 0;
    // An empty line is no row (hand-edited lists often end with one): it is
    // neither run nor counted, and the total leaves it out as well.
    const std::size_t total = filledLines - (options.HasHeader && !line.empty() ? 1 : 0);
    events.RunStarted();
    events.Progress(0, total);

    // A row done, told and counted in list order; true when the front end
    // asks the run to stop after it.
    const auto deliver = [&](const RowResult& row, bool askStop) {
        if (row.Status == RowStatus::Ok) ++outcome.OkCount;
        else ++outcome.NgCount;
        if (row.Status == RowStatus::NotFound) ++outcome.NotFoundCount;
        ++outcome.Rows;
        events.RowDone(row);
        events.Progress(static_cast<std::size_t>(outcome.Rows), total);
        events.Breathe();
        return askStop && events.StopRequested();
    };
    bool haveRow = !options.HasHeader;  // without a header, line 0 is the first row
    const auto nextRow = [&](std::vector<AnsiString>& fields, std::size_t& filledBefore) {
        while (haveRow || lines->Next(line)) {
            haveRow = false;
            if (line.empty()) continue;
            filledBefore = SplitListLine(line, fields.size(), fields, filledBefore);
            return true;
        }
        return false;
    };

    RowRestorer restorer(files, events, options, undo.get());
    try {
        bool more = nextRow(rowFields, filled);
        // The workers are chosen for the object of the first row, where
        // the run works.
        unsigned jobs = 1;
        bool roundTrips = false;
        if (more) {
            AnsiString first;
            restorer.Resolve(rowFields, first);
            if (first.empty()) first = options.BasePath;
            jobs = workers::Choose(files, first, options.Jobs);
            roundTrips = jobs > 1 && files.RoundTrips(first);
            if (undo && options.Jobs == 0 && !roundTrips) jobs = std::min(jobs, workers::LocalUndoJobs);
        }
        std::unique_ptr<RowWorkers> pool;
        if (jobs > 1)
            pool = std::make_unique<RowWorkers>(
                files, events, options, undo.get(),
                kind == RunKind::Restore ? RowWorkers::Kind::Restore : RowWorkers::Kind::Verify, jobs,
                rowFields.size(), BatchRows(total, jobs, roundTrips));
        if (!pool || !pool->Started()) {
            RowResult row;
            for (; more; more = nextRow(rowFields, filled)) {
                if (kind == RunKind::Restore) restorer.Restore(rowFields, row);
                else restorer.Verify(rowFields, row);
                if (deliver(row, true)) {
                    outcome.Stopped = true;
                    break;
                }
            }
        } else {
            const auto takeOldest = [&] {
                pool->TakeOldest([&](const RowResult& row) {
                    if (deliver(row, !outcome.Stopped)) outcome.Stopped = true;
                });
            };
            // A list that cannot be read further ends the run as in one
            // thread, after the rows before it.
            std::exception_ptr readFault;
            while (more) {
                while (pool->Full() && !outcome.Stopped) takeOldest();
                // Stopped: the row read last is never begun.
                if (outcome.Stopped) break;
                pool->Submit(rowFields, filled);
                try {
                    more = nextRow(rowFields, filled);
                } catch (...) {
                    readFault = std::current_exception();
                    break;
                }
            }
            // Every row handed out is done and told; after a stop, only those
            // a worker has begun.
            if (outcome.Stopped) pool->Close();
            else pool->Flush();
            while (pool->Pending()) takeOldest();
            if (readFault) std::rethrow_exception(readFault);
        }
    } catch (...) {
        // A run that stops midway has changed the objects before it: their
        // undo rows are on the disk already, and the first fault is the one told.
        if (undo) {
            try {
                undo->Close();
            } catch (const Exception&) {
            }
        }
        throw;
    }
    if (undo) {
        undo->Close();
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
