#include "controls/SimpleTabCtrl.h"
#include <commctrl.h>
#include <algorithm>
#include "drawing/DrawingResources.h"
#include "drawing/FocusFrame.h"
#include "drawing/ShortenedText.h"
#include "controls/TabAccessible.h"
#include "framework/Dpi.h"
#include "framework/FillSolid.h"

namespace
{
const int kTabHeight = 40;
const int kTabsTop = 10;
const int kTabsLeft = 5;
const int kTextInsetLeft = 6;
const int kTextInsetRight = 3;
const int kFocusInset = 2;
// The arrow that shows more tabs beyond an end of the column, in the margin there: a triangle
// this many rows high, each a pixel wider on either side.
const int kArrowHeight = 5;
// A tooltip wraps a name at this width.
const int kTipWidth = 400;
// Names are drawn as written: an ampersand is no mnemonic.
const UINT kTextFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

// Whether `name` fits in `width` pixels of the font selected into `dc`. A character takes a pixel
// at least, so a name longer than the width in characters is not measured.
bool FitsIn(HDC dc, const std::wstring& name, int width)
{
    if (width < 0 || name.size() > static_cast<size_t>(width))
        return name.empty();
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &extent);
    return extent.cx <= width;
}

POINT PointFrom(LPARAM lParam)
{
    // Signed: negative while the pointer is captured outside the control.
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}
}

CSimpleTabCtrl::~CSimpleTabCtrl() = default;

std::wstring TabItem::Name() const
{
    return !text.empty() && text.back() == L' ' ? text.substr(0, text.size() - 1) : text;
}

std::unique_ptr<CSimpleTabCtrl> CSimpleTabCtrl::CreateVert(HWND parent, UINT placeholderId, TabEvents events)
{
    auto control = std::make_unique<CSimpleTabCtrlVert>(std::move(events));
    // Without a placeholder the control has no window; adding and selecting still work.
    HWND placeholder = ::GetDlgItem(parent, static_cast<int>(placeholderId));
    if (placeholder && control->SubclassWindow(placeholder))
    {
        // The keyboard reaches the pages through it; screen readers read its name.
        control->ModifyStyle(0, WS_TABSTOP);
        control->SetWindowText(L"Pages");
        control->ShowWindow(SW_SHOW);
    }
    return control;
}

CSimpleTabCtrlVert::CSimpleTabCtrlVert(TabEvents events) : m_events(std::move(events))
{
}

CSimpleTabCtrlVert::~CSimpleTabCtrlVert()
{
    if (m_accessible)
        m_accessible->Disconnect();
}

void CSimpleTabCtrlVert::AddItem(const wchar_t* text)
{
    RECT client{};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    const LONG n = static_cast<LONG>(m_items.size());

    TabItem item;
    item.rect = LayOut(client, n);
    item.text = std::wstring(text ? text : L"") + L' ';
    m_items.push_back(std::move(item));
    if (m_items.size() == 1)
        m_selected = 0;
}

void CSimpleTabCtrlVert::RemoveAll()
{
    ShowWholeNameOf(kNone);
    m_items.clear();
    ++m_generation;
    m_selected = m_hot = kNone;
    ReleaseCaptureWhenNothingHot();
    ScrollTo(0);
    Redraw();
    // Screen readers read the list again.
    if (m_hWnd)
        ::NotifyWinEvent(EVENT_OBJECT_REORDER, m_hWnd, OBJID_CLIENT, CHILDID_SELF);
}

void CSimpleTabCtrlVert::SelectItem(unsigned index)
{
    // A hot tab stays hot unless it is the one selected.
    Select(index < m_items.size() ? index : kNone);
}

void CSimpleTabCtrlVert::ChooseNext(int step)
{
    const size_t count = m_items.size();
    if (count == 0)
        return;
    const long long from = m_selected == kNone ? (step > 0 ? -1 : 0) : static_cast<long long>(m_selected);
    const long long n = static_cast<long long>(count);
    MoveSelection(static_cast<size_t>(((from + step) % n + n) % n));
}

