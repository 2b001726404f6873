/*
 * Shows escaped exceptions in an error box and brings paths from the user into code page 932. A
 * drop's items are first copied out as UTF-16, then passed one by one to TakeUserPath, which shows
 * the refusal box when the conversion fails. The first refusal ends the loop, so a drop raises at
 * most one such box.
 */
#include "Win32Window.h"

#include <stdexcept>

#include "Win32Peers.h"
#include "platform/files/win32/Cp932Names.h"
#include "platform/text/Cp932.h"
#include "platform/win32/WideText.h"

void ShowEscapedException() noexcept {
    try {
        try {
            // Rethrown only to sort it by type; with no exception being handled, this would end
            // the program through std::terminate.
            throw;
        } catch (const Exception& e) {
            Application->ShowException(e);
        } catch (const std::exception& e) {
            Application->ShowException(e);
        } catch (...) {
            Application->ShowException(std::runtime_error("unexpected error"));
        }
    } catch (...) {
    }
}

void ShowUnusablePathBox(const std::wstring& path, HWND owner) {
    MemoPeer::FlushAll();
    // Built in UTF-16: in code page 932 the box could not show the name.
    const std::wstring text = Wide(UnusablePathMessage()) + L"\n\n" + path;
    const UINT style = MB_OK | MB_ICONERROR | (owner ? MB_APPLMODAL : MB_TASKMODAL);
    MessageBoxW(owner, text.c_str(), Wide(Application->Title).c_str(), style);
}

bool TakeUserPath(const std::wstring& path, HWND owner, AnsiString& out) {
    // wchar_t is 16 bits on Windows, so the copy keeps each UTF-16 unit.
    if (UserPathCp932(std::u16string(path.begin(), path.end()), out)) return true;
    ShowUnusablePathBox(path, owner);
    return false;
}

bool TakeDroppedPaths(HDROP drop, HWND owner, std::vector<AnsiString>& paths) {
    std::vector<std::wstring> dropped;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        // The length leaves out the closing NUL: 10 characters need room for 11, and the resize
        // then cuts the NUL off.
        std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
        const UINT got = DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(got);
        dropped.push_back(std::move(path));
    }
    // Released before any box: the drop's memory is not held while the user reads.
    DragFinish(drop);
    paths.clear();
    for (const std::wstring& path : dropped) {
        AnsiString taken;
        if (!TakeUserPath(path, owner, taken)) {
            paths.clear();
            return false;
        }
        paths.push_back(std::move(taken));
    }
    return true;
}
