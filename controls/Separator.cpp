#include "controls/Separator.h"
#include "controls/DrawingResources.h"
#include "controls/ShortenedText.h"
#include "framework/Handles.h"
#include "framework/FillSolid.h"
#include <algorithm>
#include <string>

int CSeparator::captionHeight = 0;

namespace
{
const int kUncaptionedHeight = 5;
const int kCaptionPadding = 3;
// A caption never takes the whole width: this much of the line stays in sight after it.
const int kShortestLine = 24;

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
    if (!hasCaption)
        return kUncaptionedHeight;
    if (captionHeight == 0)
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
        const int room = client.right - client.left - kShortestLine - 2 * kCaptionPadding;
        const std::wstring shown = Shortened(caption, static_cast<size_t>(std::max(room, 0)) + 1);
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
        const LONG width = std::max<LONG>(0, std::min<LONG>(extent.cx, room));
        // Page background on both sides of the caption hides the line under it.
        RECT captionRect{client.left, client.top, client.left + width + 2 * kCaptionPadding, client.bottom};
        FillSolid(dc, captionRect, resources.pageBackColor);
        ::InflateRect(&captionRect, -kCaptionPadding, 0);
        ::DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &captionRect,
                    DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
}
