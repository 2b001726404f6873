#pragma once
// The undo list of a restore: an absolute list of every object the run
// changes, with the attributes it had before. Restoring it with the default
// settings brings each of them back.

#include <cstdint>

#include "platform/files/FileSystem.h"

class UndoList {
public:
    // Checks, before anything changes, that a list can be saved as `path`:
    // its folder exists, and it is neither a folder nor read-only. Throws
    // EFCreateError ("ファイル %s を作成できません") when not.
    UndoList(FileSystem& files, const AnsiString& path);

    // The object at `path` is about to change; `word` is its first reading.
    void Add(const AnsiString& path, std::uint32_t word);
    std::size_t Rows() const { return rows_; }

    // Saves the list whole (it replaces a file of that name only once it
    // has been written completely). Throws what saving throws.
    void Commit();

private:
    FileSystem& files_;
    const AnsiString path_;
    AnsiString text_;
    std::size_t rows_ = 0;
};
