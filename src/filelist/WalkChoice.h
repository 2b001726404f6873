#pragma once
// What the user of a walk chose to leave out of a list: entries by pattern,
// and the parts of the tree that are other mounted file systems.

#include <vector>

#include "platform/text/AnsiText.h"

struct WalkChoice {
    // Glob patterns ('*' any run of characters within a name, '?' one
    // character, [abc], [a-z], [!abc] one of a set or not). A pattern with a
    // separator ('/' or '\') is matched against the path below the walked
    // folder, one without against the entry's name; one that ends with a
    // separator names folders only. What matches gets no row, and a folder
    // that matches is not entered.
    std::vector<AnsiString> Exclude;
    // Names compared ignoring letter case (Windows), or byte for byte.
    bool IgnoreCase = false;
    // Folders on another mounted file system than the walked folder are
    // listed but not entered.
    bool OneFileSystem = false;
};

// Whether `text` (code page 932, '\' separators) matches `pattern` whole.
// Characters are compared whole: a double-byte character is one character,
// and its second byte is never a separator or a letter.
bool MatchesGlob(const AnsiString& pattern, const AnsiString& text, bool ignoreCase);

// Whether the entry `name`, at `below` under the walked folder (its path
// below it, name included), is left out by `choice`'s patterns.
bool ExcludedByChoice(const WalkChoice& choice, const AnsiString& name, const AnsiString& below, bool folder);
