#include "views/View.h"
#include "views/CommandMenu.h"
#include <commctrl.h>
#include <algorithm>

namespace
{
const int kLeft = 15;
const int kFirstTop = 5;
const int kButtonHeight = 70;
const int kButtonStep = 73;
const int kButtonMargins = 30;     // the column's width is the client width less this
const int kSeparatorMargins = 60;  // until the first resize
// Room kept below the last child, as above the first, and around a button scrolled into view.
const int kScrollMargin = kFirstTop;
// One line of the scroll bar's arrows and of the wheel: three lines make about one button.
const int kLineHeight = kButtonStep / 3;
// Children further out of sight than this are parked just beyond it, so no window coordinate
// grows with the page (a page of 1,000 entries is about 73,000 pixels tall) and a scroll moves
// only the children near the view.
const int kParkDistance = 2 * kButtonStep;
// Identifiers end at 0xFFFF: the entries past this many get no window.
const size_t kMaxEntries = 0x10000 - CView::kFirstCommandId;
}

CView::CView(const CCommandPage& page) : m_name(page.m_name), m_items(page.m_items)
{
}

HWND CView::Create(HWND parent, const RECT* area)
{
    m_area = area;
    m_complete = false;
    HWND window = CViewBase<CView>::Create(parent);
    m_area = nullptr;
    if (window && !m_complete)
    {
        // A half-built page is never shown: its children go with it.
        ::DestroyWindow(window);
        window = nullptr;
    }
    if (!window)
    {
        m_buttons.clear();
        m_separators.clear();
        m_column.clear();
        m_nextIcon = 0;
        m_lastFocus = nullptr;
    }
    return window;
}

LRESULT CView::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Screen readers name the page after it.
    SetWindowText(m_name.c_str());
    if (m_area)
        MoveWindow(*m_area, FALSE);  // no children yet: nothing to lay out
    m_complete = BuildChildren();
    // Pages are built while another one has the keyboard: the focus stays where it is.
    return FALSE;
}

bool CView::BuildChildren()
{
    RECT client{};
    GetClientRect(&client);
    const int width = client.right - client.left;
    // Built for its area, a separator is as wide as the resize that would follow makes it.
    const int separatorWidth = width - (m_area ? kButtonMargins : kSeparatorMargins);
    m_width = width;
    m_height = client.bottom - client.top;
    int y = kFirstTop;
    int id = kFirstCommandId;
    const size_t count = std::min(m_items.size(), kMaxEntries);
    m_column.reserve(count);
    for (size_t position = 0; position < count; ++position, ++id)
    {
        const CCommandItem& item = m_items[position];
        // Built where a scroll would place it: far children wait parked.
        const int parkedTop = std::min(y, m_height + kParkDistance);
        if (item.m_kind == SeparatorItem)
        {
            m_separators.push_back(
                std::make_unique<CSeparator>(m_hWnd, kLeft, parkedTop, separatorWidth, item.m_name.c_str()));
            const CSeparator& separator = *m_separators.back();
            if (!separator.m_hWnd)
                return false;
            const int height = separator.GetHeight();
            m_column.push_back(Child{separator.m_hWnd, y, height, parkedTop, separatorWidth});
            y += height;
        }
        else
        {
            HWND button = ::CreateWindowExW(0, L"BUTTON", item.m_name.c_str(),
                                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_COMMANDLINK | BS_NOTIFY, kLeft,
                                            parkedTop, width - kButtonMargins, kButtonHeight, m_hWnd,
                                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                            g_module.GetModuleInstance(), nullptr);
            if (!button)
                return false;
            const std::wstring& note = item.m_command.empty() ? item.m_program : item.m_command;
            ::SendMessageW(button, BCM_SETNOTE, 0, reinterpret_cast<LPARAM>(note.c_str()));
            m_buttons.push_back(button);
            m_column.push_back(Child{button, y, kButtonHeight, parkedTop, width - kButtonMargins});
            y += kButtonStep;
        }
    }
    m_extent = m_column.empty() ? 0 : m_column.back().top + m_column.back().height + kScrollMargin;
    UpdateScrollBar();
    PlaceChildren();
    // At the template's size the separators still wait for the first resize.
    m_laidOut = m_area != nullptr;
    return true;
}

bool CView::SetNextIcon()
{
    if (!HasPendingIcons())
        return false;
    const CCommandItem* item = ItemFor(m_buttons[m_nextIcon++]);
    // Not owned: the icon cache keeps it.
    if (HICON icon = item ? item->GetIcon() : nullptr)
        ::SendMessageW(m_buttons[m_nextIcon - 1], BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    return HasPendingIcons();
}

size_t CView::WindowCount() const
{
    return m_hWnd ? 1 + m_column.size() : 0;
}

// A right-click on a button, Shift+F10 or the context-menu key: the button's menu.
LRESULT CView::OnContextMenu(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    const HWND button = reinterpret_cast<HWND>(wParam);
    const CCommandItem* item = ItemFor(button);
    if (!item)
    {
        handled = FALSE;
        return 0;
    }
    ShowCommandMenu(button, *item, lParam);
    return 0;
}

const CCommandItem* CView::ItemFor(HWND button) const
{
    if (!button || ::GetParent(button) != m_hWnd)
        return nullptr;
    const int position = ::GetDlgCtrlID(button) - kFirstCommandId;
    if (position < 0 || static_cast<size_t>(position) >= m_items.size())
        return nullptr;
    const CCommandItem& item = m_items[static_cast<size_t>(position)];
    return item.m_kind == SeparatorItem ? nullptr : &item;
}

LRESULT CView::OnCommand(WORD code, WORD, HWND control, BOOL&)
{
    if (code == BN_SETFOCUS && ItemFor(control))
    {
        m_lastFocus = control;
        ScrollIntoView(control);
        // A page sliding away or gone is disabled; the dialog may hand its button the focus
        // back when the window is activated again.
        if (!::IsWindowEnabled(m_hWnd))
            ::PostMessageW(GetParent(), kFocusOnPageAway, 0, 0);
    }
    else if (code == BN_CLICKED)
    {
        if (const CCommandItem* item = ItemFor(control))
            item->Launch(m_hWnd);
    }
    return 0;
}

LRESULT CView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    // Showing or hiding the scroll bar changes the client width and sends WM_SIZE again: the
    // sizes are read back rather than taken from this message.
    RECT client{};
    GetClientRect(&client);
    if (m_laidOut && client.right == m_width && client.bottom == m_height)
        return 0;  // a move, or a size the children already have
    m_laidOut = true;
    m_height = client.bottom;
    UpdateScrollBar();
    GetClientRect(&client);
    m_width = client.right;
    for (Child& child : m_column)
        child.placedWidth = -1;  // every child takes the new width, separators too
    PlaceChildren();
    return 0;
}

