// A page's separators as they are drawn: the line, the caption over its left end, and their sizes
// at each DPI.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include "drawing/DrawingResources.h"
#include "drawing/SeparatorDraw.h"
#include "framework/Dpi.h"
#include "framework/Handles.h"
#include "tests/controls/Printed.h"
#include "tests/controls/WrittenNames.h"
#include "tests/drawing/HighContrast.h"

namespace
{
const int kWidth = 200;
const COLORREF kPage = RGB(251, 251, 252);
const COLORREF kLine = RGB(211, 211, 212);
const COLORREF kText = RGB(181, 181, 182);

SIZE TextExtent(UINT dpi, const std::wstring& text)
{
    CWindowDC screen(nullptr);
    CSelectObject font(screen, CDrawingResources::Instance().FontsAt(dpi).separator);
    SIZE extent{};
    ::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &extent);
    return extent;
}

Printed Drawn(int width, int height, const std::wstring& caption, UINT dpi = kBaseDpi)
{
    const RECT all{0, 0, width, height};
    return Printed(width, height, [&](HDC dc) { DrawSeparator(dc, all, caption, dpi); });
}
}

TEST(SeparatorDraw, HeightIsTheCaptionsOrFive)
{
    const int caption = TextExtent(kBaseDpi, L"ABC").cy;
    EXPECT_GT(caption, 5);
    struct Case { const char* name; bool hasCaption; int height; } const cases[] = {
        {"no caption", false, 5},
        {"a caption: the height of ABC in the separator font", true, caption},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.height, SeparatorHeight(c.hasCaption, kBaseDpi)) << c.name;
}

TEST(SeparatorDraw, PaintsTheLineAndTheCaption)
{
    const int h = SeparatorHeight(true, kBaseDpi);
    const Printed plain = Drawn(kWidth, 5, L"");
    const Printed titled = Drawn(kWidth, h, L"Tools");
    const int plainRow = 5 / 2 - 1;
    const int titledRow = h / 2 - 1;
    const SIZE caption = TextExtent(kBaseDpi, L"Tools");

    struct Case { const char* name; const Printed& printed; int x, y; COLORREF expected; } cases[] = {
        {"plain: line starts at the left edge", plain, 0, plainRow, kLine},
        {"plain: line reaches the right edge", plain, kWidth - 1, plainRow, kLine},
        {"plain: page background above the line", plain, 50, plainRow - 1, kPage},
        {"plain: page background below the line", plain, 50, plainRow + 1, kPage},
        {"plain: bottom row", plain, 50, 4, kPage},
        {"titled: line right of the caption", titled, caption.cx + 6, titledRow, kLine},
        {"titled: line at the right edge", titled, kWidth - 1, titledRow, kLine},
        {"titled: page background before the caption", titled, 0, titledRow, kPage},
        {"titled: page background after the caption", titled, caption.cx + 5, titledRow, kPage},
        {"titled: page background under the line", titled, 150, titledRow + 1, kPage},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.printed.At(c.x, c.y)) << c.name << std::hex << " got " << c.printed.At(c.x, c.y);
    EXPECT_TRUE(titled.Contains(RECT{3, 0, caption.cx + 3, h}, kText)) << "caption drawn in its colour between 3 and its width + 3";
}

TEST(SeparatorDraw, ACaptionWiderThanTheRoomEndsInAnEllipsisAndLeavesTheLine)
{
    struct Case { const char* name; std::wstring caption; } const cases[] = {
        {"a sentence wider than the page", L"A caption that is much wider than the separator itself"},
        {"5,000 characters", std::wstring(5000, L'W')},
        {"100,000 characters", std::wstring(100000, L'x')},
    };
    const int h = SeparatorHeight(true, kBaseDpi);
    for (const Case& c : cases)
    {
        const Printed printed = Drawn(kWidth, h, c.caption);
        EXPECT_EQ(kLine, printed.At(kWidth - 1, h / 2 - 1)) << c.name << ": the line shows at the right end";
        int lastText = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (printed.At(x, y) == kText)
                    lastText = std::max(lastText, x);
        EXPECT_GE(lastText, kWidth / 2) << c.name << ": the caption fills the room it has";
        EXPECT_LT(lastText, kWidth - 20) << c.name << ": and stops before the line";
    }
}

