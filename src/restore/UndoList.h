#pragma once
// The undo list of a restore: an absolute list of every object the run
// changes, one row per object with the attributes it had before the run
// first changed it. Restoring it with the default settings brings each of
// them back.
//
// It is made under its own name before anything changes, a name that did
// not exist, and each row is on the disk before its object changes: it is
// never replaced, never removed, and a run that ends in any way leaves the
// rows of every object it changed there.

#include <cstdint>
#include <memory>
#include <unordered_set>

#include "platform/files/FileSystem.h"
#include "platform/text/Errors.h"

// An undo name refused before the run for a reason of the list's own (not
// a system error): the message is the window's text, `Why` lets another
// front end word it in its user's language.
class EUndoRefused : public EFCreateError {
public:
    enum class Reason { Taken, IsTheList };
    EUndoRefused(Reason why, const AnsiString& message) : EFCreateError(message), Why(why) {}
    Reason Why;
};

class UndoList {
public:
    // Makes the list `path` for a run of `listFile`, before anything
    // changes. Throws EFCreateError, saying why, when the name is empty,
    // names a folder, lies in a folder that does not exist, is taken
    // already (an earlier list, one another run is writing now, the list
    // file itself) or the file cannot be made there; EWriteError when not
    // even the header can be written.
    UndoList(FileSystem& files, const AnsiString& path, const AnsiString& listFile);

    // The list's full path.
    const AnsiString& Path() const { return path_; }

    // The object at `path` is about to change; `word` is its first reading.
    // The first time the run names this object (by its identity, whatever
    // path reaches it) its row is written to the disk before this returns;
    // later namings add nothing, as the row already holds the state before
    // the run. Throws EWriteError (the file and the reason); the object
    // must not change then.
    void Add(const AnsiString& path, std::uint32_t word);
    // The object of the last Add did not change after all: a row written
    // for it goes (or, should the file refuse to be cut, stays, naming the
    // object as it is), and a later change of it is written again.
    void WithdrawLast();
    std::size_t Rows() const { return rows_; }

    // Flushes the list to the disk and closes it. Throws EWriteError (the
    // file and the reason); the list stays as written either way.
    void Close();

private:
    struct IdentityHash {
        std::size_t operator()(const ObjectIdentity& id) const;
    };

    FileSystem& files_;
    AnsiString path_;
    std::unique_ptr<GrowingFile> file_;
    // The objects that have their row. A path stands in for an object
    // whose identity cannot be read.
    std::unordered_set<ObjectIdentity, IdentityHash> seen_;
    std::unordered_set<AnsiString> seenPaths_;
    enum class Last { None, Identity, Path } last_ = Last::None;
    ObjectIdentity lastIdentity_;
    AnsiString lastPath_;
    AnsiString row_;
    std::uint64_t beforeLast_ = 0;
    std::size_t rows_ = 0;
};
