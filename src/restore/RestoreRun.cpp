#include "RestoreRun.h"

#include "ListReader.h"
#include "RowPaths.h"
#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"
#include "platform/ui/Forms.h"

void ShowRunError(const AnsiString& place, const AnsiString& message) {
    Application->MessageBox(Sjis("エラー発生場所 : ") + place + "\r\n" + Sjis("エラーの種類 : ") + message,
                            Sjis("エラー"), mb::Ok | mb::IconError);
}

namespace {

void ShowSummary(int okCount, int ngCount) {
    AnsiString text;
    unsigned icon;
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

}  // namespace

void RunRestore(OptionSet& options, TMemo& log, bool& canRerun, TForm& mainWindow, const AnsiString& listFile) {
    ListLines list;
    try {
        list = LoadList(listFile);
    } catch (const Exception& e) {
        ShowRunError("StrLoadFromFile", e.Message);
        return;
    }

    ApplyNoHeaderDefaults(options);
    ListLines::Cursor lines = list.Lines();
    std::string_view line;
    // The first line is read as the first entry of a string list would be:
    // a list without any line fails here, before the log is touched.
    if (!lines.Next(line)) throw MakeListIndexError(0);
    const int fieldCount = ExamineFirstLine(line, options);

    std::vector<AnsiString> rowFields(static_cast<std::size_t>(fieldCount));
    log.Clear();
    int okCount = 0;
    int ngCount = 0;

    const RowPathResolver resolver(options);
    AnsiString path, resultText, logLine;
    bool haveRow = !options.HasHeader;  // without a header, line 0 is the first row
    while (haveRow || lines.Next(line)) {
        haveRow = false;
        SplitListLine(line, rowFields.size(), rowFields);
        const RestoreResult result = RestoreRow(options, resolver, rowFields, path, resultText);
        if (result == Restored) {
            logLine.assign("OK : ");
            ++okCount;
        } else {
            logLine.assign("NG : ");
            ++ngCount;
        }
        logLine += resultText;
        log.AddLine(logLine);
    }

    canRerun = true;
    rowFields.clear();
    rowFields.shrink_to_fit();
    list = ListLines();

    if (options.AutoQuit) {
        mainWindow.Close();
        return;
    }
    ShowSummary(okCount, ngCount);
}
