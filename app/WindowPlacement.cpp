#include "app/WindowPlacement.h"
#include <algorithm>
#include <array>
#include <climits>
#include <cwchar>
#include <optional>
#include <vector>

namespace
{
constexpr size_t kNumberCount = 10;
// The stored text describes this record, field for field.
static_assert(sizeof(WINDOWPLACEMENT) == 44, "window placement record of 44 bytes");

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// One number as "%d" takes it: white space, an optional sign, decimal digits. A number that
// does not fit 32 bits is refused rather than wrapped or clamped.
std::optional<int> ParseNumber(const wchar_t*& p)
{
    while (IsBlank(*p))
        ++p;
    const bool negative = *p == L'-';
    if (*p == L'-' || *p == L'+')
        ++p;
    if (*p < L'0' || *p > L'9')
        return std::nullopt;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p)
    {
        value = value * 10 + (*p - L'0');
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

// The ten numbers separated by commas that follow them directly; the rest is ignored.
std::optional<std::array<int, kNumberCount>> ParseNumbers(const std::wstring& text)
{
    std::array<int, kNumberCount> numbers{};
    const wchar_t* p = text.c_str();
    for (size_t i = 0; i < kNumberCount; ++i)
    {
        if (i > 0 && *p++ != L',')
            return std::nullopt;
        const std::optional<int> number = ParseNumber(p);
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    return numbers;
}

BOOL CALLBACK CollectMonitor(HMONITOR handle, HDC, LPRECT, LPARAM data)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (::GetMonitorInfoW(handle, &info))
        reinterpret_cast<std::vector<MonitorArea>*>(data)->push_back({info.rcMonitor, info.rcWork});
    return TRUE;
}

// Width of the caption that must lie on a work area: enough to take hold of it with the mouse.
constexpr LONG kReachableCaptionWidth = 32;

// The window as the user sees it. A minimised window shows nothing to reach; where it
// returns to (its normal rectangle, moved out of work-area coordinates) is what counts.
RECT ReachableRect(HWND window)
{
    RECT rect{};
    WINDOWPLACEMENT now{};
    now.length = sizeof(now);
    if (!::IsIconic(window) || !::GetWindowPlacement(window, &now))
    {
        ::GetWindowRect(window, &rect);
        return rect;
    }
    rect = now.rcNormalPosition;
    HMONITOR nearest = ::MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (nearest && ::GetMonitorInfoW(nearest, &info))
        ::OffsetRect(&rect, info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top);
    return rect;
}
} // namespace

std::vector<MonitorArea> GetMonitorAreas()
{
    std::vector<MonitorArea> monitors;
    if (!::EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors)))
        monitors.clear();
    return monitors;
}

bool NormalRectMeetsWorkArea(const RECT& normal, const std::vector<MonitorArea>& monitors)
{
    for (const MonitorArea& area : monitors)
    {
        // Work-area coordinates start at the work area's corner where screen ones start at the
        // monitor's: a taskbar on the left or top shifts them apart.
        RECT work = area.work;
        ::OffsetRect(&work, area.monitor.left - area.work.left, area.monitor.top - area.work.top);
        RECT common{};
        if (::IntersectRect(&common, &normal, &work))
            return true;
    }
    return false;
}

bool CaptionIsReachable(const RECT& window, int captionHeight, const std::vector<MonitorArea>& monitors)
{
    const LONG bandHeight = std::max<LONG>(1, std::min<LONG>(captionHeight, window.bottom - window.top));
    const RECT band{window.left, window.top, window.right, window.top + bandHeight};
    for (const MonitorArea& area : monitors)
    {
        RECT common{};
        if (::IntersectRect(&common, &band, &area.work) && common.right - common.left >= kReachableCaptionWidth &&
            2 * (common.bottom - common.top) >= bandHeight)
            return true;
    }
    return false;
}

CWindowPlacement::CWindowPlacement(HWND window) : window(window)
{
    placement.length = sizeof(placement);
}

std::wstring CWindowPlacement::ToText()
{
    text[0] = L'\0';
    if (!::GetWindowPlacement(window, &placement))
        return {};
    const RECT& normal = placement.rcNormalPosition;
    const int written = std::swprintf(text, kTextCapacity, L"%d,%d,%d,%d,%d,%d,%d,%d,%d,%d",
                                      static_cast<int>(placement.showCmd), static_cast<int>(placement.flags),
                                      static_cast<int>(placement.ptMinPosition.x),
                                      static_cast<int>(placement.ptMinPosition.y),
                                      static_cast<int>(placement.ptMaxPosition.x),
                                      static_cast<int>(placement.ptMaxPosition.y), static_cast<int>(normal.left),
                                      static_cast<int>(normal.right), static_cast<int>(normal.top),
                                      static_cast<int>(normal.bottom));
    if (written < 0 || static_cast<size_t>(written) >= kTextCapacity)
    {
        text[0] = L'\0';
        return {};
    }
    return text;
}

bool CWindowPlacement::ApplyText(const std::wstring& placementText)
{
    const std::optional<std::array<int, kNumberCount>> numbers = ParseNumbers(placementText);
    if (!numbers)
        return false;
    const std::array<int, kNumberCount>& n = *numbers;

    WINDOWPLACEMENT parsed{};
    parsed.length = sizeof(parsed);
    parsed.showCmd = static_cast<UINT>(n[0]);
    parsed.flags = static_cast<UINT>(n[1]);
    parsed.ptMinPosition = {n[2], n[3]};
    parsed.ptMaxPosition = {n[4], n[5]};
    parsed.rcNormalPosition = {n[6], n[8], n[7], n[9]};
    const std::vector<MonitorArea> monitors = GetMonitorAreas();
    if (!NormalRectMeetsWorkArea(parsed.rcNormalPosition, monitors))
        return false;

    WINDOWPLACEMENT before{};
    before.length = sizeof(before);
    if (!::GetWindowPlacement(window, &before))
        return false;
    placement = parsed;
    if (!::SetWindowPlacement(window, &placement))
        return false;

    // The system may still move or shrink what it was given (a huge rectangle ends at
    // -32768,-32768): judge where the window really is.
    const int captionHeight = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFRAME);
    if (CaptionIsReachable(ReachableRect(window), captionHeight, monitors))
        return true;
    placement = before;
    ::SetWindowPlacement(window, &placement);
    return false;
}
