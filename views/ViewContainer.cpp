#include "views/ViewContainer.h"
#include <algorithm>
#include <map>
#include "framework/AsciiCase.h"
#include "controls/SimpleTabCtrl.h"
#include "framework/Dpi.h"
#include "views/View.h"

namespace
{
// Past every tab: selects none.
constexpr unsigned kNoTab = 0xFFFFFFFF;
}

CViewContainer::CViewContainer(CConfig& configuration, std::function<void(unsigned)> onSwitch)
    : m_configuration(&configuration), m_onSwitch(std::move(onSwitch))
{
}

CViewContainer::~CViewContainer() = default;

bool CViewContainer::CreateInPlace(CSimpleTabCtrl& tabs, HWND parent, UINT placeholderId, unsigned start)
{
    HWND placeholder = ::GetDlgItem(parent, static_cast<int>(placeholderId));
    if (!placeholder)
        return false;
    RECT rect{};
    ::GetWindowRect(placeholder, &rect);
    // The container takes the placeholder's place in the tab order too.
    HWND before = ::GetWindow(placeholder, GW_HWNDPREV);
    ::DestroyWindow(placeholder);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);

    if (!Create(parent, rect, L"Container", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, placeholderId))
        return false;
    ::SetWindowPos(m_hWnd, before ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_dpi = GetWindowDpi(m_hWnd);

    ShowPages(tabs, start);
    return true;
}

void CViewContainer::ShowPages(CSimpleTabCtrl& tabs, unsigned start)
{
    const CNamedList<CCommandPage>& list = m_configuration->GetPages();
    m_pages.resize(list.size());  // with the states already kept
    for (const CCommandPage& page : list)
        tabs.AddItem(page.m_name.c_str(), 0);

    const unsigned count = static_cast<unsigned>(m_pages.size());
    m_current = m_previous = start < count ? start : 0;
    CView* view = m_current < count ? Build(m_current) : nullptr;
    if (view)
        ::ShowWindow(*view, SW_SHOW);
    // A start page that cannot be built leaves the area empty, and no tab shows it selected.
    tabs.SelectItem(view || !count ? m_current : kNoTab);
}

void CViewContainer::Reload(CConfig& newConfiguration, CSimpleTabCtrl& tabs)
{
    // Where the user left each page, by name.
    const CNamedList<CCommandPage>& old = m_configuration->GetPages();
    std::map<std::wstring, Page> left;
    for (size_t i = 0; i < m_pages.size() && i < old.size(); ++i)
    {
        Page state;
        state.scrollPosition = m_pages[i].view ? m_pages[i].view->GetScrollPosition() : m_pages[i].scrollPosition;
        state.focusedButton = m_pages[i].view ? m_pages[i].view->GetFocusedButton() : m_pages[i].focusedButton;
        left.emplace(AsciiCase::ToLower(old[i].m_name), std::move(state));
    }
    const std::wstring shown = m_current < old.size() ? old[m_current].m_name : std::wstring();
    // The keyboard follows the pages only from a page or the area itself: a window over the area
    // (the buttons a search found) keeps it.
    const HWND focus = ::GetFocus();
    bool hadFocus = focus && focus == m_hWnd;
    for (const Page& page : m_pages)
        hadFocus = hadFocus || (focus && page.view && (focus == *page.view || ::IsChild(*page.view, focus)));

    // The pages show the old document's entries: they go before it does.
    m_transition.Abandon();
    for (Page& page : m_pages)
        if (page.view)
            page.view->DestroyWindow();
    m_pages.clear();
    tabs.RemoveAll();

    m_configuration = &newConfiguration;
    const CNamedList<CCommandPage>& list = m_configuration->GetPages();
    const CCommandPage* again = shown.empty() ? nullptr : list.Find(shown);
    const unsigned start = again ? static_cast<unsigned>(again - &list[0]) : 0;
    m_pages.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto kept = left.find(AsciiCase::ToLower(list[i].m_name));
        if (kept != left.end())
            m_pages[i] = std::move(kept->second);
    }
    ShowPages(tabs, start);
    if (m_onSwitch && GetView(m_current))
        m_onSwitch(m_current);
    if (hadFocus)
    {
        if (CView* view = GetView(m_current))
            FocusPage(*view);
    }
}

