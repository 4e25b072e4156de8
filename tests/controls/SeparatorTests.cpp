#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include "drawing/DrawingResources.h"
#include "controls/Separator.h"
#include "framework/Dpi.h"
#include "framework/Handles.h"
#include "framework/WindowImpl.h"
#include "tests/drawing/HighContrast.h"
#include "tests/controls/HostWindow.h"
#include "tests/controls/Printed.h"
#include "tests/controls/WrittenNames.h"

namespace
{
const int kWidth = 200;
const COLORREF kPage = RGB(251, 251, 252);
const COLORREF kLine = RGB(211, 211, 212);
const COLORREF kText = RGB(181, 181, 182);

struct Host
{
    CHostWindow window;
    Host()
    {
        RECT rect{0, 0, 300, 200};
        window.Create(nullptr, rect, L"separators", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    }
    ~Host() { window.DestroyWindow(); }
    // Paints everything now, children included.
    void Paint() { ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN); }
};

int MeasureAbc()
{
    CWindowDC screen(nullptr);
    CSelectObject font(screen, CDrawingResources::Instance().separator.font);
    SIZE extent{};
    ::GetTextExtentPoint32W(screen, L"ABC", 3, &extent);
    return extent.cy;
}
}

TEST(Separator, WindowClassAndStyles)
{
    Host host;
    CSeparator separator(host.window, 0, 0, kWidth, L"Tools");
    wchar_t name[64]{};
    ::GetClassNameW(separator, name, 64);
    EXPECT_STREQ(L"Wtl_Separator", name);
    EXPECT_EQ(static_cast<ULONG_PTR>(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS), ::GetClassLongPtrW(separator, GCL_STYLE));
    const LONG_PTR style = ::GetWindowLongPtrW(separator, GWL_STYLE);
    EXPECT_EQ(WS_CHILD | WS_VISIBLE, style & (WS_CHILD | WS_VISIBLE | WS_POPUP));
    EXPECT_EQ(L"Tools", separator.GetWindowText());
}

TEST(Separator, HeightIsTheCaptionHeightOrFive)
{
    Host host;
    CSeparator first(host.window, 0, 0, kWidth, L"first");
    const int measured = CSeparator::captionHeight;
    EXPECT_EQ(MeasureAbc(), measured);
    EXPECT_GT(measured, 5);

    // Later separators take the height the first one measured, whatever it was.
    const int kept = measured + 7;
    CSeparator::captionHeight = kept;
    struct Case { const char* name; const wchar_t* caption; int height; } cases[] = {
        {"no caption", nullptr, 5},
        {"empty caption", L"", 5},
        {"caption", L"Tools", kept},
        {"a long caption is no taller", L"A caption that is much wider than the separator itself", kept},
    };
    for (const Case& c : cases)
    {
        CSeparator separator(host.window, 10, 20, kWidth, c.caption);
        EXPECT_EQ(c.height, separator.GetHeight()) << c.name;
        RECT rect{};
        ::GetWindowRect(separator, &rect);
        ::MapWindowPoints(nullptr, host.window, reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(10, rect.left) << c.name;
        EXPECT_EQ(20, rect.top) << c.name;
        EXPECT_EQ(10 + kWidth, rect.right) << c.name;
        EXPECT_EQ(kept, CSeparator::captionHeight) << c.name << ": measured once";
    }
    CSeparator::captionHeight = measured;
}

TEST(Separator, HeightIsZeroWithoutWindow)
{
    // A child of nothing cannot be created.
    CSeparator separator(nullptr, 0, 0, kWidth, L"orphan");
    EXPECT_EQ(nullptr, separator.m_hWnd);
    EXPECT_EQ(0, separator.GetHeight());
}

TEST(Separator, PaintsTheLineAndTheCaption)
{
    Host host;
    CSeparator plain(host.window, 0, 0, kWidth, nullptr);
    CSeparator titled(host.window, 0, 50, kWidth, L"Tools");
    host.Paint();

    const int h = titled.GetHeight();
    const int plainRow = 5 / 2 - 1;
    const int titledRow = h / 2 - 1;
    SIZE caption{};
    {
        CWindowDC dc(titled);
        CSelectObject font(dc, CDrawingResources::Instance().separator.font);
        ::GetTextExtentPoint32W(dc, L"Tools", 5, &caption);
    }
    CWindowDC plainDc(plain);
    CWindowDC titledDc(titled);

    struct Case { const char* name; HDC dc; int x, y; COLORREF expected; } cases[] = {
        {"plain: line starts at the left edge", plainDc, 0, plainRow, kLine},
        {"plain: line reaches the right edge", plainDc, kWidth - 1, plainRow, kLine},
        {"plain: page background above the line", plainDc, 50, plainRow - 1, kPage},
        {"plain: page background below the line", plainDc, 50, plainRow + 1, kPage},
        {"plain: bottom row", plainDc, 50, 4, kPage},
        {"titled: line right of the caption", titledDc, caption.cx + 6, titledRow, kLine},
        {"titled: line at the right edge", titledDc, kWidth - 1, titledRow, kLine},
        {"titled: page background before the caption", titledDc, 0, titledRow, kPage},
        {"titled: page background after the caption", titledDc, caption.cx + 5, titledRow, kPage},
        {"titled: page background under the line", titledDc, 150, titledRow + 1, kPage},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ::GetPixel(c.dc, c.x, c.y)) << c.name << std::hex << " got " << ::GetPixel(c.dc, c.x, c.y);

    bool textSeen = false;
    for (int y = 0; y < h && !textSeen; ++y)
        for (int x = 3; x < caption.cx + 3 && !textSeen; ++x)
            textSeen = ::GetPixel(titledDc, x, y) == kText;
    EXPECT_TRUE(textSeen) << "caption drawn in its colour between 3 and its width + 3";
}

TEST(Separator, ACaptionWiderThanTheControlEndsInAnEllipsisAndLeavesTheLine)
{
    Host host;
    struct Case { const char* name; std::wstring caption; } const cases[] = {
        {"a sentence wider than the control", L"A caption that is much wider than the separator itself"},
        {"5,000 characters", std::wstring(5000, L'W')},
        {"100,000 characters", std::wstring(100000, L'x')},
    };
    for (const Case& c : cases)
    {
        CSeparator separator(host.window, 0, 0, kWidth, c.caption.c_str());
        host.Paint();
        const int h = separator.GetHeight();
        const int row = h / 2 - 1;
        CWindowDC dc(separator);
        EXPECT_EQ(kLine, ::GetPixel(dc, kWidth - 1, row)) << c.name << ": the line shows at the right end";
        int lastText = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (::GetPixel(dc, x, y) == kText)
                    lastText = std::max(lastText, x);
        EXPECT_GE(lastText, kWidth / 2) << c.name << ": the caption fills the room it has";
        EXPECT_LT(lastText, kWidth - 20) << c.name << ": and stops before the line";
        separator.DestroyWindow();
    }
}

TEST(Separator, EraseAnswersDoneWithoutDrawing)
{
    Host host;
    CSeparator separator(host.window, 0, 0, kWidth, L"Tools");
    CWindowDC screen(nullptr);
    CMemoryDC memory(screen);
    CBitmapHandle bitmap(::CreateCompatibleBitmap(screen, 8, 8));
    CSelectObject select(memory, bitmap);
    ::SetPixel(memory, 1, 1, RGB(255, 0, 0));
    EXPECT_EQ(1, ::SendMessageW(separator, WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<HDC>(memory)), 0));
    EXPECT_EQ(RGB(255, 0, 0), ::GetPixel(memory, 1, 1));
}

