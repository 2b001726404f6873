#pragma once
// The command line's own messages, kept in one place, each in the run's
// language through the platform's catalogue (Catalogue.h; the Japanese
// texts are in po/ja.po). Each is a whole stderr line: "kovira COMMAND:
// what is wrong: why" (the object named, the system's reason given).

#include <cstddef>
#include <string>

#include "platform/text/AnsiText.h"
#include "restore/RunCheck.h"

namespace climsg {

// The program as the user calls it (kovira, kovira-cli.exe) and `command`
// after it, for a hint such as "see kovira restore --help".
AnsiString Program(const AnsiString& command);
// `command` is "record", "restore", "verify" or "diff"; empty: the program alone.
AnsiString Prefix(const AnsiString& command);
// The help: of `command`, or all of it when `command` is empty.
AnsiString Help(const AnsiString& command);

// A long policy option's value holds something other than the six letters.
AnsiString BadLetters(const AnsiString& command, const AnsiString& option, const AnsiString& value);
// An argument after LIST that has none of the Windows switches' forms.
AnsiString NotASwitch(const AnsiString& command, const AnsiString& arg);
// A column option or switch whose value is no column number.
AnsiString BadColumn(const AnsiString& command, const AnsiString& option, const AnsiString& value);
// -j/--jobs with anything but a number of workers from 1 to `most`.
AnsiString BadJobs(const AnsiString& command, const AnsiString& value, unsigned most);
// A conversion without a usable separator.
AnsiString BadConversion(const AnsiString& command, const AnsiString& option, const AnsiString& value);
// An option or argument given with an empty value.
AnsiString EmptyValue(const AnsiString& command, const AnsiString& what);
AnsiString BadListType(const AnsiString& command, const AnsiString& value);
AnsiString UnknownOption(const AnsiString& command, const AnsiString& option);
AnsiString MissingValue(const AnsiString& command, const AnsiString& option);
AnsiString NoCommand();
AnsiString UnknownCommand(const AnsiString& command);

// The reason of a refusal: the system's text for `code`, or `fallback`
// (already in the run's language) when there is no code.
AnsiString Reason(int code, const AnsiString& fallback);
AnsiString CannotOpen(const AnsiString& command, const AnsiString& file, const AnsiString& reason);
AnsiString CannotCreate(const AnsiString& command, const AnsiString& file, const AnsiString& reason);
// stdout or stderr (`stream`) refused a write; without the prefix, which the caller adds.
AnsiString CannotWriteStream(const AnsiString& stream, const AnsiString& reason);
AnsiString CannotWrite(const AnsiString& command, const AnsiString& file, const AnsiString& reason);
AnsiString ListIsEmpty(const AnsiString& command, const AnsiString& file);
// The reason when the services gave none.
AnsiString NoReadReason();
AnsiString NoWriteReason();
// Why an undo name is refused: an undo list is never replaced.
AnsiString UndoTakenReason();
AnsiString UndoIsTheListReason();

AnsiString RecordOneFolder();
AnsiString RecordNeedsOutput();
AnsiString NotAFolder(const AnsiString& folder, const AnsiString& reason);
// Why a path is no folder when it exists.
AnsiString IsAFile();
AnsiString EntriesListed(std::size_t rows, const AnsiString& list);
AnsiString FoldersUnreadable(std::size_t count);
AnsiString EntriesUnreadable(std::size_t count);
AnsiString NamesLeftOut(std::size_t count);
// `reason` may be empty: the services did not say why.
AnsiString FolderUnreadable(const AnsiString& folder, const AnsiString& reason);
AnsiString EntryUnreadable(const AnsiString& path, const AnsiString& why);
// An entry left out for its name (`shown`: the name's bytes, escaped);
// `nativeName` decides the reason given.
AnsiString NameLeftOut(const AnsiString& folder, const AnsiString& shown, const std::string& nativeName);
// An argument that code page 932 cannot hold exactly, shown as `shown`.
AnsiString ArgumentWithoutCp932Form(const AnsiString& shown);
// -A and smb:// URLs.
AnsiString AuthFileWithoutServers(const AnsiString& command);
AnsiString AuthFileUnusable(const AnsiString& command, const AnsiString& file, const AnsiString& why);
AnsiString UserInUrl();
// A URL whose server part cannot be used, as typed, with the reason.
AnsiString UnusableUrl(const AnsiString& typed, const AnsiString& why);
AnsiString BaseUnreachable(const AnsiString& command, const AnsiString& folder, const AnsiString& reason);

AnsiString GiveList(const AnsiString& command);
AnsiString UndoBelongsToRestore(const AnsiString& command);
AnsiString RowRefused(const AnsiString& reason);
// A row's object whose attributes could not be read, or changed, for the system's `reason`.
AnsiString CannotReadAttributes(const AnsiString& path, const AnsiString& reason);
AnsiString CannotChangeAttributes(const AnsiString& path, const AnsiString& reason);
AnsiString CryptFailed(std::uint32_t code);
AnsiString RestoreSummary(int ok, int failed);
AnsiString UndoSummary(std::size_t rows, const AnsiString& undo);
AnsiString VerifySummary(int match, int differ, int notFound);

// Why a restore or a verify of `list` (as typed) cannot mean anything.
// The paths in `check` and `oldPrefix` (the conversion's OLD) are as the
// user reads them; for CannotRead, Detail is the reason.
AnsiString RunRefused(const AnsiString& command, const AnsiString& list, const RunCheck& check,
                      const AnsiString& oldPrefix);

// The summary of a restore or a verify stopped by `cause` after `rows` of
// `total` rows, and where the undo list is (when one was asked for).
AnsiString RunStopped(const AnsiString& command, const AnsiString& cause, int rows, std::size_t total, int ok,
                      int ng, int notFound, const AnsiString& undoFile, std::size_t undoRows);
// The cause of a stop when the console window was closed.
AnsiString ConsoleClosed();
// A walk stopped by `cause`: no list was saved.
AnsiString RecordStopped(const AnsiString& cause, const AnsiString& listFile);

// record's -o LIST cannot be saved: `why`.
AnsiString OutputUnusable(const AnsiString& list, const AnsiString& why);
// Its reasons.
AnsiString IsAFolder();
AnsiString FolderMissing();
// What record left out by choice.
AnsiString Excluded(std::size_t entries);
AnsiString OtherFileSystems(std::size_t folders);
AnsiString DiffNeedsTwo();
AnsiString RowsDiffer(std::size_t count);

}  // namespace climsg
