#pragma once
// A form takes its texts from its resource (resources/RcTexts.h): its
// caption, and each control's or menu item's text by its id, as the
// template or the menu shows them.

#include "platform/ui/Forms.h"

// Call once the form's controls and menu items are registered. Controls
// the resource gives no text (edits, icons, empty labels) keep theirs; a
// menu item takes the text before its shortcut's tab.
void TakeResourceTexts(TForm& form);
