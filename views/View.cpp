#include "views/View.h"
#include <commctrl.h>
#include <windowsx.h>
#include <algorithm>
#include "icons/IconCache.h"
#include "commands/Launch.h"
#include "drawing/DrawingResources.h"
#include "drawing/SeparatorDraw.h"
#include "drawing/ShortenedText.h"
#include "framework/Dpi.h"
#include "framework/FillSolid.h"
#include "views/CommandMenu.h"
#include "views/PageAccessible.h"

namespace
{
// One line of the scroll bar's arrows and of the wheel at 96 DPI: three lines make about one
// button.
const int kLineHeight = 24;
// Where a menu asked for by the keyboard opens: over the button's picture.
const int kKeyboardMenuInset = 16;
// The widest tooltip before its text breaks into lines, and the most of a name or a command
// it holds.
const int kTooltipWidth = 600;
const size_t kLongestTipLine = 400;

POINT PointFrom(LPARAM lParam)
{
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

}

CView::CView(const CCommandPage& page) : m_name(page.m_name)
{
    m_entries.reserve(page.m_items.size());
    for (const CCommandItem& item : page.m_items)
        m_entries.push_back(Entry{&item, nullptr});
}

CView::CView(std::wstring name, std::vector<Entry> entries) : m_name(std::move(name)), m_entries(std::move(entries))
{
}

CView::~CView()
{
    if (m_accessible)
        m_accessible->Disconnect();
}

HWND CView::Create(HWND parent, const RECT& area)
{
    Layout(GetWindowDpi(parent));
    HWND window = CBufferedPaintWindowImpl<CView>::Create(parent, area, m_name.c_str(), WS_CHILD | WS_TABSTOP);
    if (!window)
        return nullptr;
    m_painter.Open(window, Dpi());
    return window;
}

LRESULT CView::OnDpiChangedAfterParent(UINT, WPARAM, LPARAM, BOOL&)
{
    // Told once by the top-level window and once by the system where it tells every window.
    const UINT dpi = Dpi();
    if (dpi == m_layout.Dpi())
        return 0;
    // The focused button in sight stays where it is on the page; else the column keeps its
    // place in proportion.
    RECT client{};
    GetClientRect(&client);
    const RECT focused = m_focused != kNone ? GetButtonRect(m_focused) : RECT{};
    RECT shown{};
    const bool focusInSight = m_focused != kNone && ::IntersectRect(&shown, &client, &focused);
    const int offset = focused.top;
    const int position = ::MulDiv(m_column.Position(), static_cast<int>(dpi), static_cast<int>(m_layout.Dpi()));
    m_painter.Open(m_hWnd, dpi);
    Layout(dpi);
    m_column.ForgetWheel();
    if (focusInSight)
    {
        m_column.ScrollTo(m_layout.Top(m_focused) - offset);
        m_column.ScrollIntoView(m_layout.Top(m_focused), m_layout.Bottom(m_focused), m_layout.Margin());
    }
    else
    {
        m_column.ScrollTo(position);
    }
    m_tooltip.Hide();
    m_tooltipButton = kNone;
    UpdateScrollBar();
    Invalidate(FALSE);
    return 0;
}

void CView::SetEntries(std::wstring name, std::vector<Entry> entries)
{
    // The same list again (a letter that found no other buttons): only the name changes, and
    // the keyboard stays on the button it was on.
    const bool same = std::equal(m_entries.begin(), m_entries.end(), entries.begin(), entries.end(),
                                 [](const Entry& a, const Entry& b) { return a.item == b.item && a.origin == b.origin; });
    if (same && m_hWnd)
    {
        m_name = std::move(name);
        SetWindowText(m_name.c_str());
        ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, m_hWnd, OBJID_CLIENT, CHILDID_SELF);
        return;
    }
    if (m_hWnd && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_name = std::move(name);
    m_entries = std::move(entries);
    m_hot = kNone;
    m_pressed = kNone;
    m_pressedByKey = false;
    m_focused = kNone;
    m_targetsAwaited.clear();
    Layout(m_hWnd ? Dpi() : m_layout.Dpi());
    m_column.ScrollTo(0);
    m_tooltip.Hide();
    m_tooltipButton = kNone;
    if (!m_hWnd)
        return;
    SetWindowText(m_name.c_str());
    UpdateScrollBar();
    Invalidate(FALSE);
    // Screen readers read the list again, and the button the focus is now on.
    ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, m_hWnd, OBJID_CLIENT, CHILDID_SELF);
    ::NotifyWinEvent(EVENT_OBJECT_REORDER, m_hWnd, OBJID_CLIENT, CHILDID_SELF);
    if (HasFocus() && m_focused != kNone)
        ::NotifyWinEvent(EVENT_OBJECT_FOCUS, m_hWnd, OBJID_CLIENT, AccessibleId(m_focused));
}

