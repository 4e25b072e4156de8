#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>
#include <gtest/gtest.h>
#include <algorithm>
#include "drawing/CheckBoxDraw.h"
#include "framework/Dpi.h"
#include "tests/controls/HostWindow.h"
#include "tests/controls/Printed.h"

namespace
{
const COLORREF kLabel = RGB(255, 255, 255);
const COLORREF kBack = RGB(101, 128, 146);
const int kWidth = 100, kHeight = 20;

// A check box in a window of its own, drawn as its parent answers NM_CUSTOMDRAW.
struct Box
{
    CHostWindow host;
    HWND box = nullptr;
    HTHEME theme = nullptr;  // not owned: the control keeps it

    explicit Box(bool themed)
    {
        RECT rect{0, 0, 200, 100};
        host.Create(nullptr, rect, L"check box", WS_POPUP | WS_VISIBLE);
        box = ::CreateWindowExW(0, L"BUTTON", L"Auto Close", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, 10, kWidth,
                                kHeight, host, reinterpret_cast<HMENU>(1002), nullptr, nullptr);
        ::SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), 0);
        theme = themed ? ::GetWindowTheme(box) : nullptr;
    }
    ~Box() { host.DestroyWindow(); }

    Printed Draw(UINT itemState, UINT dpi = 96)
    {
        return Printed(kWidth, kHeight, [&](HDC dc) {
            NMCUSTOMDRAW draw{};
            draw.hdr = {box, 1002, static_cast<UINT>(NM_CUSTOMDRAW)};
            draw.dwDrawStage = CDDS_PREPAINT;
            draw.hdc = dc;
            draw.rc = {0, 0, kWidth, kHeight};
            draw.uItemState = itemState;
            EXPECT_EQ(CDRF_SKIPDEFAULT, DrawCheckBoxInColours(draw, theme, dpi, kLabel, kBack));
        });
    }
};
}

TEST(CheckBoxDraw, TheFocusMarkIsAFrameInTheLabelsColour)
{
    // Wine always shows keyboard cues, so the hidden state cannot be set here; the mark follows
    // the box's WM_QUERYUISTATE.
    struct Case { const char* name; bool themed; } const cases[] = {
        {"themed", true},
        {"classic", false},
    };
    for (const Case& c : cases)
    {
        Box box(c.themed);
        ASSERT_EQ(c.themed, box.theme != nullptr) << c.name << ": visual styles are on under Wine";
        ::SendMessageW(box.host, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        ASSERT_EQ(0, ::SendMessageW(box.box, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) << c.name;
        const Printed plain = box.Draw(0);
        const Printed focused = box.Draw(CDIS_FOCUS);

        // The label, right of the box.
        RECT text{kWidth, kHeight, 0, 0};
        for (int y = 0; y < kHeight; ++y)
            for (int x = kHeight; x < kWidth; ++x)
                if (plain.At(x, y) == kLabel)
                    text = {std::min<LONG>(text.left, x), std::min<LONG>(text.top, y), std::max<LONG>(text.right, x + 1),
                            std::max<LONG>(text.bottom, y + 1)};
        ASSERT_LT(text.left, text.right) << c.name << ": the label is drawn";
        EXPECT_NE(kBack, plain.At(6, kHeight / 2)) << c.name << ": the box is drawn";

        // The mark: what the focus adds.
        int added = 0, other = 0;
        RECT mark{kWidth, kHeight, 0, 0};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (focused.At(x, y) != plain.At(x, y))
                {
                    ++(focused.At(x, y) == kLabel ? added : other);
                    mark = {std::min<LONG>(mark.left, x), std::min<LONG>(mark.top, y), std::max<LONG>(mark.right, x + 1),
                            std::max<LONG>(mark.bottom, y + 1)};
                }
        EXPECT_EQ(0, other) << c.name << ": every pixel of the mark is the label's colour";
        EXPECT_GT(added, text.right - text.left) << c.name << ": a frame, not a dot";
        EXPECT_TRUE(mark.left < text.left && mark.top < text.top && mark.right > text.right && mark.bottom > text.bottom)
            << c.name << ": around the label";
    }
}

TEST(CheckBoxDraw, TheClassicBoxGrowsWithTheDpi)
{
    // A theme draws its own picture into the box's room (Wine's at one size, centred).
    Box box(false);
    for (const UINT dpi : {96u, 144u})
    {
        // The box's width along the middle row, from the left edge to the column's colour.
        const Printed printed = box.Draw(0, dpi);
        int width = 0;
        while (width < kWidth && printed.At(width, kHeight / 2) != kBack)
            ++width;
        EXPECT_EQ(ScaleForDpi(13, dpi), width) << dpi;
    }
}
