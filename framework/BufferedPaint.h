#pragma once
// A window that paints double-buffered: through the system's buffered painting on Windows 6.0
// and later, through an off-screen bitmap elsewhere. T provides DoPaint(HDC, const RECT&).
#include <windows.h>
#include <uxtheme.h>
#include <algorithm>
#include "framework/Handles.h"
#include "framework/WindowImpl.h"

namespace BufferedPaint
{
// Whether the system offers buffered painting (tested once).
bool Available();
}

template <class T, class TWinTraits = CControlWinTraits>
class CBufferedPaintWindowImpl : public CWindowImpl<T, TWinTraits>
{
public:
    CBufferedPaintWindowImpl() : m_buffered(BufferedPaint::Available()) { if (m_buffered) ::BufferedPaintInit(); }
    ~CBufferedPaintWindowImpl() override { if (m_buffered) ::BufferedPaintUnInit(); }

    BEGIN_MSG_MAP_CHAINED(CBufferedPaintWindowImpl)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
    END_MSG_MAP()

    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&)
    {
        CPaintDC dc(this->m_hWnd);
        PaintBuffered(dc, dc.PaintRect());
        return 0;
    }

    LRESULT OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT client{};
        ::GetClientRect(this->m_hWnd, &client);
        if (m_buffered)
            static_cast<T*>(this)->DoPaint(dc, client);
        else
            PaintThroughBitmap(dc, client);
        return 0;
    }

private:
    void PaintBuffered(HDC target, const RECT& rect)
    {
        if (m_buffered)
        {
            // In bands of a bounded size: a buffer of a whole page (more than a megabyte) would
            // be part of the program's peak memory, for the same picture.
            const LONG width = std::max<LONG>(1, rect.right - rect.left);
            const LONG bandHeight = std::max<LONG>(1, kBandBytes / (width * 4));
            for (LONG top = rect.top; top < rect.bottom; top += bandHeight)
            {
                const RECT band{rect.left, top, rect.right, std::min(rect.bottom, top + bandHeight)};
                HDC buffer = nullptr;
                HPAINTBUFFER paintBuffer = ::BeginBufferedPaint(target, &band, BPBF_TOPDOWNDIB, nullptr, &buffer);
                if (!paintBuffer)
                {
                    PaintThroughBitmap(target, RECT{rect.left, top, rect.right, rect.bottom});
                    return;
                }
                static_cast<T*>(this)->DoPaint(buffer, band);
                ::EndBufferedPaint(paintBuffer, TRUE);
            }
            return;
        }
        PaintThroughBitmap(target, rect);
    }

    void PaintThroughBitmap(HDC target, const RECT& rect)
    {
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        CMemoryDC memory(target);
        CBitmapHandle bitmap(::CreateCompatibleBitmap(target, width, height));
        if (!memory || !bitmap)
        {
            static_cast<T*>(this)->DoPaint(target, rect);
            return;
        }
        CSelectObject select(memory, bitmap);
        // The bitmap's origin is the rectangle's top left corner.
        ::SetViewportOrgEx(memory, -rect.left, -rect.top, nullptr);
        static_cast<T*>(this)->DoPaint(memory, rect);
        ::SetViewportOrgEx(memory, 0, 0, nullptr);
        ::BitBlt(target, rect.left, rect.top, width, height, memory, 0, 0, SRCCOPY);
    }

    static constexpr LONG kBandBytes = 256 * 1024;
    bool m_buffered;
};
