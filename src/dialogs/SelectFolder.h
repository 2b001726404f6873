#pragma once
// The folder picker of list creation and of the parameters dialog.

#include "platform/text/AnsiText.h"

class TForm;

// The shell's folder browser over `owner`, starting at `initialFolder`;
// the chosen folder, or empty on cancel.
AnsiString SelectFolder(const AnsiString& initialFolder, TForm* owner);
