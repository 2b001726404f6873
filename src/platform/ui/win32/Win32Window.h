#pragma once
// What the window procedures of the main window and the dialogs share.

#include <stdexcept>
#include <vector>

#include <windows.h>
#include <shellapi.h>

#include "platform/ui/Forms.h"

// A form's window, as owner of the boxes and dialogs it opens.
class Win32FormPeer : public FormPeer {
public:
    virtual HWND Handle() const = 0;
};

// Runs a handler of the form. No exception may leave a window procedure:
// whatever escapes is shown in the standard error box and the program goes on.
template <class Handler>
void RunHandler(Handler&& handler) {
    try {
        handler();
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (const std::exception& e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(std::runtime_error("unexpected error"));
    }
}

// The dropped items as full paths in code page 932; releases the drop.
std::vector<AnsiString> TakeDroppedPaths(HDROP drop);