bool CSimpleTabCtrlVert::ChooseItem(size_t index)
{
    if (index >= m_items.size())
        return false;
    const unsigned tab = static_cast<unsigned>(index);
    if (index == m_selected)
    {
        if (m_events.chosenAgain)
            m_events.chosenAgain(tab);
        return false;
    }
    // An empty one throws std::bad_function_call before anything changes.
    if (!m_events.selectionChanging(tab))
        return false;
    // A chosen tab is no longer lit, wherever the pointer is.
    m_hot = kNone;
    Select(index);
    if (m_events.selectionChanged)
        m_events.selectionChanged(tab);
    return true;
}

void CSimpleTabCtrlVert::ChooseItemLater(size_t index)
{
    if (m_hWnd)
        ::PostMessageW(m_hWnd, kChooseLater, index, static_cast<LPARAM>(m_generation));
}

LRESULT CSimpleTabCtrlVert::OnChooseLater(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (static_cast<unsigned>(lParam) == m_generation)
        ChooseItem(static_cast<size_t>(wParam));
    return 0;
}

void CSimpleTabCtrlVert::MoveSelection(size_t index)
{
    if (index != m_selected)
        ChooseItem(index);
}

TabItemState CSimpleTabCtrlVert::StateOf(size_t index) const
{
    return index == m_selected ? TabItemState::Selected : index == m_hot ? TabItemState::Hot : TabItemState::Normal;
}

void CSimpleTabCtrlVert::Select(size_t index)
{
    m_selected = index;
    if (m_hot == index)
        m_hot = kNone;
    ReleaseCaptureWhenNothingHot();
    ScrollSelectedIntoView();
    // The selected font is bolder: what fits may have changed.
    ShowWholeNameOf(kNone);
    Redraw();
    RaiseSelectionEvents();
}

RECT CSimpleTabCtrlVert::GetDrawnRect(size_t index) const
{
    RECT rect = m_items.at(index).rect;
    ::OffsetRect(&rect, 0, -m_column.Position());
    return rect;
}

LRESULT CSimpleTabCtrlVert::OnLButtonDown(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
{
    RelayToToolTip(message, wParam, lParam);
    // An arrow scrolls the column one tab on.
    const POINT point = PointFrom(lParam);
    RECT band{};
    if (ArrowBand(true, band) && ::PtInRect(&band, point))
    {
        ScrollTo(m_column.Position() - Px(kTabHeight));
        return 0;
    }
    if (ArrowBand(false, band) && ::PtInRect(&band, point))
    {
        ScrollTo(m_column.Position() + Px(kTabHeight));
        return 0;
    }
    const size_t target = HitTest(point);
    if (target != kNone)
        ChooseItem(target);
    return 0;
}

LRESULT CSimpleTabCtrlVert::OnMouseMove(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const size_t target = HitTest(PointFrom(lParam));
    ShowWholeNameOf(target);
    RelayToToolTip(message, wParam, lParam);
    if (target == m_hot)
        return 0;
    // The selected tab never lights up.
    m_hot = target != m_selected ? target : kNone;
    const bool nowHot = m_hot != kNone;
    if (::GetCapture() == m_hWnd)
    {
        if (!nowHot)
            ::ReleaseCapture();
    }
    else if (nowHot)
    {
        ::SetCapture(m_hWnd);
    }
    Redraw();
    return 0;
}

LRESULT CSimpleTabCtrlVert::OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    // Another window took the mouse (a menu, a drag): the pointer's leaving would go unseen.
    if (m_hot != kNone)
    {
        m_hot = kNone;
        ShowWholeNameOf(kNone);
        Redraw();
    }
    return 0;
}

