#include "views/PageAccessible.h"
#include "config/CommandItem.h"
#include "views/View.h"

CPageAccessible::CPageAccessible(CView* page) : CAccessibleList(page->m_hWnd), m_page(page)
{
}

size_t CPageAccessible::ButtonOf(size_t item) const
{
    return m_page->GetButtonOfEntry(item);
}

size_t CPageAccessible::Count() const
{
    return m_page->GetEntryCount();
}

std::wstring CPageAccessible::NameOf(size_t item) const
{
    return item == kSelf ? m_page->GetName() : std::wstring(m_page->GetEntryItem(item).Name());
}

LONG CPageAccessible::RoleOf(size_t item) const
{
    if (item == kSelf)
        return ROLE_SYSTEM_LIST;
    if (ButtonOf(item) != CView::kNone)
        return ROLE_SYSTEM_PUSHBUTTON;
    // A caption is read as the title of the group below it; a bare line only marks a break.
    return m_page->GetEntryItem(item).Name().empty() ? ROLE_SYSTEM_SEPARATOR : ROLE_SYSTEM_STATICTEXT;
}

bool CPageAccessible::IsFocusable(size_t item) const
{
    return ButtonOf(item) != CView::kNone;
}

LONG CPageAccessible::StateOf(size_t item) const
{
    const bool focused = HasFocus();
    const size_t focusedButton = m_page->GetFocusedButton();
    if (item == kSelf)
    {
        LONG flags = ::IsWindowVisible(Window()) ? 0 : STATE_SYSTEM_INVISIBLE;
        return flags | (focused && focusedButton == CView::kNone ? STATE_SYSTEM_FOCUSED : 0);
    }
    const LONG sight = OutOfSight(item) ? STATE_SYSTEM_OFFSCREEN : 0;
    const size_t button = ButtonOf(item);
    if (button == CView::kNone)
        return sight | STATE_SYSTEM_READONLY;
    LONG flags = sight;
    if (focused && focusedButton == button)
        flags |= STATE_SYSTEM_FOCUSED;
    if (m_page->IsHot(button))
        flags |= STATE_SYSTEM_HOTTRACKED;
    if (m_page->IsPressed(button))
        flags |= STATE_SYSTEM_PRESSED;
    if (m_page->IsKnownMissing(button))
        flags |= STATE_SYSTEM_UNAVAILABLE;
    return flags;
}

RECT CPageAccessible::RectOf(size_t item) const
{
    return m_page->GetEntryRect(item);
}

size_t CPageAccessible::ItemAt(POINT point) const
{
    const size_t entry = m_page->EntryAt(point);
    return entry == CView::kNone ? kNoItem : entry;
}

size_t CPageAccessible::FocusedItem() const
{
    const size_t button = m_page->GetFocusedButton();
    return button == CView::kNone ? kSelf : m_page->GetEntryOfButton(button);
}

std::wstring CPageAccessible::DescriptionOf(size_t item) const
{
    if (item == kSelf || ButtonOf(item) == CView::kNone)
        return std::wstring();
    // The command as the button's note shows it.
    const CCommandItem& entry = m_page->GetEntryItem(item);
    return std::wstring(entry.Command());
}

std::wstring CPageAccessible::HelpOf(size_t item) const
{
    const std::wstring* origin = item == kSelf ? nullptr : m_page->GetEntryOrigin(item);
    return origin ? *origin : std::wstring();
}

std::wstring CPageAccessible::DefaultActionOf(size_t item) const
{
    return ButtonOf(item) == CView::kNone ? std::wstring() : L"Press";
}

void CPageAccessible::DoDefaultAction(size_t item)
{
    // As a click on the button, once the reader's call has returned: an error box must not
    // keep the reader waiting.
    ::PostMessageW(Window(), CView::kPress, ButtonOf(item), 0);
}

void CPageAccessible::Select(size_t item, long flags)
{
    if (item != kSelf && (flags & (SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION)))
        m_page->SetFocusedButton(ButtonOf(item));
    if (flags & SELFLAG_TAKEFOCUS)
        ::SetFocus(Window());
}
