#pragma once
// The command line's own messages about what it refuses or stops, kept in
// one place. Each is a whole stderr line: "kovira COMMAND: what is wrong:
// what to do".

#include <cstddef>

#include "platform/text/AnsiText.h"
#include "restore/RunCheck.h"

namespace climsg {

// `command` is "record", "restore" or "verify".
AnsiString Prefix(const AnsiString& command);

// A long policy option's value holds something other than the six letters.
AnsiString BadLetters(const AnsiString& command, const AnsiString& option, const AnsiString& value);
// An argument after LIST that has none of the Windows switches' forms.
AnsiString NotASwitch(const AnsiString& command, const AnsiString& arg);
// A column option or switch whose value is no column number.
AnsiString BadColumn(const AnsiString& command, const AnsiString& option, const AnsiString& value);
// A conversion without a usable separator.
AnsiString BadConversion(const AnsiString& command, const AnsiString& option, const AnsiString& value);

// An option or argument given with an empty value.
AnsiString EmptyValue(const AnsiString& command, const AnsiString& what);

// Why a restore or a verify of `list` (as typed) cannot mean anything.
AnsiString RunRefused(const AnsiString& command, const AnsiString& list, const RunCheck& check,
                      const OptionSet& options);

// The summary of a restore or a verify stopped by `cause` after `rows` of
// `total` rows, and where the undo list is (when one was asked for).
AnsiString RunStopped(const AnsiString& command, const AnsiString& cause, int rows, std::size_t total, int ok,
                      int ng, int notFound, const AnsiString& undoFile, std::size_t undoRows);
// A walk stopped by `cause`: no list was saved.
AnsiString RecordStopped(const AnsiString& cause, const AnsiString& listFile);

// record's -o LIST cannot be saved: `why`.
AnsiString OutputUnusable(const AnsiString& list, const AnsiString& why);
// What record left out by choice.
AnsiString Excluded(std::size_t entries);
AnsiString OtherFileSystems(std::size_t folders);

}  // namespace climsg
