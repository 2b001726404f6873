/*
 * Finds a window's DPI and derives pixel sizes and the message font from it, preferring the
 * per-DPI user32 calls and falling back to the screen's DPI and the system-wide metrics.
 */
#include "Win32Dpi.h"

namespace {

// The calls of newer systems, looked up, so the program still starts on
// one without them.
template <class Function>
Function FromUser32(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

UINT SystemDpi() {
    HDC dc = GetDC(nullptr);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc) ReleaseDC(nullptr, dc);
    // Never 0, as MessageFontAt divides by this value.
    return dpi > 0 ? static_cast<UINT>(dpi) : BaseDpi;
}

}  // namespace

UINT WindowDpi(HWND hwnd) {
    static const auto getDpiForWindow = FromUser32<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    // A null window or a result of 0 falls through to the system's DPI.
    if (getDpiForWindow && hwnd)
        if (const UINT dpi = getDpiForWindow(hwnd)) return dpi;
    return SystemDpi();
}

// MulDiv rounds to the nearest: 13 pixels at 144 dpi are 19.5, so 20.
int ScaledToDpi(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), BaseDpi); }

LOGFONTW MessageFontAt(UINT dpi) {
    static const auto forDpi =
        FromUser32<BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT)>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) return metrics.lfMessageFont;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // These metrics are at the system's DPI; rescaling keeps the sign, so -12 at 96 becomes
        // -18 at 144.
        metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi),
                                                static_cast<int>(SystemDpi()));
        return metrics.lfMessageFont;
    }
    LOGFONTW nine = {};  // 9 points, the usual message font
    // Negative asks for the characters' height, not the cell's: -12 at 96 dpi.
    nine.lfHeight = -MulDiv(9, static_cast<int>(dpi), 72);
    return nine;
}
