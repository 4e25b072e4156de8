#pragma once
#include <windows.h>
#include "framework/Handles.h"

// The colours, fonts, pen and brushes that all painting shares. Built on first
// use, released at process exit. Users select these into a device context for one drawing step
// and never delete them.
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

    CDrawingResources(const CDrawingResources&) = delete;
    CDrawingResources& operator=(const CDrawingResources&) = delete;

private:
    CDrawingResources();
    ~CDrawingResources();
};
