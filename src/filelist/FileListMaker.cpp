/*
 * Gathers a folder tree's list in memory as text blocks, header first, then writes it to a file in
 * one step at the end. The outcome carries both the blocks and the walk's counts.
 */
#include "FileListMaker.h"

#include "FolderWalk.h"
#include "engine/ListFormat.h"
#include "engine/Workers.h"

FileListOutcome CreateFileList(FileSystem& files, RunEvents& events, ListKind kind, const AnsiString& folder,
                               const AnsiString& listFile, std::size_t blockBytes, const WalkChoice& choice,
                               unsigned jobs) {
    const AnsiString rootPath = filelist::MakeRootPath(folder);
    FileListOutcome outcome;
    outcome.List = TextBlocks(blockBytes);
    outcome.List.AppendRow(listformat::HeaderLine(kind) + "\r\n");
    filelist::FolderWalk walk(files, events, kind, rootPath.size(), outcome.List);
    // Choice and Jobs have to be set before AddFolderTree starts the walk.
    walk.Choice = choice;
    walk.Jobs = workers::Choose(files, rootPath, jobs);
    walk.AddFolderTree(rootPath);
    outcome.ExcludedEntries = walk.ExcludedEntries();
    outcome.OtherFileSystems = walk.OtherFileSystems();
    outcome.Rows = walk.Rows();
    outcome.UnreadableFolders = walk.UnreadableFolders();
    outcome.UnrepresentableNames = walk.UnrepresentableIn().size();
    outcome.UnreadableEntries = walk.UnreadableEntries().size();
    outcome.Stopped = walk.Stopped();
    // A stopped walk never reaches the write, so the list file stays untouched while the counts
    // are still returned.
    if (outcome.Stopped) return outcome;
    // Written block by block: the list is never joined into one string.
    files.WriteWholeFilePieces(listFile, outcome.List.Pieces());
    return outcome;
}
