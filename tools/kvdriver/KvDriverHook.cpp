// Loaded by Wine into kovira.exe when the driver hooks its thread: reads the
// main menu, or a control's font, there, where their handles are valid, and
// hands it back through shared memory. One line per item: a top-level caption, then its items
// indented by two blanks as "ID caption", "-" for a separator, " [disabled]"
// after a grayed item; a tab inside a caption is written as "\t".
#include <windows.h>

#include <string>

#include "KvDriverShared.h"

namespace {

std::wstring Caption(HMENU menu, UINT pos) {
    wchar_t buf[512] = {};
    GetMenuStringW(menu, pos, buf, 512, MF_BYPOSITION);
    std::wstring out;
    for (const wchar_t* p = buf; *p; ++p) out += *p == L'\t' ? std::wstring(L"\\t") : std::wstring(1, *p);
    return out;
}

std::wstring DumpMenu(HMENU bar) {
    std::wstring out;
    int top = GetMenuItemCount(bar);
    for (int i = 0; i < top; ++i) {
        out += Caption(bar, i) + L"\n";
        HMENU sub = GetSubMenu(bar, i);
        int n = sub ? GetMenuItemCount(sub) : 0;
        for (int j = 0; j < n; ++j) {
            UINT state = GetMenuState(sub, j, MF_BYPOSITION);
            if (state & MF_SEPARATOR) {
                out += L"  -\n";
                continue;
            }
            out += L"  " + std::to_wstring(GetMenuItemID(sub, j)) + L" " + Caption(sub, j);
            if (state & (MF_GRAYED | MF_DISABLED)) out += L" [disabled]";
            out += L"\n";
        }
    }
    if (!out.empty()) out.pop_back();
    return out;
}

std::wstring DescribeFont(HWND control) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW look = {};
    if (!font || !GetObjectW(font, sizeof look, &look)) return L"no font";
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SIZE zero = {};
    GetTextExtentPoint32W(dc, L"0", 1, &zero);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return std::to_wstring(look.lfHeight) + L" " + std::to_wstring(metrics.tmHeight) + L" " + std::to_wstring(zero.cx);
}

void Answer(const std::wstring& text) {
    HANDLE map = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, kKvMenuDumpName);
    if (!map) return;
    auto* dump = static_cast<KvMenuDump*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(KvMenuDump)));
    if (dump) {
        size_t n = text.size() < 16383 ? text.size() : 16383;
        text.copy(dump->text, n);
        dump->text[n] = L'\0';
        InterlockedExchange(&dump->ready, 1);
        UnmapViewOfFile(dump);
    }
    CloseHandle(map);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK KvHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        static const UINT menu = RegisterWindowMessageW(kKvMenuDumpMessage);
        static const UINT font = RegisterWindowMessageW(kKvFontMessage);
        if (msg->message == menu) Answer(DumpMenu(GetMenu(msg->hwnd)));
        if (msg->message == font) Answer(DescribeFont(msg->hwnd));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
