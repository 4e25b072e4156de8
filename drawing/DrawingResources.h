#pragma once
#include <windows.h>
#include "framework/Dpi.h"
#include "framework/Handles.h"

// The colours, fonts, pen and brushes that all painting shares: fixed ones, or the system's
// while high contrast is on. Built on first use, at the system's DPI, released at process exit.
// Users select these into a device context for one drawing step and never delete them, nor keep
// one past it: SetDpi replaces the fonts, and Refresh the colours, the pen and the brushes.
class CDrawingResources
{
public:
    static CDrawingResources& Instance();

    struct TabStyle
    {
        COLORREF activeTextColor{};
        COLORREF selectedTextColor{};
        COLORREF backColor{};
        COLORREF hotBackColor{};
        COLORREF selectedBackColor{};  // the page's, but in high contrast
        COLORREF hotTextColor{};       // the other tabs', but in high contrast
        CFontHandle font;
        CFontHandle selectedFont;
        CBrushHandle backBrush;
    };

    struct SeparatorStyle
    {
        COLORREF textColor{};
        CFontHandle font;
        CPenHandle linePen;
    };

    COLORREF pageBackColor{};
    COLORREF pageTextColor{};  // text drawn straight on the page, as the version line
    CBrushHandle pageBackBrush;
    TabStyle tab;
    SeparatorStyle separator;
    CFontHandle versionFont;  // the main window's version line

    // The DPI the fonts are built at, which the separator's sizes follow too.
    UINT GetDpi() const { return m_dpi; }
    // Rebuilds the fonts at `dpi`; the main window passes its own when it changes.
    void SetDpi(UINT dpi);

    // Reads the colours again: the fixed ones, or the system's while high contrast is on. The
    // main window calls it when the system's settings, colours or theme change, and repaints
    // when the answer is true: something changed.
    bool Refresh();
    bool IsHighContrast() const { return m_highContrast; }
    // Where Refresh learns whether high contrast is on: the system's setting, unless another
    // source is given (null gives the system's back).
    static void SetHighContrastQuery(bool (*query)());

    CDrawingResources(const CDrawingResources&) = delete;
    CDrawingResources& operator=(const CDrawingResources&) = delete;

private:
    CDrawingResources();
    ~CDrawingResources();
    void BuildFonts();

    UINT m_dpi;
    bool m_highContrast = false;
    COLORREF m_lineColor = CLR_INVALID;  // the line pen's
};