LRESULT CSimpleTabCtrlVert::OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // One notch moves one tab; fine-grained wheels add up to it.
    const int before = m_column.Position();
    MeasureColumn();
    m_column.Wheel(GET_WHEEL_DELTA_WPARAM(wParam), Px(kTabHeight));
    ColumnMoved(before);
    return 0;
}

LRESULT CSimpleTabCtrlVert::OnGetDlgCode(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The arrows move between the tabs, and Enter goes on to the page.
    return ArrowsAndEnterDlgCode(lParam);
}

LRESULT CSimpleTabCtrlVert::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    const size_t count = m_items.size();
    const size_t selected = m_selected;  // kNone or a tab
    if (count == 0)
        return 0;
    switch (wParam)
    {
    case VK_RETURN:
    case VK_RIGHT:
        if (m_events.entered)
            m_events.entered();
        return 0;
    case VK_UP:
    case VK_LEFT:
        if (selected != kNone && selected > 0)
            MoveSelection(selected - 1);
        else if (selected == kNone)
            MoveSelection(0);
        break;
    case VK_DOWN:
        MoveSelection(selected == kNone ? 0 : std::min(selected + 1, count - 1));
        break;
    case VK_HOME: MoveSelection(0); break;
    case VK_END: MoveSelection(count - 1); break;
    case VK_PRIOR:
        MoveSelection(selected == kNone || selected < TabsInView() ? 0 : selected - TabsInView());
        break;
    case VK_NEXT:
        MoveSelection(selected == kNone ? count - 1 : std::min(selected + TabsInView(), count - 1));
        break;
    default: handled = FALSE; return 0;
    }
    // A key on the selected tab shows it, should the wheel have scrolled it away.
    ScrollSelectedIntoView();
    return 0;
}

LRESULT CSimpleTabCtrlVert::OnFocus(UINT message, WPARAM, LPARAM, BOOL& handled)
{
    Redraw();
    if (message == WM_SETFOCUS)
        RaiseSelectionEvents();
    handled = FALSE;
    return 0;
}

LRESULT CSimpleTabCtrlVert::OnUpdateUiState(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The focus mark shows once the keyboard is used.
    Redraw();
    handled = FALSE;
    return 0;
}

LRESULT CSimpleTabCtrlVert::OnSize(UINT, WPARAM, LPARAM, BOOL& handled)
{
    ScrollTo(m_column.Position());
    ScrollSelectedIntoView();
    handled = FALSE;
    return 0;
}

LRESULT CSimpleTabCtrlVert::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    m_tip.Destroy();
    m_tipTab = kNone;
    handled = FALSE;
    return 0;
}

LRESULT CSimpleTabCtrlVert::OnGetObject(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    return AnswerGetObject(m_accessible, [this] { return MakeComObject<CTabAccessible>(this); }, wParam, lParam, handled);
}

