#include "drawing/CheckBoxDraw.h"
#include <uxtheme.h>
#include <vssym32.h>
#include <algorithm>
#include <string>
#include "drawing/FocusFrame.h"
#include "framework/Dpi.h"
#include "framework/FillSolid.h"
#include "framework/Handles.h"
#include "framework/Window.h"

namespace
{
// The box of a check box at 96 DPI.
constexpr LONG kDefaultBoxSize = 13;

int BoxState(LRESULT check, UINT itemState)
{
    const int first = check == BST_CHECKED ? CBS_CHECKEDNORMAL
                    : check == BST_INDETERMINATE ? CBS_MIXEDNORMAL
                                                 : CBS_UNCHECKEDNORMAL;
    // Each group runs normal, hot, pressed, disabled.
    if (itemState & CDIS_DISABLED)
        return first + 3;
    if (itemState & CDIS_SELECTED)
        return first + 2;
    if (itemState & CDIS_HOT)
        return first + 1;
    return first;
}

UINT ClassicBoxState(LRESULT check, UINT itemState)
{
    UINT state = DFCS_BUTTONCHECK;
    if (check == BST_CHECKED)
        state |= DFCS_CHECKED;
    else if (check == BST_INDETERMINATE)
        state = DFCS_BUTTON3STATE | DFCS_CHECKED;
    if (itemState & CDIS_DISABLED)
        state |= DFCS_INACTIVE;
    if (itemState & CDIS_SELECTED)
        state |= DFCS_PUSHED;
    return state;
}
}

LRESULT DrawCheckBoxInColours(const NMCUSTOMDRAW& draw, UINT dpi, COLORREF textColour, COLORREF backColour)
{
    // Not owned: the control keeps it.
    return DrawCheckBoxInColours(draw, ::GetWindowTheme(draw.hdr.hwndFrom), dpi, textColour, backColour);
}

LRESULT DrawCheckBoxInColours(const NMCUSTOMDRAW& draw, HTHEME theme, UINT dpi, COLORREF textColour,
                              COLORREF backColour)
{
    if (draw.dwDrawStage != CDDS_PREPAINT)
        return CDRF_DODEFAULT;
    HWND box = draw.hdr.hwndFrom;
    HDC dc = draw.hdc;
    const RECT& client = draw.rc;
    FillSolid(dc, client, backColour);

    const LRESULT check = ::SendMessageW(box, BM_GETCHECK, 0, 0);
    // At least the box's size at the DPI: a theme may answer for 96 DPI whatever the window's.
    const LONG scaled = ScaleForDpi(kDefaultBoxSize, dpi);
    SIZE size{scaled, scaled};
    SIZE themed{};
    if (theme && SUCCEEDED(::GetThemePartSize(theme, dc, BP_CHECKBOX, BoxState(check, draw.uItemState), nullptr,
                                              TS_DRAW, &themed)))
        size = {std::max(themed.cx, scaled), std::max(themed.cy, scaled)};
    const LONG top = client.top + (client.bottom - client.top - size.cy) / 2;
    RECT boxRect{client.left, top, client.left + size.cx, top + size.cy};
    if (theme)
        ::DrawThemeBackground(theme, dc, BP_CHECKBOX, BoxState(check, draw.uItemState), &boxRect, nullptr);
    else
        ::DrawFrameControl(dc, &boxRect, DFC_BUTTON, ClassicBoxState(check, draw.uItemState));

    // The label starts where the system's own check box starts it: a third of a box beyond it.
    RECT label{boxRect.right + size.cx / 3, client.top, client.right, client.bottom};
    const LRESULT uiState = ::SendMessageW(box, WM_QUERYUISTATE, 0, 0);
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_LEFT | ((uiState & UISF_HIDEACCEL) ? DT_HIDEPREFIX : 0);
    const std::wstring text = CWindow(box).GetWindowText();
    CSelectObject font(dc, reinterpret_cast<HFONT>(::SendMessageW(box, WM_GETFONT, 0, 0)));
    const COLORREF previousText = ::SetTextColor(dc, textColour);
    const int previousMode = ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, format);

    if ((draw.uItemState & CDIS_FOCUS) && !(uiState & UISF_HIDEFOCUS))
    {
        RECT focus = label;
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &focus, format | DT_CALCRECT);
        // DT_CALCRECT keeps the top: centre the measured line as the drawn one was.
        const LONG height = focus.bottom - focus.top;
        focus.top = label.top + (label.bottom - label.top - height) / 2;
        focus.bottom = focus.top + height;
        ::InflateRect(&focus, 1, 1);
        ::IntersectRect(&focus, &focus, &client);
        DrawFocusFrame(dc, focus, textColour);
    }
    ::SetBkMode(dc, previousMode);
    ::SetTextColor(dc, previousText);
    return CDRF_SKIPDEFAULT;
}
