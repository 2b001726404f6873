#include "Win32Window.h"

#include <stdexcept>

#include "platform/win32/WideText.h"

void ShowEscapedException() noexcept {
    try {
        try {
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

std::vector<AnsiString> TakeDroppedPaths(HDROP drop) {
    std::vector<AnsiString> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
        const UINT got = DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(got);
        paths.push_back(Narrow(path));
    }
    DragFinish(drop);
    return paths;
}
