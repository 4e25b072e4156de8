#include "views/PageLayout.h"
#include <algorithm>
#include "drawing/SeparatorDraw.h"
#include "framework/Dpi.h"

namespace
{
// At 96 DPI.
const int kLeft = 15;
const int kFirstTop = 5;
const int kButtonHeight = 70;
const int kButtonStep = 73;
const int kMargins = 30;  // the column is the page's width less this
}

void CPageLayout::Lay(const std::vector<const CCommandItem*>& entries, UINT dpi)
{
    m_rows.clear();
    m_buttons.clear();
    m_rows.reserve(entries.size());
    m_dpi = dpi;
    m_left = ScaleForDpi(kLeft, dpi);
    m_margins = ScaleForDpi(kMargins, dpi);
    m_margin = ScaleForDpi(kFirstTop, dpi);
    int y = m_margin;
    for (const CCommandItem* item : entries)
    {
        if (item->m_kind == SeparatorItem)
        {
            const int height = SeparatorHeight(!item->Name().empty(), dpi);
            m_rows.push_back(Row{y, height, kNone});
            y += height;
        }
        else
        {
            m_rows.push_back(Row{y, ScaleForDpi(kButtonHeight, dpi), m_buttons.size()});
            m_buttons.push_back(m_rows.size() - 1);
            y += ScaleForDpi(kButtonStep, dpi);
        }
    }
    m_extent = m_rows.empty() ? 0 : m_rows.back().top + m_rows.back().height + m_margin;
}

RECT CPageLayout::EntryRect(size_t entry, int width, int position) const
{
    const Row& row = m_rows.at(entry);
    const int top = row.top - position;
    return RECT{m_left, top, m_left + width - m_margins, top + row.height};
}

size_t CPageLayout::FirstEntryBelow(int y) const
{
    // The last entry starting at or above y, unless it ends there.
    auto after = std::upper_bound(m_rows.begin(), m_rows.end(), y, [](int value, const Row& row) { return value < row.top; });
    if (after != m_rows.begin() && (after - 1)->top + (after - 1)->height > y)
        --after;
    return static_cast<size_t>(after - m_rows.begin());
}

size_t CPageLayout::EntryAt(POINT point, int width, int position) const
{
    const size_t entry = FirstEntryBelow(point.y + position);
    if (entry >= m_rows.size())
        return kNone;
    const RECT rect = EntryRect(entry, width, position);
    return ::PtInRect(&rect, point) ? entry : kNone;
}

size_t CPageLayout::ButtonAt(POINT point, int width, int position) const
{
    const size_t entry = EntryAt(point, width, position);
    return entry == kNone ? kNone : m_rows[entry].button;
}

size_t CPageLayout::PageFrom(size_t from, int direction, int height) const
{
    const int target = Top(from) + direction * height;
    size_t to = from;
    if (direction > 0)
    {
        while (to + 1 < m_buttons.size() && Top(to + 1) <= target)
            ++to;
        if (to == from && to + 1 < m_buttons.size())
            ++to;
    }
    else
    {
        while (to > 0 && Top(to - 1) >= target)
            --to;
        if (to == from && to > 0)
            --to;
    }
    return to;
}
