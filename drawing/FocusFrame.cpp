#include "drawing/FocusFrame.h"

namespace
{
UINT FocusBorder(UINT action)
{
    UINT pixels = 1;
    if (!::SystemParametersInfoW(action, 0, &pixels, 0) || pixels == 0)
        pixels = 1;
    return pixels;
}

// Every other pixel of a band, the dots lined up across bands as the system's mark has them.
void Dots(HDC dc, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour)
{
    for (LONG y = top; y < bottom; ++y)
        for (LONG x = left + ((left + y) & 1); x < right; x += 2)
            ::SetPixelV(dc, x, y, colour);
}
}

void DrawFocusFrame(HDC dc, const RECT& rect, COLORREF colour)
{
    const LONG width = static_cast<LONG>(FocusBorder(SPI_GETFOCUSBORDERWIDTH));
    const LONG height = static_cast<LONG>(FocusBorder(SPI_GETFOCUSBORDERHEIGHT));
    if (rect.right - rect.left <= 2 * width || rect.bottom - rect.top <= 2 * height)
    {
        Dots(dc, rect.left, rect.top, rect.right, rect.bottom, colour);
        return;
    }
    Dots(dc, rect.left, rect.top, rect.right, rect.top + height, colour);
    Dots(dc, rect.left, rect.bottom - height, rect.right, rect.bottom, colour);
    Dots(dc, rect.left, rect.top + height, rect.left + width, rect.bottom - height, colour);
    Dots(dc, rect.right - width, rect.top + height, rect.right, rect.bottom - height, colour);
}
