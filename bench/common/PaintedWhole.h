#pragma once
// When a start-up counts as done: the window and every visible child in it painted, with
// nothing left to paint (GetUpdateRect works across processes).
#include <windows.h>

inline bool PaintedWhole(HWND dialog)
{
    if (!::IsWindowVisible(dialog) || ::GetUpdateRect(dialog, nullptr, FALSE))
        return false;
    bool unpainted = false;
    ::EnumChildWindows(
        dialog,
        [](HWND window, LPARAM found) -> BOOL {
            if (::IsWindowVisible(window) && ::GetUpdateRect(window, nullptr, FALSE))
            {
                *reinterpret_cast<bool*>(found) = true;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&unpainted));
    return !unpainted;
}
