#include "views/PageAccessible.h"
#include "icons/IconCache.h"
#include "config/CommandItem.h"
#include "views/View.h"

CPageAccessible::CPageAccessible(CView* page) : CAccessibleList(page->m_hWnd), m_page(page)
{
}

size_t CPageAccessible::Count() const
{
    return m_page->GetButtonCount();
}

std::wstring CPageAccessible::NameOf(size_t item) const
{
    return item == kSelf ? m_page->GetName() : m_page->GetButtonItem(item).m_name;
}

LONG CPageAccessible::RoleOf(size_t item) const
{
    return item == kSelf ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_PUSHBUTTON;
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
    LONG flags = 0;
    if (focused && focusedButton == item)
        flags |= STATE_SYSTEM_FOCUSED;
    if (m_page->IsHot(item))
        flags |= STATE_SYSTEM_HOTTRACKED;
    if (m_page->IsPressed(item))
        flags |= STATE_SYSTEM_PRESSED;
    if (OutOfSight(item))
        flags |= STATE_SYSTEM_OFFSCREEN;
    // A target that is not there, once its picture's fetch has looked: the red cross.
    std::wstring target;
    const CCommandItem& entry = m_page->GetButtonItem(item);
    if (!entry.IsAddress() && IconCache::KnownTarget(entry, &target) && target.empty())
        flags |= STATE_SYSTEM_UNAVAILABLE;
    return flags;
}

RECT CPageAccessible::RectOf(size_t item) const
{
    return m_page->GetButtonRect(item);
}

size_t CPageAccessible::ItemAt(POINT point) const
{
    const size_t button = m_page->ButtonAt(point);
    return button == CView::kNone ? kNoItem : button;
}

size_t CPageAccessible::FocusedItem() const
{
    const size_t button = m_page->GetFocusedButton();
    return button == CView::kNone ? kSelf : button;
}

std::wstring CPageAccessible::DescriptionOf(size_t item) const
{
    if (item == kSelf)
        return std::wstring();
    // The command as the button's note shows it.
    const CCommandItem& entry = m_page->GetButtonItem(item);
    return entry.m_command.empty() ? entry.m_program : entry.m_command;
}

std::wstring CPageAccessible::HelpOf(size_t item) const
{
    const std::wstring* origin = item == kSelf ? nullptr : m_page->GetButtonOrigin(item);
    return origin ? *origin : std::wstring();
}

std::wstring CPageAccessible::DefaultActionOf(size_t) const
{
    return L"Press";
}

void CPageAccessible::DoDefaultAction(size_t item)
{
    // As a click on the button, once the reader's call has returned: an error box must not
    // keep the reader waiting.
    ::PostMessageW(Window(), CView::kPress, item, 0);
}

void CPageAccessible::Select(size_t item, long flags)
{
    if (item != kSelf && (flags & (SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION)))
        m_page->SetFocusedButton(item);
    if (flags & SELFLAG_TAKEFOCUS)
        ::SetFocus(Window());
}