void CView::Layout(UINT dpi)
{
    std::vector<const CCommandItem*> items;
    items.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        items.push_back(entry.item);
    m_layout.Lay(items, dpi);
    m_column.SetExtent(m_layout.Extent());
    if (m_focused == kNone && m_layout.ButtonCount() > 0)
        m_focused = 0;
}

const CCommandItem& CView::GetButtonItem(size_t button) const
{
    return *m_entries[m_layout.EntryOf(button)].item;
}

const std::wstring* CView::GetButtonOrigin(size_t button) const
{
    return m_entries[m_layout.EntryOf(button)].origin;
}

RECT CView::GetEntryRect(size_t entry) const
{
    return m_layout.EntryRect(entry, m_width, m_column.Position());
}

size_t CView::EntryAt(POINT point) const
{
    return m_layout.EntryAt(point, m_width, m_column.Position());
}

RECT CView::GetButtonRect(size_t button) const
{
    return m_layout.ButtonRect(button, m_width, m_column.Position());
}

size_t CView::ButtonAt(POINT point) const
{
    return m_layout.ButtonAt(point, m_width, m_column.Position());
}

bool CView::IsPressed(size_t button) const
{
    return button != kNone && button == m_pressed && (m_pressedByKey || m_pointerOnPressed);
}

bool CView::IsKnownMissing(size_t button) const
{
    std::wstring target;
    const CCommandItem& item = GetButtonItem(button);
    return !item.IsAddress() && IconCache::KnownTarget(item, &target) && target.empty();
}

LONG CView::AccessibleId(size_t button) const
{
    return CPageAccessible::ChildId(m_layout.EntryOf(button));
}

bool CView::HasFocus() const
{
    return m_hWnd && ::GetFocus() == m_hWnd;
}

