#include "controls/TabAccessible.h"
#include "controls/SimpleTabCtrl.h"

CTabAccessible::CTabAccessible(CSimpleTabCtrlVert* control) : CAccessibleList(control->GetHwnd()), m_control(control)
{
}

size_t CTabAccessible::Count() const
{
    return m_control->GetItems().size();
}

std::wstring CTabAccessible::NameOf(size_t item) const
{
    return item == kSelf ? std::wstring(L"Pages") : m_control->GetItems()[item].Name();
}

LONG CTabAccessible::RoleOf(size_t item) const
{
    return item == kSelf ? ROLE_SYSTEM_PAGETABLIST : ROLE_SYSTEM_PAGETAB;
}

LONG CTabAccessible::StateOf(size_t item) const
{
    const bool focused = HasFocus();
    if (item == kSelf)
        return focused ? STATE_SYSTEM_FOCUSED : 0;
    LONG flags = STATE_SYSTEM_SELECTABLE;
    const TabItemState state = m_control->StateOf(item);
    if (state == TabItemState::Selected)
        flags |= STATE_SYSTEM_SELECTED | (focused ? STATE_SYSTEM_FOCUSED : 0);
    if (state == TabItemState::Hot)
        flags |= STATE_SYSTEM_HOTTRACKED;
    if (OutOfSight(item))
        flags |= STATE_SYSTEM_OFFSCREEN;
    return flags;
}

RECT CTabAccessible::RectOf(size_t item) const
{
    return m_control->GetDrawnRect(item);
}

size_t CTabAccessible::ItemAt(POINT point) const
{
    const size_t tab = m_control->HitTest(point);
    return tab == CSimpleTabCtrlVert::kNone ? kNoItem : tab;
}

size_t CTabAccessible::FocusedItem() const
{
    // On the tab list, the selected tab is the focused one.
    return SelectedItem() == kNoItem ? kSelf : SelectedItem();
}

size_t CTabAccessible::SelectedItem() const
{
    const size_t selected = m_control->GetSelected();
    return selected == CSimpleTabCtrlVert::kNone ? kNoItem : selected;
}

std::wstring CTabAccessible::DefaultActionOf(size_t) const
{
    return L"Switch";
}

void CTabAccessible::DoDefaultAction(size_t item)
{
    // As a click on the tab, once the reader's call has returned: the page slides in.
    m_control->ChooseItemLater(item);
}

void CTabAccessible::Select(size_t item, long flags)
{
    if (flags & SELFLAG_TAKEFOCUS)
        ::SetFocus(Window());
    if (item != kSelf && (flags & SELFLAG_TAKESELECTION))
        m_control->ChooseItemLater(item);
}
