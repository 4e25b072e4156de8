#pragma once
// A dialog that follows its own DPI, as CDpiChange tells it: the dialog manager lays a template
// out at one DPI and, left to itself, rescales controls and fonts in its own way.
#include <windows.h>
#include <initializer_list>
#include "framework/Handles.h"

// Keeps the dialog manager from rescaling the window's controls and fonts itself when the DPI
// changes (Windows 10 1703 and later do for a per-monitor aware dialog).
void DisableDialogDpiScaling(HWND dialog);

// The dialog's font, as its template made it, at each DPI the dialog takes.
class CDialogFont
{
public:
    // Notes the dialog's font, made for `layoutDpi`.
    void Init(HWND dialog, UINT layoutDpi);
    // Gives the controls the font at `dpi`: the dialog's own back at the layout's DPI.
    void Apply(HWND dialog, UINT dpi, std::initializer_list<int> controls);

private:
    UINT m_layoutDpi = 0;
    LOGFONTW m_layoutFont{};
    CFontHandle m_font;  // at a DPI other than the layout's
};