bool CView::ShowsFocusMark() const
{
    return HasFocus() && !(::SendMessageW(m_hWnd, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
}

LinkState CView::StateOf(size_t button) const
{
    if (IsPressed(button))
        return LinkState::Pressed;
    if (IsHot(button))
        return LinkState::Hot;
    if (button == m_focused && HasFocus())
        return LinkState::Defaulted;
    return LinkState::Normal;
}

LinkContent CView::ContentOf(size_t button)
{
    const Entry& entry = m_entries[m_layout.EntryOf(button)];
    HICON icon = nullptr;
    // Asked for what is in sight, while painting; drawn in the paint that finds it.
    const bool known = IconCache::Find(*entry.item, m_painter.IconSize(), m_hWnd, kIconKnown, &icon);
    std::wstring target;
    if (!IconCache::KnownTarget(*entry.item, &target))
        m_targetsAwaited.insert(button);
    const LinkContent::Picture picture = !known ? LinkContent::Waiting : icon ? LinkContent::Icon : LinkContent::Glyph;
    return LinkContent{entry.item->Name(), entry.item->Command(), entry.origin, picture, icon};
}

void CView::DoPaint(HDC dc, const RECT& rect)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    FillSolid(dc, rect, resources.pageBackColor);
    const bool focusMark = ShowsFocusMark();
    const bool hasFocus = HasFocus();
    const int position = m_column.Position();
    // Only the entries the paint reaches: a page of any length paints in the same time.
    for (size_t entry = m_layout.FirstEntryBelow(rect.top + position); entry < m_layout.EntryCount(); ++entry)
    {
        const RECT row = m_layout.EntryRect(entry, m_width, position);
        if (row.top >= rect.bottom)
            break;
        const size_t button = m_layout.ButtonOf(entry);
        if (button == CPageLayout::kNone)
        {
            DrawSeparator(dc, row, m_entries[entry].item->Name(), Dpi());
            continue;
        }
        const bool focused = button == m_focused;
        m_painter.Draw(dc, row, ContentOf(button), StateOf(button), focused && hasFocus, focused && focusMark);
    }
}

LRESULT CView::OnIconKnown(UINT, WPARAM, LPARAM, BOOL&)
{
    Invalidate(FALSE);
    AnnounceTargetsFound();
    return 0;
}

void CView::AnnounceTargetsFound()
{
    for (auto awaited = m_targetsAwaited.begin(); awaited != m_targetsAwaited.end();)
    {
        std::wstring target;
        const size_t button = *awaited;
        if (button >= m_layout.ButtonCount())
        {
            awaited = m_targetsAwaited.erase(awaited);
            continue;
        }
        if (!IconCache::KnownTarget(GetButtonItem(button), &target))
        {
            ++awaited;
            continue;
        }
        awaited = m_targetsAwaited.erase(awaited);
        if (IsKnownMissing(button))
            ::NotifyWinEvent(EVENT_OBJECT_STATECHANGE, m_hWnd, OBJID_CLIENT, AccessibleId(button));
    }
}

void CView::InvalidateButton(size_t button)
{
    if (button >= m_layout.ButtonCount() || !m_hWnd)
        return;
    const RECT rect = GetButtonRect(button);
    ::InvalidateRect(m_hWnd, &rect, FALSE);
}

LRESULT CView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    // Showing or hiding the scroll bar changes the client width and sends WM_SIZE again: the
    // sizes are read back rather than taken from this message.
    RECT client{};
    GetClientRect(&client);
    m_width = client.right;
    m_column.SetViewHeight(client.bottom);
    UpdateScrollBar();
    UpdateTooltip(m_hot);
    return 0;
}

void CView::UpdateScrollBar()
{
    // A column that fits shows no bar.
    const bool fits = m_column.Fits();
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = fits ? 0 : m_column.Extent() - 1;
    info.nPage = fits ? 0 : static_cast<UINT>(m_column.ViewHeight());
    info.nPos = m_column.Position();
    // The bar is drawn again only when it looks otherwise: under Wine drawing it costs as much as
    // the page, and a long list that changes (the buttons a search finds) mostly keeps its look.
    SCROLLBARINFO before{};
    before.cbSize = sizeof(before);
    const bool known = ::GetScrollBarInfo(m_hWnd, OBJID_VSCROLL, &before) != FALSE;
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, FALSE);
    SCROLLBARINFO after{};
    after.cbSize = sizeof(after);
    if (!known || !::GetScrollBarInfo(m_hWnd, OBJID_VSCROLL, &after) ||
        !::EqualRect(&before.rcScrollBar, &after.rcScrollBar) || before.xyThumbTop != after.xyThumbTop ||
        before.xyThumbBottom != after.xyThumbBottom || before.rgstate[0] != after.rgstate[0])
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void CView::SetScrollPosition(int position)
{
    ScrollTo(position);
}

bool CView::ScrollTo(int position)
{
    const int from = m_column.Position();
    if (!m_column.ScrollTo(position))
        return false;
    Scrolled(from);
    return true;
}

