#pragma once
#include <windows.h>

// Fills a rectangle with a colour by an opaque empty text run and puts the previous background
// colour back; skipped when the colour cannot be set.
inline void FillSolid(HDC dc, const RECT& rect, COLORREF colour)
{
    const COLORREF previous = ::SetBkColor(dc, colour);
    if (previous == CLR_INVALID)
        return;
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    ::SetBkColor(dc, previous);
}
