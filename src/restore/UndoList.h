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

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>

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

    // What an Add wrote, until the caller knows whether the object's first
    // change took place: meanwhile no other row is written, so that a row
    // withdrawn is always the file's last and is cut off again. Dropped
    // without Withdraw, the row stays.
    class Pending {
    public:
        Pending() = default;
        ~Pending() { Release(); }
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        Pending(Pending&& o) noexcept : list_(std::exchange(o.list_, nullptr)) {}
        Pending& operator=(Pending&& o) noexcept {
            Release();
            list_ = std::exchange(o.list_, nullptr);
            return *this;
        }
        // The object did not change after all: its row goes (or, should the
        // file refuse to be cut, stays, naming the object as it is), and a
        // later change of it is written again.
        void Withdraw();

    private:
        friend class UndoList;
        explicit Pending(UndoList* list) : list_(list) {}
        void Release();
        UndoList* list_ = nullptr;
    };

    // An object's identity as the caller read it already (Known false: it
    // could not be read), so that Add does not read it again.
    struct Identity {
        bool Known = false;
        ObjectIdentity Id;
    };

    // The object at `path` is about to change; `word` is its first reading.
    // The first time the run names this object (by its identity, whatever
    // path reaches it) its row is written to the disk before this returns;
    // later namings add nothing, as the row already holds the state before
    // the run. `files` are the services of the thread that changes the
    // object (its identity and full path are read through them, outside
    // the list's lock); `identity`, when given, is what they read already.
    // Safe to call from several threads. Throws EWriteError (the file and
    // the reason); the object must not change then.
    Pending Add(FileSystem& files, const AnsiString& path, std::uint32_t word, const Identity* identity = nullptr);
    std::size_t Rows() const { return rows_; }

    // Flushes the list to the disk and closes it. Throws EWriteError (the
    // file and the reason); the list stays as written either way.
    void Close();

private:
    struct IdentityHash {
        std::size_t operator()(const ObjectIdentity& id) const;
    };

    AnsiString path_;
    std::unique_ptr<GrowingFile> file_;
    // The open row's object loses its row, which is cut off the file.
    void WithdrawOpen();

    // Guards all below; `open_` is an Add's row whose fate is not known yet.
    // Its end wakes every Add that waits: one that then finds its object's
    // row written already takes no turn, and must not take the only wake-up.
    // While a row is open, `file_` and `rows_` are its Add's alone.
    std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
    // open_ as a waiting Add looks at it before it takes the lock.
    std::atomic<bool> openNow_{false};
    // How often it looks before it sleeps: some tens of microseconds.
    static constexpr int OpenLooks = 100;
    // The objects that have their row. A path stands in for an object
    // whose identity cannot be read.
    std::unordered_set<ObjectIdentity, IdentityHash> seen_;
    std::unordered_set<AnsiString> seenPaths_;
    // The open row: its object and where it starts in the file.
    Identity openIdentity_;
    AnsiString openPath_;
    std::uint64_t openStart_ = 0;
    AnsiString row_;
    std::size_t rows_ = 0;
};