void CView::Scrolled(int from)
{
    if (!m_hWnd)
        return;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    info.nPos = m_column.Position();
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    // What stays in sight moves as pixels; only the strip that comes in is painted.
    ::ScrollWindowEx(m_hWnd, 0, from - m_column.Position(), nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    // The tip's button has moved, and another one may lie under the pointer now.
    m_tooltip.Hide();
    m_tooltipButton = kNone;
    if (m_pressed == kNone)
    {
        POINT pointer{};
        RECT client{};
        GetClientRect(&client);
        const bool inside = ::GetCursorPos(&pointer) && ::WindowFromPoint(pointer) == m_hWnd &&
                            ::ScreenToClient(m_hWnd, &pointer) && ::PtInRect(&client, pointer);
        SetHot(inside ? ButtonAt(pointer) : kNone);
    }
    UpdateTooltip(m_hot);
}

LRESULT CView::OnVScroll(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ::GetScrollInfo(m_hWnd, SB_VERT, &info);
    const int line = ScaleForDpi(kLineHeight, Dpi());
    const int page = std::max(line, m_column.ViewHeight() - line);
    int position = m_column.Position();
    switch (LOWORD(wParam))
    {
    case SB_LINEUP: position -= line; break;
    case SB_LINEDOWN: position += line; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = m_column.Extent(); break;
    // The message's own position has 16 bits; the tracking position has them all.
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    default: return 0;
    }
    ScrollTo(position);
    return 0;
}

LRESULT CView::OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    UINT lines = 3;
    ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const int line = ScaleForDpi(kLineHeight, Dpi());
    const int notch = lines == WHEEL_PAGESCROLL ? std::max(line, m_column.ViewHeight() - line)
                                                : static_cast<int>(std::min<UINT>(lines, 100)) * line;
    const int from = m_column.Position();
    if (m_column.Wheel(GET_WHEEL_DELTA_WPARAM(wParam), notch))
        Scrolled(from);
    return 0;
}

void CView::ScrollButtonIntoView(size_t button)
{
    if (button >= m_layout.ButtonCount())
        return;
    const int from = m_column.Position();
    if (m_column.ScrollIntoView(m_layout.Top(button), m_layout.Bottom(button), m_layout.Margin()))
        Scrolled(from);
}

void CView::SetHot(size_t button)
{
    if (button == m_hot)
        return;
    InvalidateButton(m_hot);
    m_hot = button;
    InvalidateButton(m_hot);
    UpdateTooltip(m_hot);
}

LRESULT CView::OnMouseMove(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const POINT point = PointFrom(lParam);
    // The pointer's leaving clears the hot button.
    if (!m_tracking)
        m_tracking = TrackMouseLeave();
    const size_t under = ButtonAt(point);
    if (m_pressed != kNone && !m_pressedByKey)
    {
        // Held by the mouse: pressed while the pointer is on it, as a button is.
        const bool on = under == m_pressed;
        if (on != m_pointerOnPressed)
        {
            m_pointerOnPressed = on;
            InvalidateButton(m_pressed);
        }
        SetHot(on ? m_pressed : kNone);
    }
    else
    {
        SetHot(under);
    }
    RelayToTooltip(WM_MOUSEMOVE, wParam, lParam);
    return 0;
}

void CView::RelayToTooltip(UINT message, WPARAM wParam, LPARAM lParam)
{
    m_tooltip.Relay(m_hWnd, message, wParam, lParam);
}

LRESULT CView::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_tracking = false;
    if (m_pressed == kNone || m_pressedByKey)
        SetHot(kNone);
    return 0;
}

LRESULT CView::OnLButtonDown(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    RelayToTooltip(WM_LBUTTONDOWN, wParam, lParam);
    const size_t button = ButtonAt(PointFrom(lParam));
    if (button == kNone)
    {
        ::SetFocus(m_hWnd);
        return 0;
    }
    // The click's button takes the focus where it stands: scrolling it would move it away
    // from the pointer before the button is released.
    m_focusKeepsPlace = true;
    SetFocusedButton(button, false);
    ::SetFocus(m_hWnd);
    m_focusKeepsPlace = false;
    m_pressed = button;
    m_pressedByKey = false;
    m_pointerOnPressed = true;
    ::SetCapture(m_hWnd);
    InvalidateButton(button);
    return 0;
}

LRESULT CView::OnLButtonDblClk(UINT, WPARAM, LPARAM, BOOL&)
{
    // The second press of a double click: the first one launched already.
    return 0;
}

