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

}  // namespace climsg
