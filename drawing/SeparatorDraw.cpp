#include "drawing/SeparatorDraw.h"
#include <algorithm>
#include <climits>
#include "drawing/DrawingResources.h"
#include "drawing/ShortenedText.h"
#include "framework/Dpi.h"
#include "framework/FillSolid.h"
#include "framework/Handles.h"

namespace
{
// At 96 DPI.
const int kUncaptionedHeight = 5;
const int kCaptionPadding = 3;
// A caption never takes the whole width: this much of the line stays in sight after it.
const int kShortestLine = 24;
}

int SeparatorHeight(bool hasCaption, UINT dpi)
{
    if (!hasCaption)
        return ScaleForDpi(kUncaptionedHeight, dpi);
    return CDrawingResources::Instance().FontsAt(dpi).separatorCaptionHeight;
}

void DrawSeparator(HDC dc, const RECT& rect, std::wstring_view caption, UINT dpi)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    const int padding = ScaleForDpi(kCaptionPadding, dpi);
    FillSolid(dc, rect, resources.pageBackColor);
    {
        // A hairline at 96 DPI, a row more for each further 96, growing downwards.
        CSelectObject pen(dc, resources.separator.linePen);
        const int middle = (rect.top + rect.bottom) / 2 - 1;
        const int rows = std::max(1, ScaleForDpi(1, dpi));
        for (int row = middle; row < middle + rows; ++row)
        {
            ::MoveToEx(dc, rect.left, row, nullptr);
            ::LineTo(dc, rect.right, row);
        }
    }
    if (caption.empty())
        return;
    CSelectObject font(dc, resources.FontsAt(dpi).separator);
    ::SetTextColor(dc, resources.separator.textColor);
    ::SetBkColor(dc, resources.pageBackColor);
    const auto widthOf = [dc](const std::wstring& text) {
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        return extent.cx;
    };
    // A caption that fits is drawn whole, however little line it leaves; a longer one is cut to
    // leave some line in sight. A character takes a pixel at least: one longer in characters
    // than the width is not measured whole.
    const int whole = rect.right - rect.left - 2 * padding;
    std::wstring shown(caption);
    LONG width = whole >= 0 && caption.size() <= static_cast<size_t>(whole) ? widthOf(shown) : LONG_MAX;
    if (width > whole)
    {
        const int room = whole - ScaleForDpi(kShortestLine, dpi);
        shown = Shortened(caption, static_cast<size_t>(std::max(room, 0)) + 1);
        width = std::max<LONG>(0, std::min<LONG>(widthOf(shown), room));
    }
    // Page background on both sides of the caption hides the line under it.
    RECT captionRect{rect.left, rect.top, rect.left + width + 2 * padding, rect.bottom};
    FillSolid(dc, captionRect, resources.pageBackColor);
    ::InflateRect(&captionRect, -padding, 0);
    ::DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &captionRect,
                DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}
