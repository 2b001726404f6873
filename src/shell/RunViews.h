#pragma once
// What the main window shows of the engine's work: the log lines, the wait
// text of a walk, the boxes of a restore run, and the message pump while a
// list is made.

#include <cstddef>

#include "engine/RunEvents.h"
#include "platform/ui/Controls.h"

// A restore run in the result log: cleared when the rows start, one line a
// row, the "Error No.:" box when encryption fails.
class RestoreLogView : public RunEvents {
public:
    explicit RestoreLogView(TMemo& log) : log_(log) {}
    void RunStarted() override;
    void RowLogged(const AnsiString& line) override;
    void CryptFailed(std::uint32_t error) override;

private:
    TMemo& log_;
};

// A walk in the result log: the wait text, with the number of rows so far
// once there are many; window messages are dispatched after every entry.
class WalkLogView : public RunEvents {
public:
    // Shows the wait text at once.
    explicit WalkLogView(TMemo& log);
    void Progress(std::size_t done, std::size_t total) override;
    void Breathe() override;
    // The length of the wait text shown last, as the log counts it: still
    // that length after the list was handed over, the log refused the list.
    std::size_t ShownLength() const { return shownLength_; }

private:
    void Show(std::size_t rows);

    TMemo& log_;
    std::size_t shownLength_ = 0;
};

// The box of a list that cannot be read.
void ShowRunError(const AnsiString& place, const AnsiString& message);
// The box at the end of a restore run.
void ShowRestoreSummary(int okCount, int ngCount);
// The box at the end of a verify run: rows that match and those that do not.
void ShowVerifySummary(int matchCount, int otherCount);

// Settings of the main window's save dialog for lists (filter, default
// extension, options, filter index 1); called once when the window is made.
void InitFileListSaveDialog(TSaveDialog& dialog);
