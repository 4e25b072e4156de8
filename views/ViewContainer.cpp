#include "views/ViewContainer.h"
#include "app/Settings.h"
#include "controls/SimpleTabCtrl.h"
#include "framework/AppModule.h"
#include "views/View.h"

namespace
{
// Past every tab: selects none.
constexpr unsigned kNoTab = 0xFFFFFFFF;

// Windows a page's view takes: its own and one per entry.
size_t WindowsFor(const CCommandPage& page) { return 1 + page.m_items.size(); }
}

CViewContainer::CViewContainer(CConfig& configuration, size_t windowBudget)
    : configuration(configuration), windowBudget(windowBudget)
{
}

CViewContainer::~CViewContainer() = default;

bool CViewContainer::CreateInPlace(CSimpleTabCtrl& tabs, HWND parent, UINT placeholderId)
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

    // Never withdrawn: the loop has ended before the container goes.
    if (CMessageLoop* loop = g_module.GetMessageLoop())
        loop->AddIdleHandler(this);

    const CNamedList<CCommandPage>& list = configuration.GetPages();
    pages.resize(list.size());
    for (const CCommandPage& page : list)
        tabs.AddItem(page.m_name.c_str(), 0);

    const unsigned count = static_cast<unsigned>(pages.size());
    const unsigned lastOpened = GetSettings().LastOpenedPage;
    const unsigned start = lastOpened < count ? lastOpened : 0;
    current = start;
    CView* view = start < count ? Build(start) : nullptr;
    if (view)
    {
        ::ShowWindow(*view, SW_SHOW);
        MarkShown(start);
    }
    // A start page that cannot be built leaves the area empty, and no tab shows it selected.
    tabs.SelectItem(view || !count ? start : kNoTab);
    return true;
}

CView* CViewContainer::GetView(unsigned index) const
{
    return index < pages.size() ? pages[index].view.get() : nullptr;
}

size_t CViewContainer::GetViewWindows() const
{
    size_t windows = 0;
    for (const Page& page : pages)
        if (page.view)
            windows += page.view->WindowCount();
    return windows;
}

CView* CViewContainer::Build(unsigned index)
{
    Page& page = pages[index];
    if (page.view)
        return page.view.get();

    const CCommandPage& source = configuration.GetPages()[index];
    if (!MakeRoom(WindowsFor(source)))
        return nullptr;
    RECT client{};
    GetClientRect(&client);
    auto view = std::make_shared<CView>(source);
    if (!view->Create(m_hWnd, &client))
        return nullptr;
    view->SetScrollPosition(page.scrollPosition);
    page.view = std::move(view);
    return page.view.get();
}

bool CViewContainer::MakeRoom(size_t needed)
{
    if (needed > windowBudget)
        return false;
    size_t used = GetViewWindows();
    while (used + needed > windowBudget)
    {
        Page* oldest = nullptr;
        for (size_t i = 0; i < pages.size(); ++i)
        {
            Page& page = pages[i];
            // The shown page and the one sliding out stay.
            if (!page.view || i == current || (i == previous && transition.IsSliding()) ||
                ::IsWindowVisible(*page.view))
                continue;
            if (!oldest || page.shown < oldest->shown)
                oldest = &page;
        }
        if (!oldest)
            return false;
        used -= oldest->view->WindowCount();
        Discard(*oldest);
    }
    return true;
}

void CViewContainer::Discard(Page& page)
{
    // Built again when it is shown next, scrolled as the user left it.
    page.scrollPosition = page.view->GetScrollPosition();
    ::DestroyWindow(*page.view);
    page.view.reset();
}

void CViewContainer::MarkShown(unsigned index)
{
    pages[index].shown = ++showCount;
}

bool CViewContainer::SelectPage(unsigned index)
{
    if (index >= pages.size())
        return false;
    if (index == current && pages[index].view)
        return true;
    CView* incoming = Build(index);
    if (!incoming)
        return false;
    GetSettings().LastOpenedPage = index;
    CView* outgoing = GetView(current);
    previous = current;
    current = index;
    MarkShown(index);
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
    if (outgoing && outgoing != incoming)
        ::EnableWindow(*outgoing, FALSE);
    return true;
}

void CViewContainer::FocusPage(CView& view)
{
    if (view.FocusButton())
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
    if (shown && focus && ::IsChild(m_hWnd, focus) && !::IsChild(*shown, focus))
        FocusPage(*shown);
    return 0;
}

CView* CViewContainer::GetCurrentView() const
{
    return GetView(current);
}

BOOL CViewContainer::OnIdle()
{
    CView* view = GetView(current);
    if (view && view->SetNextIcon())
        PostMessage(kMoreIdleWork);
    return FALSE;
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
