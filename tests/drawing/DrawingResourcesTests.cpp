#include <gtest/gtest.h>
#include <string>
#include "drawing/DrawingResources.h"
#include "framework/Dpi.h"
#include "framework/Handles.h"
#include "tests/drawing/HighContrast.h"

TEST(DrawingResources, OneInstanceBuiltOnce)
{
    CDrawingResources& first = CDrawingResources::Instance();
    const HFONT font = first.FontsAt(kBaseDpi).tab;
    const HBRUSH brush = first.pageBackBrush;
    CDrawingResources& second = CDrawingResources::Instance();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(font, second.FontsAt(kBaseDpi).tab.Get()) << "the fonts of a DPI are made once";
    EXPECT_EQ(brush, second.pageBackBrush.Get());
}

TEST(DrawingResources, Colours)
{
    const CDrawingResources& r = CDrawingResources::Instance();
    struct Case { const char* name; COLORREF actual; COLORREF expected; } cases[] = {
        {"page background", r.pageBackColor, 0x00FCFBFB},
        {"tab text", r.tab.activeTextColor, 0x00FFFFFF},
        {"selected tab text", r.tab.selectedTextColor, 0x00000000},
        {"tab background", r.tab.backColor, 0x00928065},
        {"hot tab background", r.tab.hotBackColor, 0x00B09479},
        {"separator text", r.separator.textColor, 0x00B6B5B5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.actual) << c.name;
}

TEST(DrawingResources, BrushesAndPenAsDescribed)
{
    const CDrawingResources& r = CDrawingResources::Instance();
    struct Case { const char* name; HBRUSH brush; COLORREF colour; } brushes[] = {
        {"page brush", r.pageBackBrush, 0x00FCFBFB},
        {"tab brush", r.tab.backBrush, 0x00928065},
    };
    for (const Case& c : brushes)
    {
        LOGBRUSH brush{};
        ASSERT_EQ(static_cast<int>(sizeof(brush)), ::GetObjectW(c.brush, sizeof(brush), &brush)) << c.name;
        EXPECT_EQ(static_cast<UINT>(BS_SOLID), brush.lbStyle) << c.name;
        EXPECT_EQ(c.colour, brush.lbColor) << c.name;
    }
    LOGPEN pen{};
    ASSERT_EQ(static_cast<int>(sizeof(pen)), ::GetObjectW(r.separator.linePen, sizeof(pen), &pen));
    EXPECT_EQ(static_cast<UINT>(PS_SOLID), pen.lopnStyle);
    EXPECT_EQ(1, pen.lopnWidth.x);
    EXPECT_EQ(RGB(211, 211, 212), pen.lopnColor);
}

TEST(DrawingResources, FontsReadBackExactly)
{
    const CDrawingResources::Fonts& r = CDrawingResources::Instance().FontsAt(kBaseDpi);
    struct Case { const char* name; HFONT font; const wchar_t* face; LONG height; LONG weight; BYTE italic; } cases[] = {
        {"tab font: italic Arial", r.tab, L"Arial", -16, 400, 255},
        {"selected tab font: upright Arial, weight 698", r.selectedTab, L"Arial", -16, 698, 0},
        {"separator font: bold italic Calibri", r.separator, L"Calibri", -13, 700, 255},
        {"version line font: italic Arial of 10 pixels", r.version, L"Arial", -10, 400, 255},
    };
    for (const Case& c : cases)
    {
        LOGFONTW font{};
        ASSERT_EQ(static_cast<int>(sizeof(font)), ::GetObjectW(c.font, sizeof(font), &font)) << c.name;
        EXPECT_EQ(std::wstring(c.face), font.lfFaceName) << c.name;
        EXPECT_EQ(c.height, font.lfHeight) << c.name;
        EXPECT_EQ(0, font.lfWidth) << c.name;
        EXPECT_EQ(0, font.lfEscapement) << c.name;
        EXPECT_EQ(0, font.lfOrientation) << c.name;
        EXPECT_EQ(c.weight, font.lfWeight) << c.name;
        EXPECT_EQ(c.italic, font.lfItalic) << c.name;
        EXPECT_EQ(0, font.lfUnderline) << c.name;
        EXPECT_EQ(0, font.lfStrikeOut) << c.name;
        EXPECT_EQ(0, font.lfCharSet) << c.name;
        EXPECT_EQ(3, font.lfOutPrecision) << c.name;
        EXPECT_EQ(2, font.lfClipPrecision) << c.name;
        EXPECT_EQ(1, font.lfQuality) << c.name;
        EXPECT_EQ(0x22, font.lfPitchAndFamily) << c.name;
    }
}

// Two windows on screens of two scales draw at once, each in the fonts of its own DPI.
TEST(DrawingResources, EachDpiHasFontsOfItsOwn)
{
    const CDrawingResources& r = CDrawingResources::Instance();
    const auto height = [](HFONT font) {
        LOGFONTW description{};
        ::GetObjectW(font, sizeof(description), &description);
        return description.lfHeight;
    };
    const auto abc = [](HFONT font) {
        CWindowDC screen(nullptr);
        CSelectObject select(screen, font);
        SIZE extent{};
        ::GetTextExtentPoint32W(screen, L"ABC", 3, &extent);
        return extent.cy;
    };
    struct Case { UINT dpi; LONG tab, separator, version; } const cases[] = {
        {120, -20, -16, -13},
        {144, -24, -20, -15},
        {192, -32, -26, -20},
        {96, -16, -13, -10},
    };
    for (const Case& c : cases)
    {
        const CDrawingResources::Fonts& fonts = r.FontsAt(c.dpi);
        EXPECT_EQ(c.dpi, fonts.dpi);
        EXPECT_EQ(c.tab, height(fonts.tab)) << c.dpi;
        EXPECT_EQ(c.tab, height(fonts.selectedTab)) << c.dpi;
        EXPECT_EQ(c.separator, height(fonts.separator)) << c.dpi;
        EXPECT_EQ(c.version, height(fonts.version)) << c.dpi;
        EXPECT_EQ(abc(fonts.separator), fonts.separatorCaptionHeight) << c.dpi << ": measured in the font of that DPI";
    }
    // Asked again while another DPI is drawn: the same fonts, not made again.
    const HFONT at144 = r.FontsAt(144).tab;
    EXPECT_EQ(-24, height(r.FontsAt(144).tab));
    r.FontsAt(96);
    EXPECT_EQ(at144, r.FontsAt(144).tab.Get());
}

TEST(DrawingResources, FontsOfDpisNoLongerAskedForAreReleased)
{
    const CDrawingResources& r = CDrawingResources::Instance();
    r.FontsAt(kBaseDpi);
    const long objects = HandleCounts::Gdi();
    // A window dragged across screens of many scales, and back.
    for (UINT dpi = 96; dpi <= 480; dpi += 24)
        r.FontsAt(dpi);
    r.FontsAt(kBaseDpi);
    // Four fonts to a DPI: those of three more DPIs than before at most, not of all seventeen.
    EXPECT_LE(HandleCounts::Gdi() - objects, 3 * 4);
}

TEST(DrawingResources, InHighContrastEveryColourIsTheSystems)
{
    const CDrawingResources& r = CDrawingResources::Instance();
    const auto brushColour = [](HBRUSH brush) {
        LOGBRUSH description{};
        ::GetObjectW(brush, sizeof(description), &description);
        return description.lbColor;
    };
    const auto penColour = [](HPEN pen) {
        LOGPEN description{};
        ::GetObjectW(pen, sizeof(description), &description);
        return description.lopnColor;
    };
    const long objects = HandleCounts::Gdi();
    {
        CHighContrastOn highContrast;
        EXPECT_TRUE(r.IsHighContrast());
        struct Case { const char* name; COLORREF actual; int system; } const cases[] = {
            {"page background", r.pageBackColor, COLOR_WINDOW},
            {"page brush", brushColour(r.pageBackBrush), COLOR_WINDOW},
            {"text on the page", r.pageTextColor, COLOR_WINDOWTEXT},
            {"tab text", r.tab.activeTextColor, COLOR_BTNTEXT},
            {"tab column", r.tab.backColor, COLOR_BTNFACE},
            {"tab brush", brushColour(r.tab.backBrush), COLOR_BTNFACE},
            {"hot tab", r.tab.hotBackColor, COLOR_BTNFACE},
            {"hot tab text", r.tab.hotTextColor, COLOR_HOTLIGHT},
            {"selected tab", r.tab.selectedBackColor, COLOR_HIGHLIGHT},
            {"selected tab text", r.tab.selectedTextColor, COLOR_HIGHLIGHTTEXT},
            {"separator caption", r.separator.textColor, COLOR_WINDOWTEXT},
            {"separator line", penColour(r.separator.linePen), COLOR_WINDOWTEXT},
        };
        for (const Case& c : cases)
            EXPECT_EQ(::GetSysColor(c.system), c.actual) << c.name;
        EXPECT_FALSE(CDrawingResources::Instance().Refresh()) << "asked again: nothing changed, nothing to repaint";

        // Turned off again: the fixed colours.
        CHighContrastOn::on = false;
        EXPECT_TRUE(CDrawingResources::Instance().Refresh()) << "the window repaints";
        EXPECT_FALSE(r.IsHighContrast());
        EXPECT_EQ(RGB(101, 128, 146), r.tab.backColor);
        EXPECT_EQ(RGB(251, 251, 252), r.tab.selectedBackColor) << "the selected tab merges with the page";
        EXPECT_EQ(RGB(255, 255, 255), r.tab.hotTextColor);
        EXPECT_EQ(RGB(211, 211, 212), penColour(r.separator.linePen));
        EXPECT_EQ(RGB(251, 251, 252), brushColour(r.pageBackBrush));
    }
    EXPECT_EQ(objects, HandleCounts::Gdi()) << "brushes and pen replaced, not added";
}