void CSimpleTabCtrlVert::DoPaint(HDC dc, const RECT& rect)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    const CDrawingResources::TabStyle& style = resources.tab;
    const CDrawingResources::Fonts& fonts = resources.FontsAt(GetWindowDpi(m_hWnd));

    FillSolid(dc, rect, style.backColor);
    // The text lies on its tab's own fill. The device context may be a caller's (WM_PRINTCLIENT):
    // it gets its mode and text colour back.
    const int previousMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF previousText = ::GetTextColor(dc);
    CSelectObject tabFont(dc, fonts.tab);
    const bool focusMark = HasFocus() && !(SendMessage(WM_QUERYUISTATE) & UISF_HIDEFOCUS);
    for (size_t k = 0; k < m_items.size(); ++k)
    {
        const TabItem& item = m_items[k];
        const RECT tab = GetDrawnRect(k);
        RECT visible{};
        if (!::IntersectRect(&visible, &tab, &rect))
            continue;
        const bool selected = k == m_selected;
        const bool hot = k == m_hot;
        const COLORREF back = selected ? style.selectedBackColor : hot ? style.hotBackColor : style.backColor;
        FillSolid(dc, tab, back);
        ::SetTextColor(dc, selected ? style.selectedTextColor : hot ? style.hotTextColor : style.activeTextColor);

        RECT textRect = TextRect(k);
        CSelectObject selectedFont(dc, selected ? fonts.selectedTab.Get() : nullptr);
        // A cut name ends in an ellipsis; the tooltip shows it whole.
        const int width = static_cast<int>(textRect.right - textRect.left);
        const std::wstring name = item.Name();
        if (FitsIn(dc, name, width))
            ::DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &textRect, kTextFormat);
        else
        {
            const std::wstring shown = Shortened(name, static_cast<size_t>(std::max(width, 0)) + 1);
            ::DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &textRect, kTextFormat | DT_END_ELLIPSIS);
        }
        if (selected && focusMark)
        {
            RECT mark = tab;
            ::InflateRect(&mark, -Px(kFocusInset), -Px(kFocusInset));
            DrawFocusFrame(dc, mark, style.selectedTextColor);
        }
    }
    ::SetTextColor(dc, previousText);
    ::SetBkMode(dc, previousMode);

    // More tabs lie beyond an end of the column: an arrow there, in the margin's own strip.
    for (const bool up : {true, false})
    {
        RECT band{};
        if (!ArrowBand(up, band))
            continue;
        FillSolid(dc, band, style.backColor);
        const LONG middle = (band.left + band.right) / 2;
        const LONG top = band.top + (band.bottom - band.top - Px(kArrowHeight)) / 2;
        for (LONG row = 0; row < Px(kArrowHeight); ++row)
        {
            // The point is the row nearest the hidden tabs.
            const LONG half = up ? row : Px(kArrowHeight) - 1 - row;
            const RECT line{middle - half, top + row, middle + half + 1, top + row + 1};
            FillSolid(dc, line, style.activeTextColor);
        }
    }
}

size_t CSimpleTabCtrlVert::HitTest(POINT point) const
{
    RECT above{}, below{};
    if (ArrowBand(true, above) && ::PtInRect(&above, point))
        return kNone;
    if (ArrowBand(false, below) && ::PtInRect(&below, point))
        return kNone;
    point.y += m_column.Position();
    for (size_t k = 0; k < m_items.size(); ++k)
    {
        const RECT& r = m_items[k].rect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return k;
    }
    return kNone;
}

void CSimpleTabCtrlVert::ReleaseCaptureWhenNothingHot()
{
    if (m_hWnd && ::GetCapture() == m_hWnd && m_hot == kNone)
        ::ReleaseCapture();
}

