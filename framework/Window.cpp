#include "framework/Window.h"

namespace
{
// Places a span of `size` centred in [low, high), pulled back inside where it would stick out.
LONG CentreSpan(LONG low, LONG high, LONG size)
{
    LONG start = (low + high) / 2 - size / 2;
    if (start + size > high)
        start = high - size;
    if (start < low)
        start = low;
    return start;
}
}

BOOL CWindow::CenterWindow()
{
    RECT window{};
    if (!GetWindowRect(&window))
        return FALSE;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor))
        return FALSE;
    const RECT& work = monitor.rcWork;
    const LONG left = CentreSpan(work.left, work.right, window.right - window.left);
    const LONG top = CentreSpan(work.top, work.bottom, window.bottom - window.top);
    return ::SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
