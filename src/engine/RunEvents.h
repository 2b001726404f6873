#pragma once
// What an engine call tells its front end while it works. The engine shows
// nothing itself: a window turns these into its log, boxes and message
// pump; a command line into its output streams; a test records them.

#include <cstddef>
#include <cstdint>

#include "engine/RowResult.h"
#include "platform/text/AnsiText.h"

class RunEvents {
public:
    virtual ~RunEvents() = default;

    // The list has been read and rows follow (a window clears its log here).
    virtual void RunStarted() {}
    // One row done, as data. By default its log line is made
    // (FormatRowLine) and told to RowLogged.
    virtual void RowDone(const RowResult& row);
    // One row done: its log line ("OK : ..." / "NG : ...") as the run log shows it.
    virtual void RowLogged(const AnsiString& line) { (void)line; }
    // An encryption or decryption call failed with this system error code.
    // The run goes on once this returns.
    virtual void CryptFailed(std::uint32_t error) { (void)error; }
    // Rows or entries done so far; `total` is 0 when it is not known.
    virtual void Progress(std::size_t done, std::size_t total) {
        (void)done;
        (void)total;
    }
    // Called often during long work, so a window can dispatch its messages.
    virtual void Breathe() {}
    // Asked after every row or entry: true ends the run there, with what is
    // done kept (a user's Esc, a signal). The outcome then says Stopped.
    virtual bool StopRequested() { return false; }

    // The walk goes into this folder (ending with a backslash).
    virtual void FolderStarted(const AnsiString& folder) { (void)folder; }
    // The walk could not read this folder; nothing below it is listed.
    // `failureCode` is the system's error code of the refusal, as the file
    // services that read it said (FileSystem::LastFailureCode); 0 when they
    // keep none.
    virtual void FolderUnreadable(const AnsiString& folder, int failureCode) {
        (void)folder;
        (void)failureCode;
    }
    // An entry whose attributes could not be read was left out (`path` is
    // its full path, `why` the reason); a folder's contents are still walked.
    virtual void EntryUnreadable(const AnsiString& path, const AnsiString& why) {
        (void)path;
        (void)why;
    }
    // An entry of `folder` whose name code page 932 cannot hold was left
    // out; `nativeName` is the name's bytes as the file system keeps them.
    virtual void NameUnrepresentable(const AnsiString& folder, const std::string& nativeName) {
        (void)folder;
        (void)nativeName;
    }

private:
    AnsiString line_;  // reused from row to row
};
