#include "FileListMaker.h"

#include "FolderWalk.h"
#include "engine/ListFormat.h"

FileListOutcome CreateFileList(FileSystem& files, RunEvents& events, ListKind kind, const AnsiString& folder,
                               const AnsiString& listFile) {
    const AnsiString rootPath = filelist::MakeRootPath(folder);
    FileListOutcome outcome;
    outcome.List = listformat::HeaderLine(kind);
    outcome.List += "\r\n";
    filelist::FolderWalk walk(files, events, kind, rootPath.size(), outcome.List);
    walk.AddFolderTree(rootPath);
    outcome.Rows = walk.Rows();
    outcome.UnreadableFolders = walk.UnreadableFolders();
    outcome.UnrepresentableNames = walk.UnrepresentableIn().size();
    files.WriteWholeFile(listFile, outcome.List);
    return outcome;
}
