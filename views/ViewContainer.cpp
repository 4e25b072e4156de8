#include "views/ViewContainer.h"
#include "controls/SimpleTabCtrl.h"
#include "framework/Dpi.h"
#include "views/View.h"

namespace
{
// Past every tab: selects none.
constexpr unsigned kNoTab = 0xFFFFFFFF;
}

CViewContainer::CViewContainer(CConfig& configuration, std::function<void(unsigned)> onSwitch)
    : configuration(configuration), onSwitch(std::move(onSwitch))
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
    dpi = GetWindowDpi(m_hWnd);

    const CNamedList<CCommandPage>& list = configuration.GetPages();
    pages.resize(list.size());
    for (const CCommandPage& page : list)
        tabs.AddItem(page.m_name.c_str(), 0);

    const unsigned count = static_cast<unsigned>(pages.size());
    current = start < count ? start : 0;
    CView* view = current < count ? Build(current) : nullptr;
    if (view)
        ::ShowWindow(*view, SW_SHOW);
    // A start page that cannot be built leaves the area empty, and no tab shows it selected.
    tabs.SelectItem(view || !count ? current : kNoTab);
    return true;
}

CView* CViewContainer::GetView(unsigned index) const
{
    return index < pages.size() ? pages[index].get() : nullptr;
}

CView* CViewContainer::Build(unsigned index)
{
    std::unique_ptr<CView>& page = pages[index];
    if (page)
        return page.get();
    RECT client{};
    GetClientRect(&client);
    auto view = std::make_unique<CView>(configuration.GetPages()[index]);
    if (!view->Create(m_hWnd, client, dpi))
        return nullptr;
    page = std::move(view);
    return page.get();
}

bool CViewContainer::SelectPage(unsigned index)
{
    if (index >= pages.size())
        return false;
    // Taken before the incoming page is built: a start page that could not be built is shown
    // by choosing it again.
    CView* outgoing = GetView(current);
    if (index == current && outgoing)
        return true;
    CView* incoming = Build(index);
    if (!incoming)
        return false;
    if (onSwitch)
        onSwitch(index);
    previous = current;
    current = index;
    // The keyboard follows the page: focus left on the outgoing page would end up hidden.
    const HWND focus = ::GetFocus();
    const bool hadFocus = outgoing && focus && (focus == *outgoing || ::IsChild(*outgoing, focus));
    ::EnableWindow(*incoming, TRUE);
    if (outgoing)
        transition.Start(*outgoing, *incoming, previous < current ? SlideUp : SlideDown);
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
    CView* shown = GetView(current);
    const HWND focus = ::GetFocus();
    if (shown && focus && ::IsChild(m_hWnd, focus) && focus != *shown)
        FocusPage(*shown);
    return 0;
}

void CViewContainer::SetDpi(UINT newDpi)
{
    dpi = newDpi;
    for (const std::unique_ptr<CView>& page : pages)
        if (page)
            page->SetDpi(newDpi);
}

CView* CViewContainer::GetCurrentView() const
{
    return GetView(current);
}

LRESULT CViewContainer::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int width = static_cast<short>(LOWORD(lParam));
    const int height = static_cast<short>(HIWORD(lParam));
    if (width == areaSize.cx && height == areaSize.cy)
        return 0;
    areaSize = {width, height};
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::MoveWindow(child, 0, 0, width, height, TRUE);
    // A slide under way goes on over the new area rather than the one it started on.
    transition.Resize(RECT{0, 0, width, height});
    return 0;
}
