#pragma once
// What a control draws, read back as pixels: printed or drawn into a 32-bit top-down bitmap.
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "framework/BitmapFormat.h"
#include "framework/Handles.h"

struct Printed
{
    std::vector<COLORREF> pixels;
    int width, height;

    // The window's client area, printed through WM_PRINTCLIENT.
    Printed(HWND window, int width, int height)
        : Printed(width, height, [window](HDC dc) {
              ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
          })
    {
    }
    Printed(int width, int height, const std::function<void(HDC)>& draw)
        : pixels(static_cast<size_t>(width * height)), width(width), height(height)
    {
        CWindowDC screen(nullptr);
        CMemoryDC memory(screen);
        const BITMAPINFO info = TopDownBitmapFormat(width, height);
        void* bits = nullptr;
        CBitmapHandle bitmap(::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        CSelectObject select(memory, bitmap);
        draw(memory);
        ::GdiFlush();
        const auto* raw = static_cast<const DWORD*>(bits);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = RGB((raw[i] >> 16) & 0xFF, (raw[i] >> 8) & 0xFF, raw[i] & 0xFF);
    }
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    // Where the colour lies inside the rectangle, row by row.
    std::vector<bool> Mask(const RECT& r, COLORREF colour) const
    {
        std::vector<bool> mask;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                mask.push_back(At(x, y) == colour);
        return mask;
    }
    bool Contains(const RECT& r, COLORREF colour) const
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (At(x, y) == colour)
                    return true;
        return false;
    }
};

// A text alone on a background, drawn by DrawTextW into `rect` with `format`: what a control
// that draws the same text in the same place should show.
inline Printed DrawnText(int width, int height, HFONT font, const std::wstring& text, RECT rect, UINT format,
                         COLORREF textColour, COLORREF backColour)
{
    return Printed(width, height, [&](HDC dc) {
        const RECT all{0, 0, width, height};
        ::SetBkColor(dc, backColour);
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, textColour);
        CSelectObject select(dc, font);
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    });
}
