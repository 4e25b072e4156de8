#pragma once
// The window placement as the text kept in the settings: show command, flags, minimised and
// maximised positions, then the normal rectangle as left, right, top, bottom.
#include <windows.h>
#include <string>

class CWindowPlacement
{
public:
    explicit CWindowPlacement(HWND window);

    // Empty when the placement cannot be read.
    std::wstring ToText();
    // False, and nothing changes, for a text of fewer than ten numbers, a number outside the
    // 32-bit range, or a normal rectangle that meets no monitor.
    bool ApplyText(const std::wstring& text);

private:
    static constexpr size_t kTextCapacity = 256;

    WINDOWPLACEMENT placement{};
    HWND window;
    wchar_t text[kTextCapacity]{};
};
