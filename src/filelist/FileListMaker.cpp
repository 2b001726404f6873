#include "FileListMaker.h"

#include "FolderWalk.h"
#include "platform/files/FileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/ui/Forms.h"

namespace {
// What the memo shows while a walk runs. Long walks add a second line with
// the number of rows so far, so the user sees the walk is alive.
AnsiString ProgressText(std::size_t rows) {
    AnsiString text = Sjis("ファイリストを作成中です。しばらくお待ちください。");
    if (rows != 0) {
        text += "\r\n";
        text += IntToStr(static_cast<long long>(rows));
        text += Sjis(" 件");
    }
    return text;
}
}  // namespace

void InitFileListSaveDialog(TSaveDialog& dialog) {
    dialog.Filter = Sjis("リストファイル（相対パス）|*.csv;*.txt|リストファイル（絶対パス）|*.csv;*.txt");
    dialog.DefaultExt = "csv";
    dialog.Title.clear();
    dialog.OverwritePrompt = true;
    dialog.HideReadOnly = true;
    dialog.EnableSizing = true;
    dialog.FilterIndex = 1;
}

void MakeFileList(OptionSet& options, TMemo& log, TSaveDialog& saveDialog, std::int32_t& rootPathLength,
                  TForm& owner, const AnsiString& folder) {
    if (folder.empty()) return;
    saveDialog.InitialDir = folder;
    if (!saveDialog.Execute(&owner)) return;

    // Copies taken before the walk: a command that runs while the walk
    // dispatches messages may reuse the dialog and the window's fields.
    const AnsiString fileName = saveDialog.FileName;
    const std::int32_t listType = saveDialog.FilterIndex == 1 ? filelist::RelativeList : filelist::AbsoluteList;
    const AnsiString rootPath = filelist::MakeRootPath(folder);

    AnsiString progress = ProgressText(0);
    log.SetText(progress);

    AnsiString list = filelist::ListHeader(listType);
    list += "\r\n";
    options.ListType = listType;
    rootPathLength = static_cast<std::int32_t>(rootPath.size());

    filelist::FolderWalk walk(listType, static_cast<std::int32_t>(rootPath.size()), list);
    walk.OnProgress = [&](std::size_t rows) {
        progress = ProgressText(rows);
        log.SetText(progress);
    };
    walk.AddFolderTree(rootPath);

    Files().WriteWholeFile(fileName, list);

    // Handed over, not copied: the memo's text is the list's only copy in
    // memory, however large the list.
    log.SetMemoText(std::move(list));
    AnsiString().swap(list);
    if (log.Text() == progress) log.SetText(Sjis("リスト作成は完了しましたが、大きすぎて全てを表示できません。"));

    // Set again here: a list made inside this walk must not leave its kind
    // and root on the window once this, the later list, is saved.
    options.ListType = listType;
    rootPathLength = static_cast<std::int32_t>(rootPath.size());
    options.ListFolder = folder;
}

AnsiString SelectFolder(const AnsiString& initialFolder, TForm* owner) {
    // The shell's initial-folder buffer holds 260 bytes with the NUL.
    return Ui().BrowseForFolder(Sjis("指定ディレクトリ以下の全ファイルをリスト出力"), CutToBytes(initialFolder, 259),
                                owner);
}
