#include "controls/SimpleTabCtrl.h"
#include "controls/DrawingResources.h"
#include "framework/FillSolid.h"

namespace
{
const int kTabHeight = 40;
const int kTabsTop = 10;
const int kTabsLeft = 5;
const int kTextInsetLeft = 6;
const int kTextInsetRight = 3;

POINT PointFrom(LPARAM lParam)
{
    // Signed: negative while the pointer is captured outside the control.
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}
}

CSimpleTabCtrl::~CSimpleTabCtrl() = default;

std::unique_ptr<CSimpleTabCtrl> CSimpleTabCtrl::CreateVert(HWND parent, UINT placeholderId,
                                                           std::function<bool(unsigned)> onSelect)
{
    auto control = std::make_unique<CSimpleTabCtrlVert>(std::move(onSelect));
    // Without a placeholder the control has no window; adding and selecting still work.
    HWND placeholder = ::GetDlgItem(parent, static_cast<int>(placeholderId));
    if (placeholder && control->SubclassWindow(placeholder))
        control->ShowWindow(SW_SHOW);
    return control;
}

CSimpleTabCtrlVert::CSimpleTabCtrlVert(std::function<bool(unsigned)> onSelect)
    : m_onSelect(std::move(onSelect))
{
}

void CSimpleTabCtrlVert::AddItem(const wchar_t* text, int value)
{
    RECT client{};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    const LONG n = static_cast<LONG>(m_items.size());

    TabItem item;
    item.rect = RECT{client.left + kTabsLeft, client.top + kTabsTop + kTabHeight * n, client.right,
                     client.top + kTabsTop + kTabHeight * (n + 1)};
    item.text = std::wstring(text ? text : L"") + L' ';
    item.state = m_items.empty() ? TabItemState::Selected : TabItemState::Normal;
    item.value = value;
    m_items.push_back(std::move(item));
}

void CSimpleTabCtrlVert::SelectItem(unsigned index)
{
    for (size_t k = 0; k < m_items.size(); ++k)
    {
        if (k == index)
            m_items[k].state = TabItemState::Selected;
        else if (m_items[k].state == TabItemState::Selected)
            m_items[k].state = TabItemState::Normal;
    }
    ReleaseCaptureWhenNothingHot();
    Redraw();
}

LRESULT CSimpleTabCtrlVert::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const size_t selected = FindFirst(TabItemState::Selected);
    const size_t target = HitTest(PointFrom(lParam));
    if (target == kNone || target == selected)
        return 0;
    // An empty callback throws std::bad_function_call before anything changes.
    if (!m_onSelect(static_cast<unsigned>(target)))
        return 0;
    for (size_t k = 0; k < m_items.size(); ++k)
        m_items[k].state = k == target ? TabItemState::Selected : TabItemState::Normal;
    ReleaseCaptureWhenNothingHot();
    Redraw();
    return 0;
}

LRESULT CSimpleTabCtrlVert::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const size_t hot = FindFirst(TabItemState::Hot);
    const size_t target = HitTest(PointFrom(lParam));
    if (hot == target)
        return 0;
    if (hot != kNone)
        m_items[hot].state = TabItemState::Normal;
    bool nowHot = false;
    if (target != kNone && m_items[target].state != TabItemState::Selected)
    {
        m_items[target].state = TabItemState::Hot;
        nowHot = true;
    }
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

void CSimpleTabCtrlVert::DoPaint(HDC dc, const RECT& rect)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    const CDrawingResources::TabStyle& style = resources.tab;

    FillSolid(dc, rect, style.backColor);
    // The text lies on its tab's own fill. The device context may be a caller's (WM_PRINTCLIENT):
    // it gets its mode and text colour back.
    const int previousMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF previousText = ::GetTextColor(dc);
    CSelectObject tabFont(dc, style.font);
    for (const TabItem& item : m_items)
    {
        const bool selected = item.state == TabItemState::Selected;
        const COLORREF back = selected ? resources.pageBackColor
                              : item.state == TabItemState::Hot ? style.hotBackColor
                                                                : style.backColor;
        FillSolid(dc, item.rect, back);
        ::SetTextColor(dc, selected ? style.selectedTextColor : style.activeTextColor);

        RECT textRect = item.rect;
        textRect.left += kTextInsetLeft;
        textRect.right -= kTextInsetRight;
        CSelectObject selectedFont(dc, selected ? style.selectedFont.Get() : nullptr);
        ::DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &textRect,
                    DT_SINGLELINE | DT_VCENTER);
    }
    ::SetTextColor(dc, previousText);
    ::SetBkMode(dc, previousMode);
}

size_t CSimpleTabCtrlVert::HitTest(POINT point) const
{
    for (size_t k = 0; k < m_items.size(); ++k)
    {
        const RECT& r = m_items[k].rect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return k;
    }
    return kNone;
}

size_t CSimpleTabCtrlVert::FindFirst(TabItemState state) const
{
    for (size_t k = 0; k < m_items.size(); ++k)
    {
        if (m_items[k].state == state)
            return k;
    }
    return kNone;
}

void CSimpleTabCtrlVert::ReleaseCaptureWhenNothingHot()
{
    if (m_hWnd && ::GetCapture() == m_hWnd && FindFirst(TabItemState::Hot) == kNone)
        ::ReleaseCapture();
}

void CSimpleTabCtrlVert::Redraw()
{
    // A null window would invalidate every window of the desktop.
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}
