#include "controls/Separator.h"
#include "drawing/DrawingResources.h"
#include "drawing/ShortenedText.h"
#include "framework/Dpi.h"
#include "framework/FillSolid.h"
#include "framework/Handles.h"
#include <algorithm>
#include <string>

int CSeparator::captionHeight = 0;

namespace
{
// The DPI captionHeight was measured at: a new DPI measures again.
UINT captionDpi = 0;
}

namespace
{
const int kUncaptionedHeight = 5;
const int kCaptionPadding = 3;
// A caption never takes the whole width: this much of the line stays in sight after it.
const int kShortestLine = 24;

void MeasureCaptionHeight()
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    CWindowDC screen(nullptr);
    SIZE extent{};
    {
        CSelectObject font(screen, resources.separator.font);
        ::GetTextExtentPoint32W(screen, L"ABC", 3, &extent);
    }
    CSeparator::captionHeight = extent.cy;
    captionDpi = resources.GetDpi();
}

}

CSeparator::CSeparator(HWND parent, int x, int y, int width, const wchar_t* caption)
{
    const int height = HeightFor(caption && *caption);
    RECT rect{x, y, x + width, y + height};
    if (Create(parent, rect, nullptr, WS_CHILD | WS_VISIBLE))
    {
        SetWindowText(caption);
        ShowWindow(SW_SHOW);
    }
}

int CSeparator::GetHeight() const
{
    RECT client{};
    if (!m_hWnd || !::GetClientRect(m_hWnd, &client))
        return 0;
    return client.bottom - client.top;
}

int CSeparator::HeightFor(bool hasCaption)
{
    const UINT dpi = CDrawingResources::Instance().GetDpi();
    if (!hasCaption)
        return ScaleForDpi(kUncaptionedHeight, dpi);
    if (captionHeight == 0 || captionDpi != dpi)
        MeasureCaptionHeight();
    return captionHeight;
}

LRESULT CSeparator::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    CPaintDC dc(m_hWnd);
    RECT client{};
    GetClientRect(&client);
    Draw(dc, client, GetWindowText());
    return 0;
}

void CSeparator::Draw(HDC dc, const RECT& client, const std::wstring& caption)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    const UINT dpi = resources.GetDpi();
    const int padding = ScaleForDpi(kCaptionPadding, dpi);
    FillSolid(dc, client, resources.pageBackColor);
    {
        // A hairline at 96 DPI, a row more for each further 96, growing downwards.
        CSelectObject pen(dc, resources.separator.linePen);
        const int middle = (client.top + client.bottom) / 2 - 1;
        const int rows = std::max(1, ScaleForDpi(1, dpi));
        for (int row = middle; row < middle + rows; ++row)
        {
            ::MoveToEx(dc, client.left, row, nullptr);
            ::LineTo(dc, client.right, row);
        }
    }
    if (!caption.empty())
    {
        CSelectObject font(dc, resources.separator.font);
        ::SetTextColor(dc, resources.separator.textColor);
        ::SetBkColor(dc, resources.pageBackColor);
        const int room = client.right - client.left - ScaleForDpi(kShortestLine, dpi) - 2 * padding;
        const std::wstring shown = Shortened(caption, static_cast<size_t>(std::max(room, 0)) + 1);
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
        const LONG width = std::max<LONG>(0, std::min<LONG>(extent.cx, room));
        // Page background on both sides of the caption hides the line under it.
        RECT captionRect{client.left, client.top, client.left + width + 2 * padding, client.bottom};
        FillSolid(dc, captionRect, resources.pageBackColor);
        ::InflateRect(&captionRect, -padding, 0);
        ::DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &captionRect,
                    DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
}
