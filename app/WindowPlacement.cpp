#include "app/WindowPlacement.h"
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

BOOL CALLBACK CollectMonitor(HMONITOR, HDC, LPRECT monitor, LPARAM data)
{
    reinterpret_cast<std::vector<RECT>*>(data)->push_back(*monitor);
    return TRUE;
}

// A window put where no monitor shows it could not be reached again.
bool MeetsAnyMonitor(const RECT& rect)
{
    std::vector<RECT> monitors;
    if (!::EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors)))
        return false;
    for (const RECT& monitor : monitors)
    {
        RECT common{};
        if (::IntersectRect(&common, &rect, &monitor))
            return true;
    }
    return false;
}
} // namespace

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
    if (!MeetsAnyMonitor(parsed.rcNormalPosition))
        return false;

    placement = parsed;
    return ::SetWindowPlacement(window, &placement) != FALSE;
}