TEST(Separator, CaptionsAreDrawnAsWrittenWhereTheyAreMeasured)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    const int h = CSeparator::HeightFor(true);
    const RECT all{0, 0, kWidth, h};
    for (const WrittenName& name : kWrittenNames)
    {
        const std::wstring caption = name.text;
        SIZE extent{};
        {
            CWindowDC screen(nullptr);
            CSelectObject font(screen, resources.separator.font);
            ::GetTextExtentPoint32W(screen, caption.c_str(), static_cast<int>(caption.size()), &extent);
        }
        // The caption centred in the width it measures, 3 pixels in.
        const RECT captionRect{3, 0, 3 + extent.cx, h};
        const Printed expected = DrawnText(kWidth, h, resources.separator.font, caption, captionRect,
                                           DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX, kText, kPage);
        const Printed printed(kWidth, h, [&](HDC dc) { CSeparator::Draw(dc, all, caption); });
        EXPECT_EQ(expected.Mask(all, kText), printed.Mask(all, kText)) << name.why;
    }
}

TEST(Separator, SizesFollowTheDrawingResourcesDpi)
{
    CDrawingResources& resources = CDrawingResources::Instance();
    const int width = 300;
    for (const UINT dpi : {120u, 144u, 192u, 96u})
    {
        resources.SetDpi(dpi);
        EXPECT_EQ(ScaleForDpi(5, dpi), CSeparator::HeightFor(false)) << dpi;
        const int h = CSeparator::HeightFor(true);
        EXPECT_EQ(MeasureAbc(), h) << dpi << ": measured again in the font of the new DPI";

        const RECT all{0, 0, width, h};
        const Printed printed(width, h, [&](HDC dc) { CSeparator::Draw(dc, all, L"Tools"); });
        SIZE caption{};
        {
            CWindowDC screen(nullptr);
            CSelectObject font(screen, resources.separator.font);
            ::GetTextExtentPoint32W(screen, L"Tools", 5, &caption);
        }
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

TEST(Separator, DrawsInTheSystemsColoursInHighContrast)
{
    CHighContrastOn highContrast;
    const COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT), page = ::GetSysColor(COLOR_WINDOW);
    const int h = CSeparator::HeightFor(true);
    const RECT all{0, 0, kWidth, h};
    const Printed printed(kWidth, h, [&](HDC dc) { CSeparator::Draw(dc, all, L"Tools"); });
    EXPECT_EQ(text, printed.At(kWidth - 1, h / 2 - 1)) << "the line";
    EXPECT_EQ(page, printed.At(kWidth - 1, h / 2)) << "the page beside it";
    EXPECT_TRUE(printed.Contains(RECT{3, 0, kWidth / 3, h}, text)) << "the caption";
}