CView* CViewContainer::GetView(unsigned index) const
{
    return index < m_pages.size() ? m_pages[index].view.get() : nullptr;
}

CView* CViewContainer::Build(unsigned index)
{
    Page& page = m_pages[index];
    if (page.view)
        return page.view.get();
    RECT client{};
    GetClientRect(&client);
    auto view = std::make_unique<CView>(m_configuration->GetPages()[index]);
    if (!view->Create(m_hWnd, client, m_dpi))
        return nullptr;
    // As the user left it before the file was read again.
    if (page.focusedButton != CView::kNone && view->GetButtonCount() > 0)
        view->SetFocusedButton(std::min(page.focusedButton, view->GetButtonCount() - 1), false);
    view->SetScrollPosition(page.scrollPosition);
    page.view = std::move(view);
    return page.view.get();
}

bool CViewContainer::SelectPage(unsigned index)
{
    if (index >= m_pages.size())
        return false;
    // Taken before the incoming page is built: a start page that could not be built is shown
    // by choosing it again.
    CView* outgoing = GetView(m_current);
    if (index == m_current && outgoing)
        return true;
    CView* incoming = Build(index);
    if (!incoming)
        return false;
    if (m_onSwitch)
        m_onSwitch(index);
    m_previous = m_current;
    m_current = index;
    // The keyboard follows the page: focus left on the outgoing page would end up hidden.
    const HWND focus = ::GetFocus();
    const bool hadFocus = outgoing && focus && (focus == *outgoing || ::IsChild(*outgoing, focus));
    ::EnableWindow(*incoming, TRUE);
    if (outgoing)
        m_transition.Start(*outgoing, *incoming, m_previous < m_current ? SlideUp : SlideDown);
    else
        ::ShowWindow(*incoming, SW_SHOW);
    if (hadFocus)
        FocusPage(*incoming);
    // The outgoing page takes no input while it slides away, and Tab skips it.
    if (outgoing)
        ::EnableWindow(*outgoing, FALSE);
    return true;
}

void CViewContainer::FocusPage(CView& view)
{
    if (view.TakeFocus())
        return;
    // Nothing to press on the page: the control before the page area (the tab menu) takes it.
    HWND before = ::GetWindow(m_hWnd, GW_HWNDPREV);
    while (before && (!(::GetWindowLongPtrW(before, GWL_STYLE) & WS_TABSTOP) || !::IsWindowVisible(before) ||
                      !::IsWindowEnabled(before)))
        before = ::GetWindow(before, GW_HWNDPREV);
    ::SetFocus(before ? before : m_hWnd);
}

LRESULT CViewContainer::OnFocusOnPageAway(UINT, WPARAM, LPARAM, BOOL&)
{
    CView* shown = GetView(m_current);
    const HWND focus = ::GetFocus();
    if (shown && focus && ::IsChild(m_hWnd, focus) && focus != *shown)
        FocusPage(*shown);
    return 0;
}

void CViewContainer::SetDpi(UINT newDpi)
{
    m_dpi = newDpi;
    for (const Page& page : m_pages)
        if (page.view)
            page.view->SetDpi(newDpi);
}

CView* CViewContainer::GetCurrentView() const
{
    return GetView(m_current);
}

LRESULT CViewContainer::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int width = static_cast<short>(LOWORD(lParam));
    const int height = static_cast<short>(HIWORD(lParam));
    if (width == m_areaSize.cx && height == m_areaSize.cy)
        return 0;
    m_areaSize = {width, height};
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::MoveWindow(child, 0, 0, width, height, TRUE);
    // A slide under way goes on over the new area rather than the one it started on.
    m_transition.Resize(RECT{0, 0, width, height});
    return 0;
}
