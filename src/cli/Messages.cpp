/*
 * Builds the texts that the command line shows: refusals, per-entry notices, summaries and the
 * help. A caller first gets the cause as a phrase, from Reason or one of the short reason
 * functions, and passes it to a function that sets it into a whole sentence. That function puts
 * Prefix in front of what Say returns, so the program and command words stay outside the
 * translated text. The functions keep no state between calls and print nothing; they return
 * strings. Apart from the help, the texts carry no line end, so whoever prints them has to add it.
 */
#include "Messages.h"

#include "Catalogue.h"

#ifndef KOVIRA_CLI_NAME
#error "KOVIRA_CLI_NAME comes from the build"
#endif

namespace climsg {

namespace {
// The cast gives IntToStr one fixed signed type, whatever size_t is on the platform. Counts held
// as int go to IntToStr directly.
AnsiString Count(std::size_t n) { return IntToStr(static_cast<long long>(n)); }
}  // namespace

// With a command the result is the built-in name, a blank and the command, as in "NAME restore".
// The inner parentheses matter: they make " " + command an AnsiString first, where a literal name
// followed by + " " would try to add two char pointers and not compile.
AnsiString Program(const AnsiString& command) {
    return command.empty() ? AnsiString(KOVIRA_CLI_NAME) : KOVIRA_CLI_NAME + (" " + command);
}

// The word here is always "kovira", while Program uses the name set by the build, so a message can
// begin "kovira restore: " and still give a hint that fits the executable. The result ends in a
// blank because the sentence is appended directly: Prefix("diff") gives "kovira diff: ".
AnsiString Prefix(const AnsiString& command) { return command.empty() ? "kovira: " : "kovira " + command + ": "; }

// %1 and %2 take the values in the order of the braces, here the option and then what was typed. A
// translation may move the placeholders, but the order in the braces has to stay in step with
// their numbers.
AnsiString BadLetters(const AnsiString& command, const AnsiString& option, const AnsiString& value) {
    return Prefix(command) + Say("%1 takes the attribute letters R H S A C E (either case), not '%2'", {option, value});
}

// The switches are spelled out in this text and again in the restore section of Help. A switch
// added or dropped has to be changed in both, and in the translations of both.
AnsiString NotASwitch(const AnsiString& command, const AnsiString& arg) {
    return Prefix(command) + Say("unknown argument '%1': after LIST only the switches /h /q /v /m:A /m:R and /b: /c: "
                                 "/i: /s: /r: /f: /a: /u: with their value are taken; to give the base folder, use "
                                 "-b FOLDER",
                                 {arg});
}

AnsiString BadColumn(const AnsiString& command, const AnsiString& option, const AnsiString& value) {
    return Prefix(command) + Say("%1 takes a column number (1 is the first column), not '%2'", {option, value});
}

// Both directions are named because the separator decides which side is OLD: "A>B" and "B<A" ask
// for the same conversion. An empty NEW is refused in either form.
AnsiString BadConversion(const AnsiString& command, const AnsiString& option, const AnsiString& value) {
    return Prefix(command) + Say("%1 takes OLD>NEW or NEW<OLD (NEW not empty), not '%2'", {option, value});
}

// The upper limit comes from the caller, so the message follows the limit that was really applied.
// Help has "1 to 256" written into its text and does not follow it.
AnsiString BadJobs(const AnsiString& command, const AnsiString& value, unsigned most) {
    return Prefix(command) + Say("-j/--jobs takes a number of workers from 1 to %1, not '%2'",
                                 {IntToStr(static_cast<long long>(most)), value});
}

// `what` names the option or argument itself, since there is no value to show. An empty value
// typically comes from a shell variable that is not set, hence the hint.
AnsiString EmptyValue(const AnsiString& command, const AnsiString& what) {
    return Prefix(command) + Say("%1 is given as an empty text (a variable left unset?)", {what});
}

AnsiString BadListType(const AnsiString& command, const AnsiString& value) {
    return Prefix(command) + Say("-m/--list-type takes auto, absolute or relative, not '%1'", {value});
}

// The hint goes through Program(command), so with a command it points to that command's own help,
// and with an empty one to the whole help.
AnsiString UnknownOption(const AnsiString& command, const AnsiString& option) {
    return Prefix(command) + Say("unknown option '%1' (see %2 --help)", {option, Program(command)});
}

AnsiString MissingValue(const AnsiString& command, const AnsiString& option) {
    return Prefix(command) + Say("option '%1' needs a value (see %2 --help)", {option, Program(command)});
}

// No command is known at this point, so both the prefix and the hint are built from an empty one.
AnsiString NoCommand() {
    return Prefix("") + Say("give a command: record, restore, verify or diff (see %1 --help)", {Program("")});
}

// The unknown word goes into the sentence only, not into the prefix or the hint: "kovira WORD
// --help" would lead to nothing.
AnsiString UnknownCommand(const AnsiString& command) {
    return Prefix("") + Say("unknown command '%1' (see %2 --help)", {command, Program("")});
}

// Code 0 means that the system gave no reason, so the fallback is shown instead of a text for "no
// error". For example, Reason(0, NoReadReason()) passed to CannotOpen for a.csv under restore
// reads, in English, "kovira restore: cannot open a.csv: it cannot be read".
AnsiString Reason(int code, const AnsiString& fallback) { return code != 0 ? SystemReason(code) : fallback; }

AnsiString CannotOpen(const AnsiString& command, const AnsiString& file, const AnsiString& reason) {
    return Prefix(command) + Say("cannot open %1: %2", {file, reason});
}

AnsiString CannotCreate(const AnsiString& command, const AnsiString& file, const AnsiString& reason) {
    return Prefix(command) + Say("cannot create %1: %2", {file, reason});
}

AnsiString CannotWriteStream(const AnsiString& stream, const AnsiString& reason) {
    return Say("cannot write to %1: %2", {stream, reason});
}

AnsiString CannotWrite(const AnsiString& command, const AnsiString& file, const AnsiString& reason) {
    return Prefix(command) + Say("cannot write %1: %2", {file, reason});
}

// RunRefused returns this same text for RunProblem::Empty, so a change here shows in that refusal
// too.
AnsiString ListIsEmpty(const AnsiString& command, const AnsiString& file) {
    return Prefix(command) + Say("%1 is empty: a list has at least its header line", {file});
}

// This and the three functions after it return only the part after the colon, without prefix or
// full stop. They are meant as the `reason` of a message such as CannotOpen or CannotCreate;
// printed alone they would not say which file is concerned.
AnsiString NoReadReason() { return Say("it cannot be read"); }
AnsiString NoWriteReason() { return Say("it cannot be written"); }
AnsiString UndoTakenReason() {
    return Say("it exists already (or another run is writing it), and an undo list is never replaced; give a new name");
}
AnsiString UndoIsTheListReason() { return Say("it is the list being restored; give the undo list a name of its own"); }

AnsiString RecordOneFolder() { return Prefix("record") + Say("give one FOLDER (see %1 --help)", {Program("record")}); }
AnsiString RecordNeedsOutput() { return Prefix("record") + Say("give the list file with -o LIST"); }

// The prefix is fixed to record because it is the command that takes a folder to list. When the
// path exists but is a file, IsAFile supplies the reason.
AnsiString NotAFolder(const AnsiString& folder, const AnsiString& reason) {
    return Prefix("record") + Say("cannot list %1: %2", {folder, reason});
}

AnsiString IsAFile() { return Say("it is a file, not a folder"); }

AnsiString EntriesListed(std::size_t rows, const AnsiString& list) {
    return Prefix("") + Say("%1 entries listed in %2", {Count(rows), list});
}

// The text ends in a colon, so it is a heading: the lines that name the folders have to follow it.
AnsiString FoldersUnreadable(std::size_t count) {
    return Prefix("") + Say("%1 folders could not be read:", {Count(count)});
}

AnsiString EntriesUnreadable(std::size_t count) {
    return Prefix("") + Say("%1 entries left out: their attributes could not be read", {Count(count)});
}

AnsiString NamesLeftOut(std::size_t count) {
    return Prefix("") + Say("%1 entries left out: a list cannot hold their names", {Count(count)});
}

// An empty reason gets a sentence of its own, since the first form would leave a colon with
// nothing after it. Both forms say that the subtree is absent from the list, so one such line can
// stand for many entries that are not there.
AnsiString FolderUnreadable(const AnsiString& folder, const AnsiString& reason) {
    if (!reason.empty())
        return Prefix("") + Say("cannot read folder %1: %2; nothing below it is listed", {folder, reason});
    return Prefix("") + Say("cannot read folder %1; nothing below it is listed", {folder});
}

AnsiString EntryUnreadable(const AnsiString& path, const AnsiString& why) {
    return Prefix("") + Say("left out, its attributes cannot be read: %1: %2", {path, why});
}

// Picks the first reason that applies, in the order double quote, backslash, control character,
// and otherwise the missing code page 932 form. A name such as a"b\c is therefore reported for its
// quote only. The text joins `folder` and `shown` as %1%2 with nothing between them, so `folder`
// has to end with its own separator.
AnsiString NameLeftOut(const AnsiString& folder, const AnsiString& shown, const std::string& nativeName) {
    // Names that code page 932 holds but a list row cannot carry say so;
    // only the others lack a code page 932 form (é, U+301C).
    const auto has = [&nativeName](auto test) {
        // The bytes are read as unsigned char on purpose. Where char is signed, a byte such as
        // 0xE3 would be -29, pass the test c < 0x20, and have a name with é or kanji reported as
        // holding a control character. In UTF-8 the bytes of a multibyte character are all 0x80 or
        // above, so testing single bytes finds only real quotes, backslashes and controls.
        for (const unsigned char c : nativeName)
            if (test(c)) return true;
        // An empty name matches no test and so ends in the last branch below.
        return false;
    };
    // Each branch holds a full sentence instead of a shared start with a varying end, so that each
    // can be translated as a whole.
    AnsiString text;
    if (has([](unsigned char c) { return c == '"'; }))
        text = Say("left out, a list cannot hold a name with a double quote: %1%2", {folder, shown});
    else if (has([](unsigned char c) { return c == '\\'; }))
        text = Say("left out, a list cannot hold a name with a backslash: %1%2", {folder, shown});
    else if (has([](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        text = Say("left out, a list cannot hold a name with a control character: %1%2", {folder, shown});
    else
        text = Say("left out, the name has no code page 932 form: %1%2", {folder, shown});
    return Prefix("") + text;
}

// For a run whose file services reach no server, where -A could have no effect; the option is
// refused by name instead of being silently ignored.
AnsiString AuthFileWithoutServers(const AnsiString& command) {
    return Prefix(command) + Say("-A/--authentication-file is for smb:// paths, which this program cannot reach");
}

AnsiString AuthFileUnusable(const AnsiString& command, const AnsiString& file, const AnsiString& why) {
    return Prefix(command) + Say("cannot use the authentication file %1: %2", {file, why});
}

// The function takes no URL and the text repeats none, so a password typed into the URL is not
// copied to stderr. Keep it so when the wording changes; UnusableUrl, by contrast, shows the URL
// as typed.
AnsiString UserInUrl() {
    return Prefix("") + Say("an smb:// URL holds no user name or password here: give them with -A FILE");
}

AnsiString UnusableUrl(const AnsiString& typed, const AnsiString& why) {
    return Prefix("") + Say("cannot use the URL %1: %2", {typed, why});
}

AnsiString BaseUnreachable(const AnsiString& command, const AnsiString& folder, const AnsiString& reason) {
    return Prefix(command) + Say("cannot reach the base folder %1: %2", {folder, reason});
}

// `shown` has to be a printable form made by the caller, because the argument itself cannot be
// written in code page 932, the encoding these texts are built in.
AnsiString ArgumentWithoutCp932Form(const AnsiString& shown) {
    return Prefix("") + Say("%1 has no code page 932 form, so it names nothing Kovira can reach", {shown});
}

AnsiString GiveList(const AnsiString& command) {
    return Prefix(command) + Say("give the LIST file (see %1 --help)", {Program(command)});
}

AnsiString UndoBelongsToRestore(const AnsiString& command) {
    return Prefix(command) + Say("an undo list belongs to restore");
}

// The reason must already be a finished sentence in the run's language: it gets the prefix but
// does not pass through Say.
AnsiString RowRefused(const AnsiString& reason) { return Prefix("") + reason; }

AnsiString CannotReadAttributes(const AnsiString& path, const AnsiString& reason) {
    return Prefix("") + Say("cannot read the attributes of %1: %2", {path, reason});
}

AnsiString CannotChangeAttributes(const AnsiString& path, const AnsiString& reason) {
    return Prefix("") + Say("cannot change the attributes of %1: %2", {path, reason});
}

// Shows the code as a decimal number and does not turn it into the system's text as Reason does.
AnsiString CryptFailed(std::uint32_t code) { return Prefix("") + Say("Error No.: %1", {IntToStr(code)}); }

AnsiString RestoreSummary(int ok, int failed) {
    return Prefix("") + Say("%1 rows restored, %2 failed", {IntToStr(ok), IntToStr(failed)});
}

AnsiString UndoSummary(std::size_t rows, const AnsiString& undo) {
    return Prefix("") + Say("%1 changed objects listed in %2", {Count(rows), undo});
}

// The three counts are printed as given, so `differ` must not include the rows not found.
// RunStopped differs here: it takes one NG count that includes them and subtracts.
AnsiString VerifySummary(int match, int differ, int notFound) {
    return Prefix("") + Say("%1 rows match, %2 differ, %3 not found", {IntToStr(match), IntToStr(differ),
                                                                       IntToStr(notFound)});
}

// Turns the outcome of the check made before a run into one refusal line, or into an empty string
// when there is nothing to refuse. Which fields of `check` are read depends on Problem: Detail is
// a reason for CannotRead but a folder for BaseMissing, and Relative and LookedIn count only for
// NothingExists. `oldPrefix` is used only for ConversionUnmatched.
AnsiString RunRefused(const AnsiString& command, const AnsiString& list, const RunCheck& check,
                      const AnsiString& oldPrefix) {
    const AnsiString p = Prefix(command);
    // The switch has no default, which lets a compiler warn when a new RunProblem has no case.
    // Without its own case, a new problem would fall through to the empty string and look like no
    // problem.
    switch (check.Problem) {
    case RunProblem::None: break;
    case RunProblem::CannotRead: return p + Say("cannot open %1: %2", {list, check.Detail});
    case RunProblem::Empty: return ListIsEmpty(command, list);
    case RunProblem::NotAList:
        return p + Say("%1 does not read as a file list: its first line is no list's header (a list is code page 932 "
                       "text); for a list without a header give -H",
                       {list});
    // Choosing the column with -f leaves the header without a word on whether the paths are
    // absolute or relative, so the user has to say it.
    case RunProblem::NoListType:
        return p + Say("%1: with -f its header names no path column; give --list-type=relative or absolute", {list});
    case RunProblem::BaseMissing:
        return p + Say("the base folder %1 does not exist; give with -b the folder the list was made from",
                       {check.Detail});
    // Shows OLD as the user reads it, so that it can be compared with the paths in the list. A
    // prefix that matches no row would leave each path as it was.
    case RunProblem::ConversionUnmatched:
        return p + Say("no row of %1 has '%2' in its path, so the conversion would change nothing; give OLD as the "
                       "list's paths begin",
                       {list, oldPrefix});
    // LookedIn has two meanings here. For a relative list it is the folder the rows were looked up
    // under, and the cure is -b; for an absolute list it is the first path tried, and the cure is
    // a conversion with -c.
    case RunProblem::NothingExists:
        if (check.Relative)
            return p + Say("no row of %1 names anything under %2; give the folder the list was made from with -b",
                           {list, check.LookedIn});
        return p + Say("no row of %1 names an object that exists (the first is %2); give a conversion with -c OLD>NEW",
                       {list, check.LookedIn});
    }
    // Reached for RunProblem::None. The empty string means "not refused", so it must not be
    // printed as a message.
    return AnsiString();
}

// `ng` counts all failed rows and includes `notFound`, so `notFound` must not be larger than `ng`.
// A verify stopped after 10 of 40 rows with ok 5, ng 5 and notFound 2 reads "after 10 of 40 rows:
// 5 match, 3 differ, 2 not found", and 5 + 3 + 2 gives the 10 rows again.
AnsiString RunStopped(const AnsiString& command, const AnsiString& cause, int rows, std::size_t total, int ok,
                      int ng, int notFound, const AnsiString& undoFile, std::size_t undoRows) {
    AnsiString text = Prefix(command);
    const AnsiString done = IntToStr(rows), all = Count(total);
    // The test is on the command word itself, which is not translated. Any other command gets the
    // restore wording, where rows not found stay inside the failed count and `notFound` is not
    // used.
    if (command == "verify")
        text += Say("stopped by %1 after %2 of %3 rows: %4 match, %5 differ, %6 not found",
                    {cause, done, all, IntToStr(ok), IntToStr(ng - notFound), IntToStr(notFound)});
    else
        text += Say("stopped by %1 after %2 of %3 rows: %4 restored, %5 failed",
                    {cause, done, all, IntToStr(ok), IntToStr(ng)});
    // Continues the same line, so the text starts with "; " and has no prefix. An empty `undoFile`
    // means that no undo list was asked for, and the clause is left out.
    if (!undoFile.empty())
        text += Say("; the %1 objects changed are listed in %2, which restores them", {Count(undoRows), undoFile});
    return text;
}

// A noun phrase, because it takes the place of %1 in "stopped by %1". Any other cause handed to
// RunStopped or RecordStopped has to fit there as well.
AnsiString ConsoleClosed() { return Say("closing the console"); }

AnsiString RecordStopped(const AnsiString& cause, const AnsiString& listFile) {
    return Prefix("record") + Say("stopped by %1; no list was saved, %2 is as it was", {cause, listFile});
}

// IsAFolder and FolderMissing, just below, give the phrases for `why`.
AnsiString OutputUnusable(const AnsiString& list, const AnsiString& why) {
    return Prefix("record") + Say("cannot save the list as %1: %2; give a file in a folder that exists", {list, why});
}

AnsiString IsAFolder() { return Say("it is a folder"); }
AnsiString FolderMissing() { return Say("its folder does not exist"); }

// A folder that is left out is not entered, so what it holds cannot be counted one by one; the
// words in brackets tell the reader that the number may stand for more.
AnsiString Excluded(std::size_t entries) {
    return Prefix("") + Say("%1 entries left out by --exclude (a folder with all it holds)", {Count(entries)});
}

AnsiString OtherFileSystems(std::size_t folders) {
    return Prefix("") + Say("%1 folders of other file systems listed but not entered (-x)", {Count(folders)});
}


AnsiString DiffNeedsTwo() { return Prefix("diff") + Say("give two lists, OLD and NEW (see %1 --help)", {Program("diff")}); }

AnsiString RowsDiffer(std::size_t count) { return Prefix("") + Say("%1 rows differ", {Count(count)}); }

}  // namespace climsg

namespace climsg {

// Puts the help together from sections, each added when `command` is empty or is one the section
// applies to. Each section is one Say text and so one unit of translation: a change to a single
// option line changes the whole unit, and its entry in po/ja.po has to follow. A command that
// matches no section still gets the "Usage:" heading and the common ending.
AnsiString Help(const AnsiString& command) {
    const AnsiString program = Program("");
    const bool all = command.empty();
    AnsiString text = Say("Usage:") + "\n";
    // The usage lines are joined outside Say, so only the heading is translated while command and
    // option words stay as they must be typed. An option added to a command belongs both here and
    // in its section below.
    if (all || command == "record")
        text += "  " + program + " record FOLDER -o LIST [--absolute] [--exclude=PATTERN] [-x]\n";
    if (all || command == "restore") text += "  " + program + " restore LIST [OPTIONS] [--undo UNDO] [/SWITCH...]\n";
    if (all || command == "verify") text += "  " + program + " verify LIST [OPTIONS] [/SWITCH...]\n";
    if (all || command == "diff") text += "  " + program + " diff OLD NEW\n";
    if (all) text += "  " + program + " COMMAND --help\n";
    text += "\n";
    if (all || command == "record")
        text += Say("record   lists every file and folder under FOLDER with its attributes\n"
                    "         (R H S A C E) in LIST, a code page 932 CSV file with CR LF lines.\n"
                    "  -o, --output=LIST       the list file to write (replaced when it exists);\n"
                    "                          - writes the list to stdout\n"
                    "      --absolute          full paths in the list (default: paths below FOLDER)\n"
                    "      --relative          paths below FOLDER (the default)\n"
                    "      --exclude=PATTERN   leave out what matches (repeatable): a glob (* ? [..])\n"
                    "                          on the name, or on the path below FOLDER when it\n"
                    "                          holds a /; a folder left out is not entered\n"
                    "  -x, --one-file-system   do not enter folders of other mounted file systems\n") +
                "\n";
    // The extra "\n" after each section makes the blank line before the next one and is kept out
    // of the translated text. diff is not named here because it compares two lists and takes no
    // workers.
    if (all || command == "record" || command == "restore" || command == "verify")
        text += Say("workers  record, restore and verify keep several requests in flight; the\n"
                    "         list, the lines, the counts and the objects' final state are those\n"
                    "         of one worker, whatever the number; an undo list holds the same\n"
                    "         rows, in the order their objects changed.\n"
                    "  -j, --jobs=N            N workers, 1 to 256 (1: one request at a time);\n"
                    "                          default: one per core, 16 on a share or a\n"
                    "                          network file system\n") +
                "\n";
#ifdef KOVIRA_SMB
    if (all || command == "record" || command == "restore" || command == "verify")
        text += Say("smb://   FOLDER, -b FOLDER, the NEW or OLD of -c and LIST may be\n"
                    "         smb://HOST[:PORT]/SHARE/PATH, reached without mounting the share;\n"
                    "         HOST is a name, an address or an IPv6 address in [ ].\n"
                    "  -A, --authentication-file=FILE  smbclient's file of \"username = \",\n"
                    "                          \"password = \" and \"domain = \" lines; without it\n"
                    "                          $USER (or USER=name%password) and $PASSWD, else a\n"
                    "                          Kerberos ticket (kinit) on a HOST given by name,\n"
                    "                          else the password is asked on a terminal; none:\n"
                    "                          anonymous\n") +
                "\n";
#endif
    // restore and verify share this section because they read a list with the same options; a
    // verify can then be turned into the restore it describes by changing the command word.
    if (all || command == "restore" || command == "verify")
        text += Say("restore  sets the attributes of every object the list names. LIST - reads\n"
                    "         the list from stdin; its relative rows start from the current folder.\n"
                    "  -b, --base=FOLDER       folder that relative paths start from\n"
                    "                          (default: the folder of LIST)\n"
                    "  -c, --convert=OLD>NEW   replace the path prefix OLD by NEW (also NEW<OLD)\n"
                    "  -m, --list-type=TYPE    auto (from the header), absolute or relative\n"
                    "  -H, --no-header         the list has no header line\n"
                    "  -f, --path-column=N     the path is in column N (1 is the first)\n"
                    "  -a, --attr-column=N     the attribute letters are in column N\n"
                    "      --as-listed=LETTERS these attributes as the list says (the default)\n"
                    "      --keep=LETTERS      leave these attributes as they are\n"
                    "      --set=LETTERS       turn these attributes on\n"
                    "      --clear=LETTERS     turn these attributes off\n"
                    "  -q, --quiet             print only the rows that failed, no summary\n"
                    "  -u, --undo=UNDO         write UNDO, an absolute list of every object the\n"
                    "                          restore changes with what it had before; restoring\n"
                    "                          UNDO takes the restore back. UNDO must not exist:\n"
                    "                          an undo list is never replaced\n"
                    "  LETTERS are R H S A C E, in either case, and nothing else. An option\n"
                    "  given twice: the last one counts.\n"
                    "  The switches of kovira.exe are accepted after LIST in exactly their\n"
                    "  forms: /h /q /v /m:A /m:R, and /b: /c: /i: /s: /r: /f: /a: /u: with a\n"
                    "  value. Any other argument there is refused (give a folder with -b).\n") +
                "\n";
    if (all || command == "verify")
        text += Say("verify   works out what restore would set, with the same options, and\n"
                    "         compares it with what each object has now; changes nothing.\n"
                    "         \"OK : \" marks: as listed; \"NG : \" wanted -> found: differs;\n"
                    "         \"NG :   \" path: not found. Exit status 0 only when all match.\n") +
                "\n";
    // The marks and exit codes described here are a promise to scripts that read the output, so
    // they have to change together with the code that prints them.
    if (all || command == "diff")
        text += Say("diff     compares two lists of the same kind, row by row by path:\n"
                    "         \"+ \" only in NEW, \"- \" only in OLD, \"~ \" old -> new attributes.\n"
                    "         A path with more than one row in a list is named on stderr\n"
                    "         (\"! N rows in OLD\"); its last row is the one compared.\n"
                    "         Exit status 0 when they agree, 1 when not, 2 when they cannot be\n"
                    "         compared.\n") +
                "\n";
    // Added for each command, as the exit codes and row marks are common ground. A stop by signal
    // gives 128 plus its number: Ctrl+C is SIGINT, number 2, so the status is 130.
    text += Say("  -h, --help, /?          this text\n"
                "  -V, --version           the version\n"
                "\n"
                "Row lines go to stdout (\"OK : \" or \"NG : \", the marks R H S A C E, for a\n"
                "row that differs \" -> \" and the marks the object has, two blanks, the\n"
                "path); the summary and errors to stderr. Exit status: 0 every\n"
                "row done, 1 some rows failed or entries left out, 2 the list, the folder or\n"
                "the arguments could not be used, or the output could not be written.\n"
                "A signal (Ctrl+C, SIGTERM, SIGHUP) or a closed pipe stops a run after its\n"
                "current row, with the undo list in place; the exit status is then 128 +\n"
                "the signal. Messages are in Japanese where the user's locale is Japanese,\n"
                "in English otherwise.\n");
    return text;
}

}  // namespace climsg
