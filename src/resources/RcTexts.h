#pragma once
// The texts of the .rc files, for the forms: what a dialog template, the
// main menu or the string table holds, by resource and item id. The build
// writes the table from the .rc files themselves (cmake/RcTexts.cmake), so
// each text is written once, and a build without the Windows resources
// shows the same texts.

#include <cstddef>
#include <vector>

#include "platform/text/AnsiText.h"

// Ids that the templates take from windows.h.
#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#endif

struct RcText {
    int Resource;      // a dialog's or a menu's id; 0: the string table
    int Item;          // a control's or a menu item's id, a string's; 0 in a dialog: its caption
    const char* Utf8;  // as the .rc writes it (a menu item with its shortcut after a tab)
};
extern const RcText RcTextTable[];
extern const std::size_t RcTextCount;

// The text in code page 932. A text the .rc does not hold is a fault of
// the program: std::logic_error.
const AnsiString& RcString(int resource, int item);
// Whether the .rc holds that text.
bool HasRcString(int resource, int item);
// The texts of `count` items from `first` on (the buttons of a radio group).
std::vector<AnsiString> RcStrings(int resource, int first, int count);
// A string of the string table.
inline const AnsiString& RcString(int id) { return RcString(0, id); }
