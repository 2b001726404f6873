#include "SelectFolder.h"

#include "platform/files/FileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/ui/Forms.h"

AnsiString SelectFolder(const AnsiString& initialFolder, TForm* owner) {
    // The shell's initial-folder buffer holds a path of the ANSI limit.
    return Ui().BrowseForFolder(Sjis("指定ディレクトリ以下の全ファイルをリスト出力"),
                                CutToBytes(initialFolder, MaxAnsiPathBytes), owner);
}
