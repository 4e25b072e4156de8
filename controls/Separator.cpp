#include "controls/Separator.h"
#include "controls/DrawingResources.h"
#include "framework/Handles.h"
#include "framework/FillSolid.h"

int CSeparator::captionHeight = 0;

namespace
{
const int kUncaptionedHeight = 5;
const int kCaptionPadding = 3;

void MeasureCaptionHeight()
{
    CWindowDC screen(nullptr);
    SIZE extent{};
    {
        CSelectObject font(screen, CDrawingResources::Instance().separator.font);
        ::GetTextExtentPoint32W(screen, L"ABC", 3, &extent);
    }
    CSeparator::captionHeight = extent.cy;
}

}

CSeparator::CSeparator(HWND parent, int x, int y, int width, const wchar_t* caption)
{
    if (captionHeight == 0)
        MeasureCaptionHeight();
    const bool hasCaption = caption && *caption;
    const int height = hasCaption ? captionHeight : kUncaptionedHeight;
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

LRESULT CSeparator::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    CPaintDC dc(m_hWnd);
    const std::wstring caption = GetWindowText();
    RECT client{};
    GetClientRect(&client);

    FillSolid(dc, client, resources.pageBackColor);
    {
        CSelectObject pen(dc, resources.separator.linePen);
        const int middle = (client.top + client.bottom) / 2 - 1;
        ::MoveToEx(dc, client.left, middle, nullptr);
        ::LineTo(dc, client.right, middle);
    }
    if (!caption.empty())
    {
        CSelectObject font(dc, resources.separator.font);
        ::SetTextColor(dc, resources.separator.textColor);
        ::SetBkColor(dc, resources.pageBackColor);
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
        // Page background on both sides of the caption hides the line under it.
        RECT captionRect{0, client.top, extent.cx + 2 * kCaptionPadding, client.bottom};
        FillSolid(dc, captionRect, resources.pageBackColor);
        ::InflateRect(&captionRect, -kCaptionPadding, 0);
        ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &captionRect,
                    DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    return 0;
}
