#pragma once
#include <windows.h>

// The keyboard focus mark: a dotted frame in `colour` just inside `rect`, as thick as the system's
// focus border. The system's own mark inverts what lies beneath, which all but vanishes on a
// mid-tone background; a frame in the text's colour contrasts wherever the text does.
void DrawFocusFrame(HDC dc, const RECT& rect, COLORREF colour);
