#pragma once
#include <windows.h>
#include <string>
#include "framework/Handles.h"

// The tooltip of a control that draws texts cut to fit: it shows the whole text of one
// rectangle of the control at a time, while the pointer rests there. Its window is made the
// first time a text is shown; a popup, it would outlive the control, so it goes with this object.
class CTextTip
{
public:
    // The tip's text for `rect` of `owner` (client coordinates), at most `width` pixels wide
    // before it breaks into lines; a text of any length is held in part.
    void Show(HWND owner, const RECT& rect, const std::wstring& text, int width);
    // No rectangle shows a tip any more.
    void Hide();
    // Hands the owner's mouse message on: the tip shows and hides itself by them.
    void Relay(HWND owner, UINT message, WPARAM wParam, LPARAM lParam) const;
    void Destroy() { m_window.Reset(); m_shown = false; }

    // Null until a text has been shown.
    HWND Window() const { return m_window; }

private:
    CWindowHandle m_window;
    HWND m_owner = nullptr;  // whose rectangle the tip shows
    bool m_shown = false;
};
