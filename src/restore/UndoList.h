#pragma once
// The undo list of a restore: an absolute list of every object the run
// changes, with the attributes it had before. Restoring it with the default
// settings brings each of them back.

#include <cstdint>
#include <memory>

#include "platform/files/FileSystem.h"

class UndoList {
public:
    // Checks, before anything changes, that a list can be saved as `path`:
    // its folder exists, it is neither a folder nor read-only, and a file
    // can be written beside it. Throws EFCreateError ("ファイル %s を作成
    // できません") when not, EWriteError when not even the header can be
    // written.
    UndoList(FileSystem& files, const AnsiString& path);

    // The object at `path` is about to change; `word` is its first reading.
    // Its row is written to the disk before this returns, so that a run
    // that ends abruptly leaves the rows of every object it changed beside
    // the list. Throws EWriteError; the object must not change then.
    void Add(const AnsiString& path, std::uint32_t word);
    // The object of the last Add did not change after all: its row goes
    // (or, should the file refuse to be cut, stays, naming the object as it is).
    void WithdrawLast();
    std::size_t Rows() const { return rows_; }

    // Puts the list in place of `path` (a file of that name is replaced
    // only now, once the list is whole). Throws what saving throws.
    void Commit();

private:
    std::unique_ptr<PendingFile> file_;
    AnsiString row_;
    std::uint64_t beforeLast_ = 0;
    std::size_t rows_ = 0;
};
