#pragma once
// The restore run: reads a list, restores each row, logs one line per row
// and ends with the summary box (or closes the main window under auto quit).

#include "platform/ui/Controls.h"
#include "settings/OptionSet.h"

class TForm;

// `canRerun` is set once the list has been gone through; `mainWindow` is
// closed at the end when options.AutoQuit is set.
void RunRestore(OptionSet& options, TMemo& log, bool& canRerun, TForm& mainWindow, const AnsiString& listFile);

// The error box of a list that cannot be read.
void ShowRunError(const AnsiString& place, const AnsiString& message);