LRESULT CView::OnVScroll(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ::GetScrollInfo(m_hWnd, SB_VERT, &info);
    int position = m_position;
    switch (LOWORD(wParam))
    {
    case SB_LINEUP: position -= kLineHeight; break;
    case SB_LINEDOWN: position += kLineHeight; break;
    case SB_PAGEUP: position -= std::max(kLineHeight, m_height - kLineHeight); break;
    case SB_PAGEDOWN: position += std::max(kLineHeight, m_height - kLineHeight); break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = m_extent; break;
    // The message's own position has 16 bits; the tracking position has them all.
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    default: return 0;
    }
    SetScrollPosition(position);
    return 0;
}

LRESULT CView::OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    UINT lines = 3;
    ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const int step = lines == WHEEL_PAGESCROLL ? std::max(kLineHeight, m_height - kLineHeight)
                                               : static_cast<int>(lines) * kLineHeight;
    // Fine-grained wheels send fractions of a notch: they add up.
    m_wheelRest += GET_WHEEL_DELTA_WPARAM(wParam) * step;
    const int pixels = m_wheelRest / WHEEL_DELTA;
    m_wheelRest -= pixels * WHEEL_DELTA;
    SetScrollPosition(m_position - pixels);
    return 0;
}

bool CView::FocusNextButton(HWND from, int step)
{
    const auto at = std::find(m_buttons.begin(), m_buttons.end(), from);
    if (at == m_buttons.end())
        return false;
    const ptrdiff_t next = (at - m_buttons.begin()) + (step < 0 ? -1 : 1);
    if (next < 0 || next >= static_cast<ptrdiff_t>(m_buttons.size()))
        return false;
    ::SetFocus(m_buttons[static_cast<size_t>(next)]);
    return true;
}

bool CView::FocusButton()
{
    if (m_buttons.empty())
        return false;
    const bool known = std::find(m_buttons.begin(), m_buttons.end(), m_lastFocus) != m_buttons.end();
    ::SetFocus(known ? m_lastFocus : m_buttons.front());
    return true;
}

void CView::SetScrollPosition(int position)
{
    const int last = std::max(0, m_extent - m_height);
    position = std::max(0, std::min(position, last));
    if (position == m_position)
        return;
    m_position = position;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    info.nPos = m_position;
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    PlaceChildren();
}

void CView::UpdateScrollBar()
{
    // A column that fits shows no bar and stays at its top.
    const bool fits = m_extent <= m_height;
    if (fits)
        m_position = 0;
    else
        m_position = std::min(m_position, m_extent - m_height);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = fits ? 0 : m_extent - 1;
    info.nPage = fits ? 0 : static_cast<UINT>(m_height);
    info.nPos = m_position;
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
}

void CView::PlaceChildren()
{
    const int width = m_width - kButtonMargins;
    std::vector<Child*> moved;
    for (Child& child : m_column)
    {
        int top = child.top - m_position;
        if (top + child.height < -kParkDistance)
            top = -kParkDistance - child.height;
        else if (top > m_height + kParkDistance)
            top = m_height + kParkDistance;
        const int childWidth = child.placedWidth < 0 ? width : child.placedWidth;
        if (top == child.placedTop && childWidth == child.placedWidth)
            continue;
        child.placedTop = top;
        child.placedWidth = childWidth;
        moved.push_back(&child);
    }
    if (moved.empty())
        return;
    // One repaint for the whole move where the system can batch it.
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    HDWP batch = ::BeginDeferWindowPos(static_cast<int>(moved.size()));
    for (const Child* child : moved)
    {
        if (batch)
            batch = ::DeferWindowPos(batch, child->window, nullptr, kLeft, child->placedTop, child->placedWidth,
                                     child->height, flags);
    }
    if (batch && ::EndDeferWindowPos(batch))
        return;
    for (const Child* child : moved)
        ::SetWindowPos(child->window, nullptr, kLeft, child->placedTop, child->placedWidth, child->height, flags);
}

void CView::ScrollIntoView(HWND window)
{
    for (const Child& child : m_column)
    {
        if (child.window != window)
            continue;
        if (child.top - kScrollMargin < m_position)
            SetScrollPosition(child.top - kScrollMargin);
        else if (child.top + child.height + kScrollMargin > m_position + m_height)
            SetScrollPosition(child.top + child.height + kScrollMargin - m_height);
        return;
    }
}
