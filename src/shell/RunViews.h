#pragma once
// What the main window shows of the engine's work: the log lines, the wait
// text of a walk, the boxes of a restore run, and the message pump while a
// list is made.

#include <cstddef>

#include "engine/RunEvents.h"
#include "platform/ui/Controls.h"

class TForm;

// A restore run in the result log: cleared when the rows start, one line a
// row, the "Error No.:" box when encryption fails.
// While the run goes, the window's caption shows the rows done of the rows
// in the list (redrawn at most ten times a second) and the window keeps
// answering: repaints happen, commands wait (the window refuses them).
class RestoreLogView : public RunEvents {
public:
    // `window`, when given, shows the progress in its caption and gets its
    // caption back when the view goes. `stop`, when given, is the window's
    // "stop after this row" (the user said yes to stopping).
    explicit RestoreLogView(TMemo& log, TForm* window = nullptr, const bool* stop = nullptr);
    ~RestoreLogView() override;
    void RunStarted() override;
    void RowLogged(const AnsiString& line) override;
    void CryptFailed(std::uint32_t error) override;
    void Progress(std::size_t done, std::size_t total) override;
    void Breathe() override;
    bool StopRequested() override { return stop_ && *stop_; }
    // Rows of the list that the run did not reach (a stopped run).
    std::size_t RowsLeft() const { return total_ - done_; }

private:
    TMemo& log_;
    TForm* const window_;
    const bool* const stop_;
    std::size_t done_ = 0, total_ = 0;
    AnsiString caption_;
    std::uint64_t shownAt_ = 0;  // milliseconds, of the last caption drawn
    unsigned sinceClock_ = 0;    // rows since the clock was last read
};

// A walk in the result log: the wait text, with the number of rows so far
// once there are many; window messages are dispatched after every entry.
class WalkLogView : public RunEvents {
public:
    // Shows the wait text at once. `stop` as for RestoreLogView.
    explicit WalkLogView(TMemo& log, const bool* stop = nullptr);
    void Progress(std::size_t done, std::size_t total) override;
    void Breathe() override;
    bool StopRequested() override { return stop_ && *stop_; }

private:
    void Show(std::size_t rows);

    TMemo& log_;
    const bool* const stop_;
};

// The box of a list that cannot be read.
void ShowRunError(const AnsiString& place, const AnsiString& message);
// Where an undo list is and how many objects it names, as the log's last
// line and the summary box say it.
AnsiString UndoListLine(const AnsiString& undoFile, std::size_t undoRows);
// The box at the end of a restore run; with an undo list, its UndoListLine too.
void ShowRestoreSummary(int okCount, int ngCount, const AnsiString& undoFile = AnsiString(), std::size_t undoRows = 0);
// The box at the end of a verify run: rows that match and those that do not.
void ShowVerifySummary(int matchCount, int otherCount);
// The boxes of a run the user stopped: the counts so far and the rows left.
void ShowRestoreStopped(int okCount, int ngCount, std::size_t rowsLeft);
void ShowVerifyStopped(int matchCount, int otherCount, std::size_t rowsLeft);
// The box of a stopped walk: no list was saved.
void ShowWalkStopped(std::size_t rows);

// Settings of the main window's save dialog for lists (filter, default
// extension, options, filter index 1); called once when the window is made.
void InitFileListSaveDialog(TSaveDialog& dialog);
