#pragma once
#include <windows.h>
#include <list>
#include "framework/Handles.h"

// The colours, fonts, pen and brushes that all painting shares: fixed ones, or the system's
// while high contrast is on. Built on first use, released at process exit; the fonts are made
// for each DPI a window asks them at. Users select these into a device context for one drawing
// step and never delete them, nor keep one past it: Refresh replaces the colours, the pen and
// the brushes, and fonts of a DPI no longer asked for go.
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
        CBrushHandle backBrush;
    };

    struct SeparatorStyle
    {
        COLORREF textColor{};
        CPenHandle linePen;
    };

    // A quiet line on the page area, and the link in it.
    struct NoticeStyle
    {
        COLORREF textColor{};
        COLORREF linkColor{};
    };

    COLORREF pageBackColor{};
    COLORREF pageTextColor{};  // text drawn straight on the page, as the version line
    CBrushHandle pageBackBrush;
    TabStyle tab;
    SeparatorStyle separator;
    NoticeStyle notice;

    // The fonts at one DPI, and what is measured in them.
    struct Fonts
    {
        UINT dpi = 0;
        CFontHandle tab;
        CFontHandle selectedTab;
        CFontHandle separator;
        CFontHandle version;             // the main window's version line
        CFontHandle notice;              // quiet lines and notes on the page area: the message font
        CFontHandle noticeLink;          // the same, underlined, for a link in them
        CFontHandle example;             // a line of the file quoted in a note, in a fixed pitch
        int separatorCaptionHeight = 0;  // "ABC" in the separator font
    };
    // The fonts at `dpi`, made the first time a window asks for them there; the last few DPIs
    // asked for keep theirs.
    const Fonts& FontsAt(UINT dpi) const;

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

    mutable std::list<Fonts> m_fonts;  // the most recently asked for first
    bool m_highContrast = false;
    COLORREF m_lineColor = CLR_INVALID;  // the line pen's
};
