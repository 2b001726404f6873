#pragma once
// List creation: walks a folder and saves its file list.

#include <cstdint>

#include "platform/ui/Controls.h"
#include "settings/OptionSet.h"

class TForm;

// Settings of the main window's save dialog for lists (filter, default
// extension, options, filter index 1); called once when the window is made.
void InitFileListSaveDialog(TSaveDialog& dialog);

// Asks for the list's name and kind, walks `folder`, saves the list, shows
// it in `log`; sets options.ListType and options.ListFolder. Returns at once
// for an empty folder. Save failures propagate as exceptions.
void MakeFileList(OptionSet& options, TMemo& log, TSaveDialog& saveDialog, std::int32_t& rootPathLength,
                  TForm& owner, const AnsiString& folder);

// The folder picker; empty on cancel.
AnsiString SelectFolder(const AnsiString& initialFolder, TForm* owner);
