#pragma once
// What the run keeps between rows so that each row only pays for its own
// path: the base folder and the upper-cased prefix are worked out once.

#include <vector>

#include "FileRestore.h"
#include "UndoList.h"
#include "engine/RowResult.h"

class RowPathResolver {
public:
    explicit RowPathResolver(const OptionSet& options);
    void Resolve(const AnsiString& fileField, AnsiString& path) const;

private:
    ListKind listType_;
    AnsiString base_;
    AnsiString srcUpper_;
    std::size_t srcLength_;
    AnsiString convPath_;
};

enum class VerifyResult { Matches, Differs, NotFound };

// Restores (or verifies) the rows of one run against one file system.
class RowRestorer {
public:
    // `undo`, when given, hears of every object before it is changed.
    RowRestorer(FileSystem& files, RunEvents& events, const OptionSet& options, UndoList* undo = nullptr)
        : files_(files), events_(events), options_(options), resolver_(options), undo_(undo) {}

    // One row, told in `row` (its paths valid until the next row), what the
    // file services refused on it included. An object that already has the
    // wanted word is not written at all. `identity`, when given, is the
    // object's as read already, for the undo list.
    RestoreResult Restore(const std::vector<AnsiString>& rowFields, RowResult& row,
                          const UndoList::Identity* identity = nullptr);

    // What Restore would want, compared with what the object has now; one
    // reading, nothing written.
    VerifyResult Verify(const std::vector<AnsiString>& rowFields, RowResult& row);

    // The same, with the text the log shows after "OK : " / "NG : " (AppendRowText).
    RestoreResult Restore(const std::vector<AnsiString>& rowFields, AnsiString& resultText);
    VerifyResult Verify(const std::vector<AnsiString>& rowFields, AnsiString& resultText);

    // The object the row names, into `path`; empty for a row without a name.
    void Resolve(const std::vector<AnsiString>& rowFields, AnsiString& path) const;

private:
    // Reads the object and works out the word the row wants. False when the
    // row names nothing that can be read (`row` then says NotFound).
    bool Plan(const std::vector<AnsiString>& rowFields, ChangeAttributesInfo& info, std::uint32_t& word,
              RowResult& row);
    RestoreResult Change(const std::vector<AnsiString>& rowFields, RowResult& row, const UndoList::Identity* identity);
    // What the file services refused since the row began, into `row`.
    void TakeFailure(RowResult& row);

    FileSystem& files_;
    RunEvents& events_;
    const OptionSet& options_;
    const RowPathResolver resolver_;
    UndoList* const undo_;
    // Reused from row to row: their buffers are not made anew for each.
    AnsiString path_;
    ChangeAttributesInfo info_;
};
