#include "views/ViewContainer.h"
#include "app/Settings.h"
#include "controls/SimpleTabCtrl.h"
#include "framework/AppModule.h"
#include "views/View.h"

CViewContainer::CViewContainer(CConfig& configuration) : configuration(configuration) {}

CViewContainer::~CViewContainer() = default;

bool CViewContainer::CreateInPlace(CSimpleTabCtrl& tabs, HWND parent, UINT placeholderId)
{
    HWND placeholder = ::GetDlgItem(parent, static_cast<int>(placeholderId));
    if (!placeholder)
        return false;
    RECT rect{};
    ::GetWindowRect(placeholder, &rect);
    ::DestroyWindow(placeholder);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);

    if (!Create(parent, rect, L"Container", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, placeholderId))
        return false;

    // Never withdrawn: the loop has ended before the container goes.
    if (CMessageLoop* loop = g_module.GetMessageLoop())
        loop->AddIdleHandler(this);

    const CNamedList<CCommandPage>& pages = configuration.GetPages();
    views.reserve(pages.size());
    for (const CCommandPage& page : pages)
        AddPage(tabs, page);

    const unsigned count = static_cast<unsigned>(views.size());
    const unsigned lastOpened = GetSettings().LastOpenedPage;
    const unsigned start = lastOpened < count ? lastOpened : 0;
    current = start;
    if (start < count)
        ::ShowWindow(*views[start], SW_SHOW);
    tabs.SelectItem(start);
    return true;
}

void CViewContainer::AddPage(CSimpleTabCtrl& tabs, const CCommandPage& page)
{
    RECT client{};
    GetClientRect(&client);

    auto view = std::make_shared<CView>(page);
    view->Create(m_hWnd);
    view->MoveWindow(client, TRUE);
    views.push_back(view);

    tabs.AddItem(page.m_name.c_str(), 0);
}

void CViewContainer::SelectPage(unsigned index)
{
    if (index == current || index >= views.size())
        return;
    GetSettings().LastOpenedPage = index;
    previous = current;
    current = index;
    // The keyboard follows the page: focus left on the outgoing page would end up hidden.
    const bool hadFocus = ::IsChild(*views[previous], ::GetFocus()) != FALSE;
    transition.Start(*views[previous], *views[current], previous < current ? SlideUp : SlideDown);
    if (hadFocus && !views[current]->FocusButton())
        ::SetFocus(*views[current]);
}

CView* CViewContainer::GetCurrentView() const
{
    return current < views.size() ? views[current].get() : nullptr;
}

LRESULT CViewContainer::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int width = static_cast<short>(LOWORD(lParam));
    const int height = static_cast<short>(HIWORD(lParam));
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::MoveWindow(child, 0, 0, width, height, TRUE);
    return 0;
}
