#pragma once
// The command line's streams. Texts inside are code page 932 bytes, as
// everywhere in Kovira; they are converted to the terminal's encoding here:
// UTF-8 on Linux, the console's code page on Windows.

#include <string>
#include <vector>

#include "platform/text/AnsiText.h"

class Terminal {
public:
    virtual ~Terminal() = default;
    // One line on stdout.
    virtual void Out(const AnsiString& line) = 0;
    // One line on stderr.
    virtual void Err(const AnsiString& line) = 0;
    // Whether stderr is a terminal (only then is a status line drawn).
    virtual bool ErrIsTerminal() = 0;
    // Replaces the status line on stderr with `text` (empty: removes it).
    virtual void Status(const AnsiString& text) = 0;
};

// The real streams of this process.
Terminal& ProcessTerminal();

// The arguments of this process (without the program path) in code page
// 932. False, with the argument that cannot be held, when one of them has a
// character that code page 932 lacks: such a name is never bent into another.
bool ProcessArguments(int argc, char** argv, std::vector<AnsiString>& args, std::string& unconvertible);
