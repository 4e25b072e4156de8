#pragma once
#include <windows.h>
#include "framework/Dpi.h"
#include "framework/Handles.h"

// The colours, fonts, pen and brushes that all painting shares. Built on first use, at the
// system's DPI, released at process exit. Users select these into a device context for one
// drawing step and never delete them, nor keep a font past it: SetDpi replaces the fonts.
class CDrawingResources
{
public:
    static CDrawingResources& Instance();

    struct TabStyle
    {
        COLORREF activeTextColor;
        COLORREF selectedTextColor;
        COLORREF backColor;
        COLORREF hotBackColor;
        CFontHandle font;
        CFontHandle selectedFont;
        CBrushHandle backBrush;
    };

    struct SeparatorStyle
    {
        COLORREF textColor;
        CFontHandle font;
        CPenHandle linePen;
    };

    COLORREF pageBackColor;
    CBrushHandle pageBackBrush;
    TabStyle tab;
    SeparatorStyle separator;
    CFontHandle versionFont;  // the main window's version line

    // The DPI the fonts are built at, which the separator's sizes follow too.
    UINT GetDpi() const { return m_dpi; }
    // Rebuilds the fonts at `dpi`; the main window passes its own when it changes.
    void SetDpi(UINT dpi);

    CDrawingResources(const CDrawingResources&) = delete;
    CDrawingResources& operator=(const CDrawingResources&) = delete;

private:
    CDrawingResources();
    ~CDrawingResources();
    void BuildFonts();

    UINT m_dpi;
};
