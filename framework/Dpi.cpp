#include "framework/Dpi.h"
#include "framework/Handles.h"

namespace
{
// Looked up once: the per-DPI functions exist from Windows 10 1607 only.
template <class Function>
Function User32Function(const char* name)
{
    const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user32, name))) : nullptr;
}

void ScaleFont(LOGFONTW& font, UINT from, UINT to)
{
    font.lfHeight = ::MulDiv(font.lfHeight, static_cast<int>(to), static_cast<int>(from));
}
}

UINT GetSystemDpi()
{
    using GetDpiForSystemFunction = UINT(WINAPI*)();
    static const auto getDpiForSystem = User32Function<GetDpiForSystemFunction>("GetDpiForSystem");
    if (getDpiForSystem)
        return getDpiForSystem();
    CWindowDC screen(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
    return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

namespace
{
UINT SystemWindowDpi(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow)
    {
        if (const UINT dpi = getDpiForWindow(window))
            return dpi;
    }
    return GetSystemDpi();
}

WindowDpiQuery windowDpiQuery = &SystemWindowDpi;
}

UINT GetWindowDpi(HWND window)
{
    return window ? windowDpiQuery(window) : GetSystemDpi();
}

WindowDpiQuery SetWindowDpiQuery(WindowDpiQuery query)
{
    const WindowDpiQuery before = windowDpiQuery;
    windowDpiQuery = query ? query : &SystemWindowDpi;
    return before;
}

void NotifyDpiChanged(HWND window)
{
    // Every descendant, in the order EnumChildWindows walks them: a parent before its children.
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM) {
            ::SendMessageW(child, kDpiChangedAfterParent, 0, 0);
            return TRUE;
        },
        0);
}

RECT SuggestedDpiRect(HWND window, UINT from, UINT to, WPARAM wParam, LPARAM lParam)
{
    // InSendMessageEx tells a message sent by another thread or program; a posted one names a
    // DPI the window has only while the system is changing it, and the system sends.
    if (::InSendMessageEx(nullptr) == ISMEX_NOSEND && LOWORD(wParam) == to && lParam)
        return *reinterpret_cast<const RECT*>(lParam);
    RECT rect{};
    ::GetWindowRect(window, &rect);
    rect.right = rect.left + ::MulDiv(rect.right - rect.left, static_cast<int>(to), static_cast<int>(from));
    rect.bottom = rect.top + ::MulDiv(rect.bottom - rect.top, static_cast<int>(to), static_cast<int>(from));
    return rect;
}

int GetSystemMetricForDpi(int index, UINT dpi)
{
    using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);
    static const auto getSystemMetricsForDpi = User32Function<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
    if (getSystemMetricsForDpi)
        return getSystemMetricsForDpi(index, dpi);
    return ::MulDiv(::GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(GetSystemDpi()));
}

NONCLIENTMETRICSW GetNonClientMetricsForDpi(UINT dpi)
{
    using SystemParametersInfoForDpiFunction = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
    static const auto systemParametersInfoForDpi =
        User32Function<SystemParametersInfoForDpiFunction>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (systemParametersInfoForDpi &&
        systemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi))
        return metrics;
    metrics = NONCLIENTMETRICSW{};
    metrics.cbSize = sizeof(metrics);
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return metrics;
    const UINT system = GetSystemDpi();
    if (system != dpi)
    {
        for (LOGFONTW* font : {&metrics.lfCaptionFont, &metrics.lfSmCaptionFont, &metrics.lfMenuFont,
                               &metrics.lfStatusFont, &metrics.lfMessageFont})
            ScaleFont(*font, system, dpi);
    }
    return metrics;
}
