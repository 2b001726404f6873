#pragma once
// The one rule by which a name or path that the system gives in UTF-16
// becomes the code page 932 text the program works with: the text itself
// when code page 932 holds it exactly, else the short (8.3) name, which
// names the same object. Never a best-fit or substituted text: best fit
// makes "café.csv" into "cafe.csv", which names another file.

#include <string>

#include "platform/text/AnsiText.h"

// Code page 932 bytes of `text` when they convert back to exactly `text`.
// On false `out` holds the text with "?" for every character code page 932
// lacks (never a best fit), and `text` is empty or is not such a text.
bool LosslessCp932(const std::u16string& text, AnsiString& out);

// One name of a directory entry: `longName` when lossless, else
// `shortName` when lossless. False when neither is.
bool NameCp932(const std::u16string& longName, const std::u16string& shortName, AnsiString& out);

// A path the user hands in (a file dialog's file, a chosen folder, a
// dropped item): every name in it by NameCp932, the short name read from
// the file system for a name code page 932 cannot hold. A name that does
// not exist (a file about to be saved) has no short name and must be exact
// itself. False when some name has neither form: the path cannot be used.
bool UserPathCp932(const std::u16string& path, AnsiString& out);
