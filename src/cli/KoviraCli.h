#pragma once
// The command-line front end: record, restore (and the Windows program's
// switches after the list), with GNU-style long options.
//
// Exit codes: 0 every row (entry) done, 1 some rows NG or entries left
// out, 2 the list, the folder or the arguments could not be used.

#include <string_view>
#include <vector>

#include "Terminal.h"
#include "platform/files/FileSystem.h"

enum ExitCode : int { ExitDone = 0, ExitSomeFailed = 1, ExitUnusable = 2 };

// How the platform names paths: the file services and lists take code page
// 932 with "\" separators; the user types and reads the platform's own form
// (/srv/data/a.txt on Linux).
class PathStyle {
public:
    virtual ~PathStyle() = default;
    // A typed path in the form the file services take, made absolute.
    virtual AnsiString FromUser(const AnsiString& typed) = 0;
    // A typed path prefix (of a conversion) with the services' separators,
    // left as relative or absolute as it was typed.
    virtual AnsiString SeparatorsFromUser(const AnsiString& typed) = 0;
    // `path` of the file services appended to `out` as the user reads it.
    virtual void AppendForUser(std::string_view path, AnsiString& out) = 0;
    AnsiString ForUser(std::string_view path) {
        AnsiString shown;
        AppendForUser(path, shown);
        return shown;
    }
};

// Who the platform's file services log in as on a server (smb:// paths
// on Linux); -A hands it smbclient's authentication file.
class ServerLogin {
public:
    virtual ~ServerLogin() = default;
    // False with the reason when the file cannot be read or used.
    virtual bool UseAuthenticationFile(const AnsiString& path, AnsiString& why) = 0;
    // The workers the run was given (-j), 0 where it chooses, told before
    // it reaches a server: services that start helpers for workers may
    // start them while the run logs in.
    virtual void WorkersAsked(unsigned jobs) { (void)jobs; }
};

// `args` without the program path, in code page 932. `login` is null where
// the file services reach no server.
int RunKoviraCli(const std::vector<AnsiString>& args, FileSystem& files, PathStyle& paths, Terminal& terminal,
                 ServerLogin* login = nullptr);
