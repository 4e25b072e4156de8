#pragma once
// Sizes in this program are designed at 96 DPI (100 %); every window scales them by the DPI it
// is shown at. A window that draws keeps the DPI it was given: its own at creation, then the one
// its top-level window passes on after WM_DPICHANGED. It never reads the system's again in
// between, so that a change arrives everywhere at once and in one order.
#include <windows.h>

constexpr UINT kBaseDpi = 96;

// A length designed at 96 DPI, at `dpi`; rounds to the nearest pixel as the system does.
inline int ScaleForDpi(int pixels, UINT dpi)
{
    return ::MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(kBaseDpi));
}

// The DPI the system gives new windows of the process: the primary screen's at log-on.
UINT GetSystemDpi();
// The DPI of the screen a window is on where the system tells (Windows 10 1607 and later, for a
// per-monitor aware process), else the system DPI. A null window gives the system DPI.
UINT GetWindowDpi(HWND window);
// A system metric (GetSystemMetrics' index) at `dpi`: asked of the system where it can answer
// for any DPI, else scaled from the system DPI's.
int GetSystemMetricForDpi(int index, UINT dpi);
// The system's non-client metrics at `dpi`: asked of the system where it can answer, else the
// system DPI's with their fonts scaled (the fonts are what this program takes from them).
NONCLIENTMETRICSW GetNonClientMetricsForDpi(UINT dpi);
