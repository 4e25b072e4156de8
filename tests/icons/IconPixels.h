#pragma once
// An icon as a page shows it, read back as pixels: drawn at a size on white.
#include <windows.h>
#include <vector>
#include "tests/controls/Printed.h"

inline std::vector<COLORREF> Pixels(HICON icon, int size)
{
    return Printed(size, size, [icon, size](HDC dc) {
               const RECT all{0, 0, size, size};
               ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
               ::DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
           })
        .pixels;
}

// The colour in the middle of the icon drawn at `size`.
inline COLORREF Middle(HICON icon, int size)
{
    return Pixels(icon, size)[static_cast<size_t>(size / 2 * size + size / 2)];
}
