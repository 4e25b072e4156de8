#include "framework/Window.h"

namespace
{
// A span of `size` at `start`, pulled back inside [low, high) where it would stick out.
LONG KeptInside(LONG low, LONG high, LONG start, LONG size)
{
    if (start + size > high)
        start = high - size;
    if (start < low)
        start = low;
    return start;
}
}

BOOL CWindow::CenterWindow(HWND over)
{
    RECT window{}, centre{};
    if (!GetWindowRect(&window) || (over && !::GetWindowRect(over, &centre)))
        return FALSE;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!::GetMonitorInfoW(::MonitorFromWindow(over ? over : m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor))
        return FALSE;
    const RECT& work = monitor.rcWork;
    if (!over)
        centre = work;
    const LONG width = window.right - window.left, height = window.bottom - window.top;
    const LONG left = KeptInside(work.left, work.right, (centre.left + centre.right) / 2 - width / 2, width);
    const LONG top = KeptInside(work.top, work.bottom, (centre.top + centre.bottom) / 2 - height / 2, height);
    return ::SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
