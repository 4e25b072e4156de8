#pragma once
#include <windows.h>
#include <commctrl.h>

// Answers a check box's NM_CUSTOMDRAW so that its label shows in the given colours. A themed
// check box draws its label in the theme's text colour whatever WM_CTLCOLORBTN or
// WM_CTLCOLORSTATIC ask for, so under visual styles the box and label are drawn here, with the
// theme's own box. Unthemed, the control's own drawing already takes the colours: it is left to it.
LRESULT DrawCheckBoxInColours(const NMCUSTOMDRAW& draw, COLORREF textColour, COLORREF backColour);
