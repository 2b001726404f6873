#include "RunViews.h"

#include <chrono>
#include <string>

#include "platform/text/Cp932.h"
#include "platform/ui/Forms.h"
#include "resources/RcTexts.h"
#include "resources/resource.h"

RestoreLogView::RestoreLogView(TMemo& log, TForm* window, const bool* stop)
    : log_(log), window_(window), stop_(stop) {
    if (window_) caption_ = window_->Caption;
}

RestoreLogView::~RestoreLogView() {
    // Runs also when the work throws. The comparison spares a redraw if no progress was shown.
    if (window_ && window_->Caption != caption_) window_->SetCaption(caption_);
}

void RestoreLogView::RunStarted() { log_.Clear(); }

void RestoreLogView::Progress(std::size_t done, std::size_t total) {
    done_ = done;
    total_ = total;
    if (!window_ || total == 0) return;
    // The clock is read every 64 rows only: under Wine reading it is a call
    // into the system, and rows come every few microseconds in a verify.
    if (++sinceClock_ < 64 && done != total && shownAt_ != 0) return;
    sinceClock_ = 0;
    const auto now = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    if (done != total && shownAt_ != 0 && now - shownAt_ < 100) return;
    shownAt_ = now;
    window_->SetCaption(caption_ + " - " + IntToStr(static_cast<long long>(done)) + " / " +
                        IntToStr(static_cast<long long>(total)));
}

void RestoreLogView::Breathe() { Application->ProcessMessages(); }

void RestoreLogView::RowLogged(const AnsiString& line) { log_.AddLine(line); }

void RestoreLogView::CryptFailed(std::uint32_t error) {
    Application->MessageBox(FormatOne(RcString(IDS_CRYPT_ERROR), std::to_string(error)), Application->Title, mb::Ok);
}

namespace {
// Long walks add a second line with the number of rows so far, so the user
// sees the walk is alive.
AnsiString WalkText(std::size_t rows) {
    AnsiString text = RcString(IDS_WALKING);
    if (rows != 0) {
        text += "\r\n";
        text += FormatOne(RcString(IDS_WALK_ROWS), IntToStr(static_cast<long long>(rows)));
    }
    return text;
}
}  // namespace

WalkLogView::WalkLogView(TMemo& log, const bool* stop) : log_(log), stop_(stop) { Show(0); }

void WalkLogView::Progress(std::size_t done, std::size_t) { Show(done); }

void WalkLogView::Show(std::size_t rows) {
    log_.SetText(WalkText(rows));
}

void WalkLogView::Breathe() { Application->ProcessMessages(); }

namespace {
AnsiString Counted(int textId, long long count) { return FormatOne(RcString(textId), IntToStr(count)); }
}  // namespace

void ShowRunError(const AnsiString& place, const AnsiString& message) {
    // Two texts, not one with two "%s": a place may itself hold a "%s".
    Application->MessageBox(RcString(IDS_ERROR_PLACE) + place + "\r\n" + RcString(IDS_ERROR_KIND) + message,
                            RcString(IDS_ERROR_CAPTION), mb::Ok | mb::IconError);
}

AnsiString UndoListLine(const AnsiString& undoFile, std::size_t undoRows) {
    return RcString(IDS_UNDO_LIST) + undoFile + Counted(IDS_UNDO_ROWS, static_cast<long long>(undoRows));
}

void ShowRestoreSummary(int okCount, int ngCount, const AnsiString& undoFile, std::size_t undoRows) {
    AnsiString text;
    unsigned icon;
    if (ngCount == 0) {
        text = RcString(IDS_RESTORE_DONE) + "\n\n" + Counted(IDS_RESTORE_OK_COUNT, okCount);
        icon = mb::IconInformation;
    } else {
        text = RcString(IDS_RESTORE_ERRORS) + "\n\n" + Counted(IDS_RESTORE_OK_COUNT, okCount) + "\n" +
               Counted(IDS_RESTORE_NG_COUNT, ngCount);
        icon = mb::IconWarning;
    }
    if (!undoFile.empty()) text += "\n\n" + UndoListLine(undoFile, undoRows);
    Application->MessageBox(text, RcString(IDS_RESTORE_CAPTION), mb::Ok | icon);
}

void ShowVerifySummary(int matchCount, int otherCount) {
    AnsiString text;
    unsigned icon;
    if (otherCount == 0) {
        text = RcString(IDS_VERIFY_MATCHED) + "\n\n" + Counted(IDS_VERIFY_MATCH_COUNT, matchCount);
        icon = mb::IconInformation;
    } else {
        text = RcString(IDS_VERIFY_DIFFERED) + "\n\n" + Counted(IDS_VERIFY_MATCH_COUNT, matchCount) + "\n" +
               Counted(IDS_VERIFY_OTHER_COUNT, otherCount);
        icon = mb::IconWarning;
    }
    Application->MessageBox(text, RcString(IDS_VERIFY_CAPTION), mb::Ok | icon);
}

void ShowRestoreStopped(int okCount, int ngCount, std::size_t rowsLeft) {
    const AnsiString text = RcString(IDS_RESTORE_STOPPED) + "\n\n" + Counted(IDS_RESTORE_OK_COUNT, okCount) + "\n" +
                            Counted(IDS_RESTORE_NG_COUNT, ngCount) + "\n" +
                            Counted(IDS_RESTORE_LEFT_COUNT, static_cast<long long>(rowsLeft));
    Application->MessageBox(text, RcString(IDS_RESTORE_STOPPED_CAPTION), mb::Ok | mb::IconWarning);
}

void ShowVerifyStopped(int matchCount, int otherCount, std::size_t rowsLeft) {
    const AnsiString text = RcString(IDS_VERIFY_STOPPED) + "\n\n" + Counted(IDS_VERIFY_MATCH_COUNT, matchCount) + "\n" +
                            Counted(IDS_VERIFY_OTHER_COUNT, otherCount) + "\n" +
                            Counted(IDS_VERIFY_LEFT_COUNT, static_cast<long long>(rowsLeft));
    Application->MessageBox(text, RcString(IDS_VERIFY_STOPPED_CAPTION), mb::Ok | mb::IconWarning);
}

void ShowWalkStopped(std::size_t rows) {
    Application->MessageBox(RcString(IDS_WALK_STOPPED) + "\n\n" +
                                Counted(IDS_WALK_STOPPED_COUNT, static_cast<long long>(rows)),
                            RcString(IDS_WALK_STOPPED_CAPTION), mb::Ok | mb::IconWarning);
}

void InitFileListSaveDialog(TSaveDialog& dialog) {
    dialog.Filter = RcString(IDS_LIST_FILES_FILTER);
    dialog.DefaultExt = "csv";
    dialog.Title.clear();
    dialog.OverwritePrompt = true;
    dialog.HideReadOnly = true;
    dialog.EnableSizing = true;
    dialog.FilterIndex = 1;
}
