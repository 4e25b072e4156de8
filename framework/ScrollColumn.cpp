#include "framework/ScrollColumn.h"
#include <windows.h>
#include <algorithm>
#include <climits>

void CScrollColumn::SetExtent(int extent)
{
    m_extent = std::max(0, extent);
    ScrollTo(m_position);
}

void CScrollColumn::SetViewHeight(int height)
{
    m_viewHeight = std::max(0, height);
    ScrollTo(m_position);
}

int CScrollColumn::LastPosition() const
{
    return std::max(0, m_extent - m_viewHeight);
}

bool CScrollColumn::ScrollTo(int position)
{
    position = std::max(0, std::min(position, LastPosition()));
    if (position == m_position)
        return false;
    m_position = position;
    return true;
}

bool CScrollColumn::Wheel(int delta, int pixelsPerNotch)
{
    // 64 bits: a page-sized notch times a fast wheel's delta passes 32.
    const long long motion = static_cast<long long>(m_wheelRest) + static_cast<long long>(delta) * pixelsPerNotch;
    const long long pixels = motion / WHEEL_DELTA;
    m_wheelRest = static_cast<int>(motion - pixels * WHEEL_DELTA);
    const long long target = static_cast<long long>(m_position) - pixels;
    return ScrollTo(static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, target))));
}

bool CScrollColumn::ScrollIntoView(int top, int bottom, int margin)
{
    if (top - margin < m_position)
        return ScrollTo(top - margin);
    if (bottom + margin > m_position + m_viewHeight)
        return ScrollTo(bottom + margin - m_viewHeight);
    return false;
}