LRESULT CView::OnLButtonUp(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    RelayToTooltip(WM_LBUTTONUP, wParam, lParam);
    if (m_pressed == kNone || m_pressedByKey)
        return 0;
    const size_t button = m_pressed;
    const bool inside = ButtonAt(PointFrom(lParam)) == button;
    m_pressed = kNone;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    InvalidateButton(button);
    if (inside)
        Launch(button);
    return 0;
}

LRESULT CView::OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    // Another window took the mouse: the press is abandoned.
    if (m_pressed != kNone && !m_pressedByKey)
    {
        InvalidateButton(m_pressed);
        m_pressed = kNone;
    }
    return 0;
}

void CView::Launch(size_t button, bool asAdministrator) const
{
    if (button >= m_layout.ButtonCount())
        return;
    const CCommandItem& item = GetButtonItem(button);
    if (asAdministrator ? LaunchAsAdministrator(item, m_hWnd) : item.Launch(m_hWnd))
        Started(item);
}

void CView::Started(const CCommandItem& item) const
{
    if (m_onStarted)
        m_onStarted(item);
}

void CView::PressButton(size_t button)
{
    Launch(button);
}

LRESULT CView::OnPress(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    PressButton(static_cast<size_t>(wParam));
    return 0;
}

// A right-click on a button, Shift+F10 or the context-menu key: the button's menu.
LRESULT CView::OnContextMenu(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    POINT screen = PointFrom(lParam);
    size_t button = kNone;
    if (screen.x == -1 && screen.y == -1)
    {
        // From the keyboard: the focused button, by its picture.
        button = m_focused;
        if (button == kNone)
            return 0;
        ScrollButtonIntoView(button);
        const RECT rect = GetButtonRect(button);
        screen = POINT{rect.left + ScaleForDpi(kKeyboardMenuInset, Dpi()), (rect.top + rect.bottom) / 2};
        ::ClientToScreen(m_hWnd, &screen);
    }
    else
    {
        POINT client = screen;
        ::ScreenToClient(m_hWnd, &client);
        button = ButtonAt(client);
        if (button == kNone)
            return 0;
    }
    m_tooltip.Hide();
    m_tooltipButton = kNone;
    const CCommandItem& item = GetButtonItem(button);
    if (ShowCommandMenu(m_hWnd, item, MAKELPARAM(screen.x, screen.y)))
        Started(item);
    return 0;
}

LRESULT CView::OnGetDlgCode(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The arrows walk the buttons and Enter launches the focused one.
    return ArrowsAndEnterDlgCode(lParam);
}

void CView::MoveFocus(long long count)
{
    if (m_layout.ButtonCount() == 0)
        return;
    const long long last = static_cast<long long>(m_layout.ButtonCount()) - 1;
    const long long from = m_focused == kNone ? 0 : static_cast<long long>(m_focused);
    SetFocusedButton(static_cast<size_t>(std::max(0LL, std::min(last, from + count))));
}

void CView::PageFocus(int direction)
{
    SetFocusedButton(m_layout.PageFrom(m_focused == kNone ? 0 : m_focused, direction, m_column.ViewHeight()));
}

LRESULT CView::OnKeyDown(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool alt = ::GetKeyState(VK_MENU) < 0;
    const bool administrator = control && shift && wParam == VK_RETURN;
    if (m_layout.ButtonCount() == 0 || alt || ((control || shift) && !administrator))
    {
        handled = FALSE;
        return 0;
    }
    switch (wParam)
    {
    case VK_RETURN:
        if (!administrator)
            Launch(m_focused);
        else if (GetButtonItem(m_focused).m_kind == ProgramItem)
            Launch(m_focused, true);  // the menu's item
        else
            ::MessageBeep(MB_OK);  // documents, folders and addresses have no such item
        return 0;
    case VK_SPACE:
        // Pressed while the bar is held, launched when it is let go, as a button is.
        if (!(lParam & 0x40000000) && m_pressed == kNone)
        {
            m_pressed = m_focused;
            m_pressedByKey = true;
            InvalidateButton(m_pressed);
        }
        return 0;
    case VK_UP:
    case VK_LEFT: MoveFocus(-1); return 0;
    case VK_DOWN:
    case VK_RIGHT: MoveFocus(1); return 0;
    case VK_HOME: SetFocusedButton(0); return 0;
    case VK_END: SetFocusedButton(m_layout.ButtonCount() - 1); return 0;
    case VK_PRIOR: PageFocus(-1); return 0;
    case VK_NEXT: PageFocus(1); return 0;
    default: handled = FALSE; return 0;
    }
}

