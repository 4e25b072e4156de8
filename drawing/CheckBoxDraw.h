#pragma once
#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>

// Answers a check box's NM_CUSTOMDRAW so that its label shows in the given colours. A themed
// check box draws its label in the theme's text colour whatever WM_CTLCOLORBTN or
// WM_CTLCOLORSTATIC ask for, and an unthemed one marks the focus by inverting the background,
// which barely shows on a mid-tone: so the box (the theme's, or the classic one), the label and
// a focus mark in the label's colour are drawn here.
// The box is sized for `dpi`, never smaller than the theme has it.
LRESULT DrawCheckBoxInColours(const NMCUSTOMDRAW& draw, UINT dpi, COLORREF textColour, COLORREF backColour);
// The same with the theme given: null draws the classic box.
LRESULT DrawCheckBoxInColours(const NMCUSTOMDRAW& draw, HTHEME theme, UINT dpi, COLORREF textColour,
                              COLORREF backColour);
