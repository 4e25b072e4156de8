#pragma once
#include <windows.h>

// The format of a 32-bit bitmap whose rows run from the top down, for reading or writing its
// pixels (GetDIBits, CreateDIBSection).
inline BITMAPINFO TopDownBitmapFormat(int width, int height)
{
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    return format;
}
