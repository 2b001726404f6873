#pragma once
// The command line's streams. Texts inside are code page 932 bytes, as
// everywhere in Kovira; they are converted to the terminal's encoding here:
// UTF-8 on Linux, the console's code page on Windows.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/AnsiText.h"

class Terminal {
public:
    virtual ~Terminal() = default;
    // One line on stdout.
    virtual void Out(const AnsiString& line) = 0;
    // One line on stderr.
    virtual void Err(const AnsiString& line) = 0;
    // Bytes on stdout as they are (a list: no conversion, no line end added).
    virtual void OutBytes(std::string_view bytes) = 0;
    // What stdout holds written out; false when stdout refused it.
    virtual bool FlushOutBytes() = 0;
    // stdin to its end into `bytes`: 0, or the system's error code.
    virtual int ReadStdin(std::string& bytes) = 0;
    // Whether stderr is a terminal (only then is a status line drawn).
    virtual bool ErrIsTerminal() = 0;
    // Replaces the status line on stderr with `text` (empty: removes it).
    virtual void Status(const AnsiString& text) = 0;
    // The columns of the terminal stderr shows in, read again after it was
    // resized (SIGWINCH on Linux); 0 when that is not known.
    virtual std::size_t Columns() { return 0; }

    // From here on, a request from outside to stop (Linux: SIGINT, SIGTERM,
    // SIGHUP; Windows: Ctrl+C, Ctrl+Break, the console closed) or a closed
    // pipe on stdout or stderr ends the run after its current row instead
    // of the process. A signal that was ignored when the process started
    // (nohup, a background job) stays ignored.
    virtual void CatchStops() = 0;
    // Whether a stop has come since CatchStops.
    virtual bool StopRequested() = 0;
    // What stopped the run, for its summary ("SIGINT", "Ctrl+C"); empty for
    // a closed pipe, which is told nothing.
    virtual AnsiString StopCause() = 0;
    // The exit status of a stopped run, as the platform has it.
    virtual int StopStatus() = 0;
    // Writes out what stdout holds. Then: the reason the first write to
    // stdout or stderr failed (other than a closed pipe), or empty.
    virtual AnsiString WriteFailure() = 0;
    // The run is over (its lists are saved): the process may end now. A run
    // `stopped` by a signal ends the process by that signal here, so that
    // the shell that started it stops too.
    virtual void RunOver(bool stopped) = 0;
};

// The real streams of this process.
Terminal& ProcessTerminal();

// The arguments of this process (without the program path) in code page
// 932. False, with the argument that cannot be held, when one of them has a
// character that code page 932 lacks: such a name is never bent into another.
bool ProcessArguments(int argc, char** argv, std::vector<AnsiString>& args, std::string& unconvertible);
