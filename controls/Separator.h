#pragma once
#include <windows.h>
#include <string>
#include "framework/WindowImpl.h"

// A thin horizontal line across the window, broken at the left by its caption when it has one.
// Takes no input; the caption is the window's text.
class CSeparator : public CWindowImpl<CSeparator>
{
public:
    DECLARE_WND_CLASS(L"Wtl_Separator")

    // Creates and shows the window; `caption` may be null or empty.
    CSeparator(HWND parent, int x, int y, int width, const wchar_t* caption);

    // The client height chosen at creation; 0 when the window could not be created.
    int GetHeight() const;

    // The height of a captioned separator, measured by the first separator at the drawing
    // resources' DPI, and again only when that changes.
    static int captionHeight;

    // The height a separator takes, with or without a caption, at the drawing resources' DPI.
    static int HeightFor(bool hasCaption);
    // Paints a separator into `rect` of `dc`, over the page background: what the window shows,
    // for a page that draws its separators itself.
    static void Draw(HDC dc, const RECT& rect, const std::wstring& caption);

    BEGIN_MSG_MAP(CSeparator)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
};