TEST(SeparatorDraw, ACaptionThatFitsIsDrawnWholeHoweverLittleLineItLeaves)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    const int h = SeparatorHeight(true, kBaseDpi);
    const RECT all{0, 0, kWidth, h};
    // The longest run of W that fits between the paddings, and one that leaves some line.
    std::wstring fits;
    while (TextExtent(kBaseDpi, fits + L'W').cx <= kWidth - 6)
        fits += L'W';
    struct Case { const char* name; std::wstring caption; } const cases[] = {
        {"to the last pixel", fits},
        {"leaving less line than a longer caption keeps", fits.substr(0, fits.size() - 1)},
    };
    ASSERT_GT(TextExtent(kBaseDpi, cases[1].caption).cx, kWidth - 6 - 24) << "the cases fall where a cut began";
    for (const Case& c : cases)
    {
        const SIZE extent = TextExtent(kBaseDpi, c.caption);
        const Printed expected = DrawnText(kWidth, h, resources.FontsAt(kBaseDpi).separator, c.caption,
                                           RECT{3, 0, 3 + extent.cx, h},
                                           DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX, kText, kPage);
        EXPECT_EQ(expected.Mask(all, kText), Drawn(kWidth, h, c.caption).Mask(all, kText)) << c.name;
    }
}

TEST(SeparatorDraw, CaptionsAreDrawnAsWrittenWhereTheyAreMeasured)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    const int h = SeparatorHeight(true, kBaseDpi);
    const RECT all{0, 0, kWidth, h};
    for (const WrittenName& name : kWrittenNames)
    {
        const std::wstring caption = name.text;
        const SIZE extent = TextExtent(kBaseDpi, caption);
        // The caption centred in the width it measures, 3 pixels in.
        const RECT captionRect{3, 0, 3 + extent.cx, h};
        const Printed expected = DrawnText(kWidth, h, resources.FontsAt(kBaseDpi).separator, caption, captionRect,
                                           DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX, kText, kPage);
        EXPECT_EQ(expected.Mask(all, kText), Drawn(kWidth, h, caption).Mask(all, kText)) << name.why;
    }
}

TEST(SeparatorDraw, SizesFollowTheDpiGiven)
{
    const int width = 300;
    for (const UINT dpi : {120u, 144u, 192u, 96u})
    {
        EXPECT_EQ(ScaleForDpi(5, dpi), SeparatorHeight(false, dpi)) << dpi;
        const int h = SeparatorHeight(true, dpi);
        EXPECT_EQ(TextExtent(dpi, L"ABC").cy, h) << dpi << ": measured in the font of that DPI";

        const Printed printed = Drawn(width, h, L"Tools", dpi);
        const SIZE caption = TextExtent(dpi, L"Tools");
        const int rows = ScaleForDpi(1, dpi), middle = h / 2 - 1, padding = ScaleForDpi(3, dpi);
        const int lineStart = caption.cx + 2 * padding;
        EXPECT_EQ(kPage, printed.At(lineStart - 1, middle)) << dpi << ": the caption's padding";
        for (int row = middle - 1; row <= middle + rows; ++row)
        {
            const COLORREF expected = row >= middle && row < middle + rows ? kLine : kPage;
            EXPECT_EQ(expected, printed.At(lineStart, row)) << dpi << ", row " << row;
            EXPECT_EQ(expected, printed.At(width - 1, row)) << dpi << ", row " << row;
        }
        bool textSeen = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < padding; ++x)
                textSeen = textSeen || printed.At(x, y) == kText;
        EXPECT_FALSE(textSeen) << dpi << ": the caption starts after its padding";
    }
}

TEST(SeparatorDraw, DrawsInTheSystemsColoursInHighContrast)
{
    CHighContrastOn highContrast;
    const COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT), page = ::GetSysColor(COLOR_WINDOW);
    const int h = SeparatorHeight(true, kBaseDpi);
    const Printed printed = Drawn(kWidth, h, L"Tools");
    EXPECT_EQ(text, printed.At(kWidth - 1, h / 2 - 1)) << "the line";
    EXPECT_EQ(page, printed.At(kWidth - 1, h / 2)) << "the page beside it";
    EXPECT_TRUE(printed.Contains(RECT{3, 0, kWidth / 3, h}, text)) << "the caption";
}
