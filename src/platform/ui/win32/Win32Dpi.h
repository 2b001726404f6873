#pragma once
// Sizes at the DPI of a window. From Windows 10 1607 each window has its
// own DPI (per-monitor awareness) and the system gives its metrics at any
// DPI; on older systems every window has the system's DPI.

#include <windows.h>

constexpr UINT BaseDpi = 96;
UINT WindowDpi(HWND hwnd);
// `pixels` meant at 96 dpi, at `dpi`.
int ScaledToDpi(int pixels, UINT dpi);
// The system's message font (what message boxes use) at `dpi`.
LOGFONTW MessageFontAt(UINT dpi);

#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3  // to a child, from Windows 10 1703
#endif
