#pragma once
// The support links shown in the About box, read once from "url.dat".

#include "platform/text/AnsiText.h"

class TGlobal {
public:
    AnsiString SupportUrl;   // support web page
    AnsiString MailAddress;  // support e-mail address
};

// The one object, alive from start-up to the end of the program.
extern TGlobal* Global;

// Fills `global` from "url.dat" in the current folder; values that are
// missing, empty or fail their check number become the built-in defaults.
// Never fails and shows nothing.
void LoadSupportInfo(TGlobal* global);

// Every byte of the file, line ends untouched; empty when it cannot be read.
AnsiString ReadWholeFile(const AnsiString& path);
