#pragma once
// The command-line front end: record, restore (and the Windows program's
// switches after the list), with GNU-style long options.
//
// Exit codes: 0 every row (entry) done, 1 some rows NG or entries left
// out, 2 the list, the folder or the arguments could not be used.

#include <vector>

#include "Terminal.h"
#include "platform/files/FileSystem.h"

enum ExitCode : int { ExitDone = 0, ExitSomeFailed = 1, ExitUnusable = 2 };

// How the platform names paths the user types: converts a typed path
// (code page 932) into the form the file services take, made absolute.
class PathStyle {
public:
    virtual ~PathStyle() = default;
    virtual AnsiString FromUser(const AnsiString& typed) = 0;
};

// `args` without the program path, in code page 932.
int RunKoviraCli(const std::vector<AnsiString>& args, FileSystem& files, PathStyle& paths, Terminal& terminal);
