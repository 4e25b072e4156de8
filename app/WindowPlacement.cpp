#include "app/WindowPlacement.h"
#include <algorithm>
#include <array>
#include <climits>
#include <cwchar>
#include <optional>
#include <vector>
#include "framework/Characters.h"
#include "framework/Dpi.h"

namespace
{
constexpr size_t kNumberCount = 10;
// The stored text describes this record, field for field.
static_assert(sizeof(WINDOWPLACEMENT) == 44, "window placement record of 44 bytes");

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

std::optional<WINDOWPLACEMENT> ParsePlacement(const std::wstring& text)
{
    const std::optional<std::array<int, kNumberCount>> numbers = ParseNumbers(text);
    if (!numbers)
        return std::nullopt;
    const std::array<int, kNumberCount>& n = *numbers;
    WINDOWPLACEMENT parsed{};
    parsed.length = sizeof(parsed);
    parsed.showCmd = static_cast<UINT>(n[0]);
    parsed.flags = static_cast<UINT>(n[1]);
    parsed.ptMinPosition = {n[2], n[3]};
    parsed.ptMaxPosition = {n[4], n[5]};
    parsed.rcNormalPosition = {n[6], n[8], n[7], n[9]};
    return parsed;
}

// A side's length as the system gives it to a window kept between two lengths.
long long GivenLength(long long stored, LONG minimum, LONG maximum)
{
    return std::clamp<long long>(stored, minimum, std::max(minimum, maximum));
}

// A monitor's work area in work-area coordinates, the placement's own: they start at the work
// area's corner where screen ones start at the monitor's, so a taskbar on the left or top
// shifts them apart.
RECT WorkAreaInPlacementCoordinates(const MonitorArea& area)
{
    RECT work = area.work;
    ::OffsetRect(&work, area.monitor.left - area.work.left, area.monitor.top - area.work.top);
    return work;
}

// The sizes the system keeps a window between, as it asks the window itself.
MINMAXINFO TrackSizes(HWND window)
{
    MINMAXINFO info{};
    info.ptMinTrackSize = {::GetSystemMetrics(SM_CXMINTRACK), ::GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = {::GetSystemMetrics(SM_CXMAXTRACK), ::GetSystemMetrics(SM_CYMAXTRACK)};
    ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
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
        const RECT work = WorkAreaInPlacementCoordinates(area);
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

bool NormalRectIsReachable(const RECT& normal, SIZE minSize, SIZE maxSize, int captionHeight,
                           const std::vector<MonitorArea>& monitors)
{
    const long long width = GivenLength(static_cast<long long>(normal.right) - normal.left, minSize.cx, maxSize.cx);
    const long long height = GivenLength(static_cast<long long>(normal.bottom) - normal.top, minSize.cy, maxSize.cy);
    // Past the edge of the coordinates there is no screen to reach it on.
    if (normal.left + width > LONG_MAX || normal.top + height > LONG_MAX)
        return false;
    for (const MonitorArea& area : monitors)
    {
        // In this monitor's screen coordinates: work-area ones start at its work area's corner.
        RECT window{normal.left, normal.top, static_cast<LONG>(normal.left + width), static_cast<LONG>(normal.top + height)};
        const long long dx = area.work.left - area.monitor.left, dy = area.work.top - area.monitor.top;
        if (window.right + dx > LONG_MAX || window.bottom + dy > LONG_MAX || window.left + dx < LONG_MIN ||
            window.top + dy < LONG_MIN)
            continue;
        ::OffsetRect(&window, static_cast<int>(dx), static_cast<int>(dy));
        if (CaptionIsReachable(window, captionHeight, {area}))
            return true;
    }
    return false;
}

RECT GrownRectKeptOnWorkArea(const RECT& normal, SIZE minSize, SIZE maxSize, const std::vector<MonitorArea>& monitors)
{
    // Judged reachable first, so the given size fits in the coordinates.
    const long long storedWidth = static_cast<long long>(normal.right) - normal.left;
    const long long storedHeight = static_cast<long long>(normal.bottom) - normal.top;
    const LONG width = static_cast<LONG>(GivenLength(storedWidth, minSize.cx, maxSize.cx));
    const LONG height = static_cast<LONG>(GivenLength(storedHeight, minSize.cy, maxSize.cy));
    RECT given{normal.left, normal.top, normal.left + width, normal.top + height};
    const POINT corner{normal.left, normal.top};
    for (const MonitorArea& area : monitors)
    {
        const RECT work = WorkAreaInPlacementCoordinates(area);
        if (!::PtInRect(&work, corner))
            continue;
        // Back by what it grew past the work area at the most, never past its left or top.
        const long long dx = std::min({static_cast<long long>(given.right) - work.right, width - storedWidth,
                                       static_cast<long long>(given.left) - work.left});
        const long long dy = std::min({static_cast<long long>(given.bottom) - work.bottom, height - storedHeight,
                                       static_cast<long long>(given.top) - work.top});
        ::OffsetRect(&given, -static_cast<int>(std::max(0LL, dx)), -static_cast<int>(std::max(0LL, dy)));
        break;
    }
    return given;
}

POINT CascadedCorner(POINT corner, SIZE size, const std::vector<POINT>& others, int step, const RECT& work)
{
    const auto taken = [&](POINT at) {
        return std::any_of(others.begin(), others.end(), [at](POINT other) { return other.x == at.x && other.y == at.y; });
    };
    // Each step leaves a taken corner behind; a work area too small to step in ends it sooner.
    for (size_t steps = 0; steps < others.size() && taken(corner); ++steps)
    {
        corner = {corner.x + step, corner.y + step};
        if (corner.x + size.cx > work.right || corner.y + size.cy > work.bottom)
            corner = {work.left, work.top};
    }
    return corner;
}

void CascadeFromMarkedWindows(HWND window)
{
    struct CSearch
    {
        HWND window;
        std::vector<POINT> corners;
    } search{window, {}};
    ::EnumWindows(
        [](HWND other, LPARAM data) {
            auto& search = *reinterpret_cast<CSearch*>(data);
            RECT rect{};
            if (other != search.window && ::IsWindowVisible(other) && !::IsIconic(other) && ::GetPropW(other, kOpenWindowMark) &&
                ::GetWindowRect(other, &rect))
                search.corners.push_back({rect.left, rect.top});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    RECT rect{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (search.corners.empty() || !::GetWindowRect(window, &rect) ||
        !::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    // The band of a caption: the step that leaves the caption of the window behind in sight.
    const UINT dpi = GetWindowDpi(window);
    const int step = GetSystemMetricForDpi(SM_CYCAPTION, dpi) + GetSystemMetricForDpi(SM_CYFRAME, dpi);
    const POINT corner = CascadedCorner({rect.left, rect.top}, {rect.right - rect.left, rect.bottom - rect.top},
                                        search.corners, step, monitor.rcWork);
    if (corner.x != rect.left || corner.y != rect.top)
        ::SetWindowPos(window, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWindowPlacement::CWindowPlacement(HWND window) : m_window(window)
{
    m_placement.length = sizeof(m_placement);
}

std::wstring CWindowPlacement::ToText()
{
    m_text[0] = L'\0';
    if (!::GetWindowPlacement(m_window, &m_placement))
        return {};
    const RECT& normal = m_placement.rcNormalPosition;
    const int written = std::swprintf(m_text, kTextCapacity, L"%d,%d,%d,%d,%d,%d,%d,%d,%d,%d",
                                      static_cast<int>(m_placement.showCmd), static_cast<int>(m_placement.flags),
                                      static_cast<int>(m_placement.ptMinPosition.x),
                                      static_cast<int>(m_placement.ptMinPosition.y),
                                      static_cast<int>(m_placement.ptMaxPosition.x),
                                      static_cast<int>(m_placement.ptMaxPosition.y), static_cast<int>(normal.left),
                                      static_cast<int>(normal.right), static_cast<int>(normal.top),
                                      static_cast<int>(normal.bottom));
    if (written < 0 || static_cast<size_t>(written) >= kTextCapacity)
    {
        m_text[0] = L'\0';
        return {};
    }
    return m_text;
}

bool CWindowPlacement::ApplyText(const std::wstring& placementText)
{
    const std::optional<WINDOWPLACEMENT> read = ParsePlacement(placementText);
    if (!read)
        return false;
    WINDOWPLACEMENT parsed = *read;
    const std::vector<MonitorArea> monitors = GetMonitorAreas();
    if (!NormalRectMeetsWorkArea(parsed.rcNormalPosition, monitors))
        return false;
    // Judged before it is applied, as the system will size it: once applied, the system may
    // still move it off the screen when the window is shown.
    const MINMAXINFO sizes = TrackSizes(m_window);
    const int captionHeight = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFRAME);
    if (!NormalRectIsReachable(parsed.rcNormalPosition, {sizes.ptMinTrackSize.x, sizes.ptMinTrackSize.y},
                               {sizes.ptMaxTrackSize.x, sizes.ptMaxTrackSize.y}, captionHeight, monitors))
        return false;
    m_placement = parsed;
    return ::SetWindowPlacement(m_window, &m_placement) != FALSE;
}

void CWindowPlacement::KeepGrownPlaceOnWorkArea(const std::wstring& placementText)
{
    const std::optional<WINDOWPLACEMENT> stored = ParsePlacement(placementText);
    WINDOWPLACEMENT now{};
    now.length = sizeof(now);
    if (!stored || !::GetWindowPlacement(m_window, &now))
        return;
    // The size the window was given, on the screen it was given it on.
    const RECT& given = now.rcNormalPosition;
    const SIZE size{given.right - given.left, given.bottom - given.top};
    const RECT kept = GrownRectKeptOnWorkArea(stored->rcNormalPosition, size, size, GetMonitorAreas());
    if (::EqualRect(&kept, &given))
        return;
    now.rcNormalPosition = kept;
    ::SetWindowPlacement(m_window, &now);
}
