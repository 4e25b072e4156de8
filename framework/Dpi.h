#pragma once
// Sizes in this program are designed at 96 DPI (100 %); every window scales them by the DPI the
// system gives it (GetWindowDpi), asked when it lays out or draws. When a top-level window takes
// a new DPI (CDpiChange), every window in it hears kDpiChangedAfterParent and lays itself out
// again; what is made for a DPI is asked for at that DPI, not kept by the windows.
#include <windows.h>

constexpr UINT kBaseDpi = 96;

// A length designed at 96 DPI, at `dpi`; rounds to the nearest pixel as the system does.
inline int ScaleForDpi(int pixels, UINT dpi)
{
    return ::MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(kBaseDpi));
}

// The DPI the system gives new windows of the process: the primary screen's at log-on.
UINT GetSystemDpi();
// The DPI the system gives a window: that of the screen it is on where the system tells
// (Windows 10 1607 and later, for a per-monitor aware window), else the system DPI. A null
// window gives the system DPI.
UINT GetWindowDpi(HWND window);
// Where GetWindowDpi learns what the system gives a window, unless another source is given
// (null gives the system's back); returns the one before. Wine gives every window the system
// DPI: another source stands in there for a screen of another scale.
using WindowDpiQuery = UINT (*)(HWND window);
WindowDpiQuery SetWindowDpiQuery(WindowDpiQuery query);

// Sent to every window in a top-level window that has taken a new DPI, after it did
// (WM_DPICHANGED_AFTERPARENT, from Windows 10 1703's headers): each lays itself out again at its
// own DPI. The system sends it too under per-monitor awareness version 2, so a window may hear
// it twice for one change.
constexpr UINT kDpiChangedAfterParent = 0x02E3;
// Sends kDpiChangedAfterParent to every window inside `window`, parents before their children.
void NotifyDpiChanged(HWND window);
// The rectangle WM_DPICHANGED suggests to `window`, taken over from `from` to `to` DPI, where
// the message is the system's: sent by the window's own thread and naming the DPI the window
// now has. Else its pointer may be into another program's memory, and the window keeps its
// top-left corner with its size scaled.
RECT SuggestedDpiRect(HWND window, UINT from, UINT to, WPARAM wParam, LPARAM lParam);
// A system metric (GetSystemMetrics' index) at `dpi`: asked of the system where it can answer
// for any DPI, else scaled from the system DPI's.
int GetSystemMetricForDpi(int index, UINT dpi);
// The system's non-client metrics at `dpi`: asked of the system where it can answer, else the
// system DPI's with their fonts scaled (the fonts are what this program takes from them).
NONCLIENTMETRICSW GetNonClientMetricsForDpi(UINT dpi);
