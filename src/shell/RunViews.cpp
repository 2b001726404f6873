/*
 * Shows the user what a restore, verify or walk is doing: lines in the log, a count in the
 * caption, and message boxes. The engine calls the two view classes while it works, and their
 * Breathe lets the application handle window messages in the middle of a run. The summary and
 * error boxes come after the run, once its outcome is known.
 */
#include "RunViews.h"

#include <chrono>
#include <string>

#include "platform/text/Cp932.h"
#include "platform/ui/Forms.h"

RestoreLogView::RestoreLogView(TMemo& log, TForm* window) : log_(log), window_(window) {
    // Kept before any progress is drawn: each count is appended to this text, so counts don't pile
    // up, and the destructor puts it back.
    if (window_) caption_ = window_->Caption;
}

RestoreLogView::~RestoreLogView() {
    // Runs also when the work throws. The comparison spares a redraw if no progress was shown.
    if (window_ && window_->Caption != caption_) window_->SetCaption(caption_);
}

void RestoreLogView::RunStarted() { log_.Clear(); }

void RestoreLogView::Progress(std::size_t done, std::size_t total) {
    if (!window_ || total == 0) return;
    // The clock is read every 64 rows only: under Wine reading it is a call
    // into the system, and rows come every few microseconds in a verify.
    if (++sinceClock_ < 64 && done != total && shownAt_ != 0) return;
    // Reset even if the caption is not redrawn below, so a look at the clock that comes too early
    // is followed by the next one 64 calls later.
    sinceClock_ = 0;
    const auto now = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    // The first call, with shownAt_ still 0, and the one where done equals total skip the wait, so
    // a short run shows its final count too.
    if (done != total && shownAt_ != 0 && now - shownAt_ < 100) return;
    shownAt_ = now;
    window_->SetCaption(caption_ + " - " + IntToStr(static_cast<long long>(done)) + " / " +
                        IntToStr(static_cast<long long>(total)));
}

void RestoreLogView::Breathe() { Application->ProcessMessages(); }

void RestoreLogView::RowLogged(const AnsiString& line) { log_.AddLine(line); }

void RestoreLogView::CryptFailed(std::uint32_t error) {
    Application->MessageBox("Error No.: " + std::to_string(error), Application->Title, mb::Ok);
}

namespace {
// Long walks add a second line with the number of rows so far, so the user
// sees the walk is alive.
AnsiString WalkText(std::size_t rows) {
    AnsiString text = Sjis("ファイリストを作成中です。しばらくお待ちください。");
    if (rows != 0) {
        text += "\r\n";
        text += IntToStr(static_cast<long long>(rows));
        text += Sjis(" 件");
    }
    return text;
}
}  // namespace

WalkLogView::WalkLogView(TMemo& log) : log_(log) { Show(0); }

void WalkLogView::Progress(std::size_t done, std::size_t) { Show(done); }

void WalkLogView::Show(std::size_t rows) {
    log_.SetText(WalkText(rows));
}

void WalkLogView::Breathe() { Application->ProcessMessages(); }

void ShowRunError(const AnsiString& place, const AnsiString& message) {
    Application->MessageBox(Sjis("エラー発生場所 : ") + place + "\r\n" + Sjis("エラーの種類 : ") + message,
                            Sjis("エラー"), mb::Ok | mb::IconError);
}

void ShowRestoreSummary(int okCount, int ngCount) {
    AnsiString text;
    unsigned icon;
    // The error count alone picks text and icon; an okCount of 0 without errors still reports
    // success.
    if (ngCount == 0) {
        text = Sjis("属性の復元が正常に終了しました。\n\n") + Sjis("正常処理ファイル数: ") + IntToStr(okCount);
        icon = mb::IconInformation;
    } else {
        text = Sjis("リスト中にエラーがありました。\n\n") + Sjis("正常処理ファイル数: ") + IntToStr(okCount) + "\n" +
               Sjis("エラーファイル数: ") + IntToStr(ngCount);
        icon = mb::IconWarning;
    }
    Application->MessageBox(text, Sjis("復元完了"), mb::Ok | icon);
}

void ShowVerifySummary(int matchCount, int otherCount) {
    AnsiString text;
    unsigned icon;
    if (otherCount == 0) {
        text = Sjis("リストと一致しました。\n\n") + Sjis("一致ファイル数: ") + IntToStr(matchCount);
        icon = mb::IconInformation;
    } else {
        text = Sjis("リストと一致しないファイルがありました。\n\n") + Sjis("一致ファイル数: ") + IntToStr(matchCount) +
               "\n" + Sjis("不一致ファイル数: ") + IntToStr(otherCount);
        icon = mb::IconWarning;
    }
    Application->MessageBox(text, Sjis("照合完了"), mb::Ok | icon);
}

void InitFileListSaveDialog(TSaveDialog& dialog) {
    // Both entries have the same patterns; the choice between them tells the list kind.
    // SaveAndShowFileList takes index 1 as relative and others as absolute, so this order must
    // match it.
    dialog.Filter = Sjis("リストファイル（相対パス）|*.csv;*.txt|リストファイル（絶対パス）|*.csv;*.txt");
    dialog.DefaultExt = "csv";
    dialog.Title.clear();
    dialog.OverwritePrompt = true;
    dialog.HideReadOnly = true;
    dialog.EnableSizing = true;
    // Filter entries count from 1, so relative paths are preselected.
    dialog.FilterIndex = 1;
}