void CSimpleTabCtrlVert::Redraw()
{
    // A null window would invalidate every window of the desktop.
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CSimpleTabCtrlVert::MeasureColumn()
{
    RECT client{};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    m_column.SetViewHeight(static_cast<int>(client.bottom));
    m_column.SetExtent(ColumnExtent());
}

void CSimpleTabCtrlVert::ScrollTo(int offset)
{
    const int before = m_column.Position();
    MeasureColumn();
    m_column.ScrollTo(offset);
    ColumnMoved(before);
}

void CSimpleTabCtrlVert::ColumnMoved(int before)
{
    if (m_column.Position() == before)
        return;
    // The tab under the pointer has moved away; the next mouse move finds the new one.
    ShowWholeNameOf(kNone);
    Redraw();
}

void CSimpleTabCtrlVert::ScrollSelectedIntoView()
{
    if (m_selected == kNone || !m_hWnd)
        return;
    const int before = m_column.Position();
    MeasureColumn();
    const RECT& tab = m_items[m_selected].rect;
    m_column.ScrollIntoView(tab.top, tab.bottom, Px(kTabsTop));
    ColumnMoved(before);
}

void CSimpleTabCtrlVert::RaiseSelectionEvents()
{
    if (!m_hWnd || m_selected == kNone)
        return;
    const LONG child = CTabAccessible::ChildId(m_selected);
    ::NotifyWinEvent(EVENT_OBJECT_SELECTION, m_hWnd, OBJID_CLIENT, child);
    if (HasFocus())
        ::NotifyWinEvent(EVENT_OBJECT_FOCUS, m_hWnd, OBJID_CLIENT, child);
}

RECT CSimpleTabCtrlVert::TextRect(size_t index) const
{
    RECT rect = GetDrawnRect(index);
    rect.left += Px(kTextInsetLeft);
    rect.right -= Px(kTextInsetRight);
    return rect;
}

bool CSimpleTabCtrlVert::NameFits(size_t index) const
{
    const CDrawingResources::Fonts& fonts = CDrawingResources::Instance().FontsAt(GetWindowDpi(m_hWnd));
    const TabItem& item = m_items.at(index);
    CWindowDC dc(m_hWnd);
    CSelectObject font(dc, index == m_selected ? fonts.selectedTab : fonts.tab);
    const RECT text = TextRect(index);
    return FitsIn(dc, item.Name(), static_cast<int>(text.right - text.left));
}

void CSimpleTabCtrlVert::ShowWholeNameOf(size_t index)
{
    const size_t tab = index != kNone && m_hWnd && !NameFits(index) ? index : kNone;
    if (tab == m_tipTab)
        return;
    m_tipTab = tab;
    if (tab == kNone)
        m_tip.Hide();
    else
        m_tip.Show(m_hWnd, GetDrawnRect(tab), m_items[tab].Name(), Px(kTipWidth));
}

void CSimpleTabCtrlVert::RelayToToolTip(UINT message, WPARAM wParam, LPARAM lParam)
{
    m_tip.Relay(m_hWnd, message, wParam, lParam);
}

size_t CSimpleTabCtrlVert::TabsInView() const
{
    RECT client{};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    const LONG room = client.bottom - 2 * Px(kTabsTop);
    return room >= Px(kTabHeight) ? static_cast<size_t>(room / Px(kTabHeight)) : 1;
}

int CSimpleTabCtrlVert::ColumnExtent() const
{
    // The column ends with the same margin below the last tab as above the first.
    return m_items.empty() ? 0 : static_cast<int>(m_items.back().rect.bottom) + Px(kTabsTop);
}

bool CSimpleTabCtrlVert::ArrowBand(bool up, RECT& band) const
{
    RECT client{};
    if (!m_hWnd || !::GetClientRect(m_hWnd, &client))
        return false;
    const int position = m_column.Position();
    const bool more = up ? position > 0 : position + client.bottom < ColumnExtent();
    if (!more)
        return false;
    band = client;
    if (up)
        band.bottom = client.top + Px(kTabsTop);
    else
        band.top = client.bottom - Px(kTabsTop);
    return true;
}

int CSimpleTabCtrlVert::Px(int designed) const
{
    return ScaleForDpi(designed, GetWindowDpi(m_hWnd));
}

RECT CSimpleTabCtrlVert::LayOut(const RECT& client, LONG n) const
{
    const UINT dpi = GetWindowDpi(m_hWnd);
    const int top = client.top + ScaleForDpi(kTabsTop, dpi), height = ScaleForDpi(kTabHeight, dpi);
    return RECT{client.left + ScaleForDpi(kTabsLeft, dpi), top + height * n, client.right, top + height * (n + 1)};
}

LRESULT CSimpleTabCtrlVert::OnDpiChangedAfterParent(UINT, WPARAM, LPARAM, BOOL&)
{
    // Every size is the DPI's: the tabs are laid out again in the control's width now.
    RECT client{};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    for (size_t k = 0; k < m_items.size(); ++k)
        m_items[k].rect = LayOut(client, static_cast<LONG>(k));
    m_column.ForgetWheel();
    ShowWholeNameOf(kNone);
    ScrollTo(m_column.Position());
    ScrollSelectedIntoView();
    Redraw();
    return 0;
}
