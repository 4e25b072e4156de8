#pragma once
#include <windows.h>
#include <string>
#include <string_view>

// A page's separator: a thin horizontal line across its rectangle, broken at the left by its
// caption when it has one.

// The height a separator takes at `dpi`: its caption's, or 5 pixels at 96 DPI without one.
int SeparatorHeight(bool hasCaption, UINT dpi);
// Paints a separator into `rect` of `dc` at `dpi`, over the page background.
void DrawSeparator(HDC dc, const RECT& rect, std::wstring_view caption, UINT dpi);
