#pragma once
// The command line's messages in the user's language, from the platform's
// own message catalogues: gettext on Linux (po/*.po, built into
// locale/LANG/LC_MESSAGES/kovira.mo beside the program or under the install
// prefix's share/locale), the string tables of kovira-cli.exe on Windows.
// One language for a whole run: where no catalogue answers for the user's
// language, every text is English, the system's reasons too.

#include <initializer_list>

#include "platform/text/AnsiText.h"

// Chooses the language once, from LC_ALL / LC_MESSAGES / LANG on Linux and
// the user's UI language on Windows. Before it, texts are English.
void StartCatalogue();

// `english` (ASCII, with %1 ... %9 for the arguments) in the run's language,
// code page 932, each %n replaced by its argument (one without an
// argument stays as it is).
AnsiString Say(const char* english, std::initializer_list<AnsiString> args = {});

// The system's text for error `code` (errno on Linux, a Win32 error code on
// Windows) in the run's language, code page 932, without a final full stop.
AnsiString SystemReason(int code);

// The catalogue's own text for `english` (code page 932), or `english`
// itself; Say is made of it.
AnsiString Translate(const char* english);