LRESULT CView::OnKeyUp(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam != VK_SPACE || !m_pressedByKey)
    {
        handled = FALSE;
        return 0;
    }
    const size_t button = m_pressed;
    m_pressed = kNone;
    m_pressedByKey = false;
    InvalidateButton(button);
    Launch(button);
    return 0;
}

void CView::SetFocusedButton(size_t button, bool scroll)
{
    if (button >= m_layout.ButtonCount())
        return;
    if (button != m_focused)
    {
        InvalidateButton(m_focused);
        m_focused = button;
        InvalidateButton(m_focused);
    }
    if (scroll)
        ScrollButtonIntoView(button);
    if (HasFocus())
        ::NotifyWinEvent(EVENT_OBJECT_FOCUS, m_hWnd, OBJID_CLIENT, AccessibleId(button));
}

bool CView::TakeFocus(bool keepPlace)
{
    if (m_layout.ButtonCount() == 0 || !m_hWnd)
        return false;
    m_focusKeepsPlace = keepPlace;
    ::SetFocus(m_hWnd);
    m_focusKeepsPlace = false;
    return true;
}

LRESULT CView::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_focused != kNone)
    {
        InvalidateButton(m_focused);
        if (!m_focusKeepsPlace)
            ScrollButtonIntoView(m_focused);
        ::NotifyWinEvent(EVENT_OBJECT_FOCUS, m_hWnd, OBJID_CLIENT, AccessibleId(m_focused));
    }
    // A page sliding away or gone is disabled; the dialog may hand it the focus back when the
    // window is activated again.
    if (!::IsWindowEnabled(m_hWnd) || !IsWindowVisible())
        ::PostMessageW(GetParent(), kFocusOnPageAway, 0, 0);
    return 0;
}

LRESULT CView::OnKillFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_pressedByKey)
    {
        InvalidateButton(m_pressed);
        m_pressed = kNone;
        m_pressedByKey = false;
    }
    InvalidateButton(m_focused);
    return 0;
}

LRESULT CView::OnUpdateUiState(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The focus mark shows once the keyboard is used.
    InvalidateButton(m_focused);
    handled = FALSE;
    return 0;
}

LRESULT CView::OnThemeChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    m_painter.Open(m_hWnd, Dpi());
    Invalidate(FALSE);
    return 0;
}

LRESULT CView::OnGetObject(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    return AnswerGetObject(m_accessible, [this] { return MakeComObject<CPageAccessible>(this); }, wParam, lParam, handled);
}

void CView::UpdateTooltip(size_t button)
{
    bool cut = false;
    if (button < m_layout.ButtonCount() && m_hWnd)
    {
        CWindowDC dc(m_hWnd);
        cut = m_painter.IsCut(dc, GetButtonRect(button), ContentOf(button));
    }
    // The tip shows only over a button whose text is cut.
    if (!cut)
        button = kNone;
    if (button == m_tooltipButton)
        return;
    m_tooltipButton = button;
    if (button == kNone)
    {
        m_tooltip.Hide();
        return;
    }
    const CCommandItem& item = GetButtonItem(button);
    const std::wstring text = Shortened(item.Name(), kLongestTipLine) + L"\n" + Shortened(item.Command(), kLongestTipLine);
    m_tooltip.Show(m_hWnd, GetButtonRect(button), text, ScaleForDpi(kTooltipWidth, Dpi()));
}

LRESULT CView::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    m_tooltip.Destroy();
    if (m_accessible)
        m_accessible->Disconnect();
    handled = FALSE;
    return 0;
}
