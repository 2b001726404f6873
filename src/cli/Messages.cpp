#include "Messages.h"

namespace climsg {

AnsiString Prefix(const AnsiString& command) { return "kovira " + command + ": "; }

AnsiString BadLetters(const AnsiString& command, const AnsiString& option, const AnsiString& value) {
    return Prefix(command) + option + " takes the attribute letters R H S A C E (either case), not '" + value + "'";
}

AnsiString NotASwitch(const AnsiString& command, const AnsiString& arg) {
    return Prefix(command) + "unknown argument '" + arg +
           "': after LIST only the switches /h /q /v /m:A /m:R and /b: /c: /i: /s: /r: /f: /a: /u: with their "
           "value are taken; to give the base folder, use -b FOLDER";
}

AnsiString BadColumn(const AnsiString& command, const AnsiString& option, const AnsiString& value) {
    return Prefix(command) + option + " takes a column number (1 is the first column), not '" + value + "'";
}

AnsiString BadConversion(const AnsiString& command, const AnsiString& option, const AnsiString& value) {
    return Prefix(command) + option + " takes OLD>NEW or NEW<OLD (NEW not empty), not '" + value + "'";
}

AnsiString EmptyValue(const AnsiString& command, const AnsiString& what) {
    return Prefix(command) + what + " is given as an empty text (a variable left unset?)";
}

AnsiString RunRefused(const AnsiString& command, const AnsiString& list, const RunCheck& check,
                      const OptionSet& options) {
    const AnsiString p = Prefix(command);
    switch (check.Problem) {
    case RunProblem::None: break;
    case RunProblem::CannotRead: return p + check.Detail;
    case RunProblem::Empty: return p + list + " is empty";
    case RunProblem::NotAList:
        return p + list +
               " does not read as a file list: its first line is no list's header (a list is code page 932 "
               "text); for a list without a header give -H";
    case RunProblem::NoListType:
        return p + list + ": with -f its header names no path column; give --list-type=relative or absolute";
    case RunProblem::BaseMissing:
        return p + "the base folder " + check.Detail + " does not exist; give with -b the folder the list was made from";
    case RunProblem::ConversionUnmatched:
        return p + "no row of " + list + " has '" + options.SrcPath +
               "' in its path, so the conversion would change nothing; give OLD as the list's paths begin";
    case RunProblem::NothingExists:
        if (check.Relative)
            return p + "no row of " + list + " names anything under " + check.LookedIn +
                   "; give the folder the list was made from with -b";
        return p + "no row of " + list + " names an object that exists (the first is " + check.LookedIn +
               "); give a conversion with -c OLD>NEW";
    }
    return AnsiString();
}

AnsiString RunStopped(const AnsiString& command, const AnsiString& cause, int rows, std::size_t total, int ok,
                      int ng, int notFound, const AnsiString& undoFile, std::size_t undoRows) {
    AnsiString text = Prefix(command) + "stopped by " + cause + " after " + IntToStr(rows) + " of " +
                      IntToStr(static_cast<long long>(total)) + " rows: ";
    if (command == "verify")
        text += IntToStr(ok) + " match, " + IntToStr(ng - notFound) + " differ, " + IntToStr(notFound) + " not found";
    else
        text += IntToStr(ok) + " restored, " + IntToStr(ng) + " failed";
    if (!undoFile.empty())
        text += "; the " + IntToStr(static_cast<long long>(undoRows)) + " objects changed are listed in " + undoFile +
                ", which restores them";
    return text;
}

AnsiString RecordStopped(const AnsiString& cause, const AnsiString& listFile) {
    return Prefix("record") + "stopped by " + cause + "; no list was saved, " + listFile + " is as it was";
}

AnsiString OutputUnusable(const AnsiString& list, const AnsiString& why) {
    return Prefix("record") + "cannot save the list as " + list + ": " + why + "; give a file in a folder that exists";
}

AnsiString Excluded(std::size_t entries) {
    return "kovira: " + IntToStr(static_cast<long long>(entries)) +
           " entries left out by --exclude (a folder with all it holds)";
}

AnsiString OtherFileSystems(std::size_t folders) {
    return "kovira: " + IntToStr(static_cast<long long>(folders)) +
           " folders of other file systems listed but not entered (-x)";
}

}  // namespace climsg
