#pragma once
// The window placement as the text kept in the settings: show command, flags, minimised and
// maximised positions, then the normal rectangle as left, right, top, bottom.
#include <windows.h>
#include <string>
#include <vector>

// A display monitor's full rectangle and its work area, both in screen coordinates.
struct MonitorArea
{
    RECT monitor;
    RECT work;
};

// The monitors as the system reports them now; empty when they cannot be enumerated.
std::vector<MonitorArea> GetMonitorAreas();
// True when a normal rectangle in work-area coordinates (the placement's own) meets a
// monitor's work area, taken in the same coordinates.
bool NormalRectMeetsWorkArea(const RECT& normal, const std::vector<MonitorArea>& monitors);
// True when enough of a window's caption band (its top `captionHeight` pixels, in screen
// coordinates) lies on one work area for the user to take hold of it.
bool CaptionIsReachable(const RECT& window, int captionHeight, const std::vector<MonitorArea>& monitors);

// True when a normal rectangle in work-area coordinates, at the size the system gives a window
// kept between `minSize` and `maxSize`, leaves its caption reachable on some monitor.
bool NormalRectIsReachable(const RECT& normal, SIZE minSize, SIZE maxSize, int captionHeight,
                           const std::vector<MonitorArea>& monitors);

// The normal rectangle at the size the system gives it between `minSize` and `maxSize`: where
// that is larger than the stored size, moved back by as much as it grew past the work area its
// top left corner stands on, never past that work area's left or top edge.
RECT GrownRectKeptOnWorkArea(const RECT& normal, SIZE minSize, SIZE maxSize, const std::vector<MonitorArea>& monitors);

// Where a window of `size` whose top left corner is at `corner` opens so that its corner is on
// none of `others`: down and right by `step` as often as that takes, as Windows cascades, and
// back to the work area's top left corner where a step would take it past the work area's
// right or bottom edge.
POINT CascadedCorner(POINT corner, SIZE size, const std::vector<POINT>& others, int step, const RECT& work);

// The property that marks a Tolvane window for the windows that open after it, while it is open.
constexpr wchar_t kOpenWindowMark[] = L"Tolvane.OpenWindow";
// Moves `window` off the top left corner of every other marked window on the screen: a window
// of another file would otherwise open exactly over one at the place they share, hiding it.
void CascadeFromMarkedWindows(HWND window);

class CWindowPlacement
{
public:
    explicit CWindowPlacement(HWND window);

    // Empty when the placement cannot be read.
    std::wstring ToText();
    // False, and nothing changes, for a text of fewer than ten numbers, a number outside the
    // 32-bit range, a normal rectangle that meets no monitor's work area, or one whose caption
    // could not be reached at the size the system would give the window.
    bool ApplyText(const std::wstring& text);
    // Once a stored place is applied: where the system gave the window more room than the
    // place had (its minimum size at a larger scale), moved back onto the work area by as much
    // as it grew past it.
    void KeepGrownPlaceOnWorkArea(const std::wstring& text);

private:
    static constexpr size_t kTextCapacity = 256;

    WINDOWPLACEMENT m_placement{};
    HWND m_window;
    wchar_t m_text[kTextCapacity]{};
};
