#include "views/ViewContainer.h"
#include <algorithm>
#include <map>
#include "controls/SimpleTabCtrl.h"
#include "config/UseCounts.h"
#include "framework/AsciiCase.h"
#include "framework/Characters.h"
#include "framework/Dpi.h"
#include "framework/NumberText.h"
#include "views/View.h"

namespace
{
// Past every tab: selects none.
constexpr unsigned kNoTab = 0xFFFFFFFF;

const wchar_t kLeftOutLink[] = L"What was left out...";

// "2 buttons <of what> are not shown: their files are missing", in the singular for one.
std::wstring MissingText(size_t count, const wchar_t* ofWhat, const wchar_t* ofWhatForOne)
{
    if (count == 1)
        return std::wstring(L"1 button ") + ofWhatForOne + L" is not shown: its file is missing";
    return GroupedNumber(count) + L" buttons " + ofWhat + L" are not shown: their files are missing";
}

// A check box or push button (Auto Close, Quit): its keys are its own, a search on or not.
bool IsButtonControl(HWND window)
{
    return window && (::SendMessageW(window, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON);
}
}

CViewContainer::CViewContainer(const CConfig& configuration, std::function<void(unsigned)> onSwitch,
                               std::function<void()> showLeftOut, CUseCounts* useCounts)
    : m_configuration(&configuration),
      m_onSwitch(std::move(onSwitch)),
      m_useCounts(useCounts),
      m_search(configuration, useCounts),
      m_showLeftOut(std::move(showLeftOut))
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

    ShowPages(tabs, start);
    return true;
}

void CViewContainer::ShowPages(CSimpleTabCtrl& tabs, unsigned start)
{
    const CNamedList<CCommandPage>& list = m_configuration->GetPages();
    m_pages.resize(list.size());  // with the states already kept
    for (const CCommandPage& page : list)
        tabs.AddItem(page.m_name.c_str());

    const unsigned count = static_cast<unsigned>(m_pages.size());
    m_current = m_previous = start < count ? start : 0;
    CView* view = m_current < count ? Build(m_current) : nullptr;
    m_currentShown = view != nullptr;
    if (view)
        ::ShowWindow(*view, SW_SHOW);
    // A start page that cannot be built leaves the area empty, and no tab shows it selected.
    tabs.SelectItem(view || !count ? m_current : kNoTab);
    ReadLeftOut();
    UpdateNotice();
}

void CViewContainer::ReadLeftOut()
{
    const CNamedList<CCommandPage>& list = m_configuration->GetPages();
    m_missing.assign(list.size(), 0);
    m_missingTotal = 0;
    m_missingSearch.reset();
    for (const CLeftOutElement& element : m_configuration->GetLeftOutElements())
    {
        if (element.reason != CLeftOutElement::Reason::MissingTarget)
            continue;
        ++m_missingTotal;
        if (const CCommandPage* page = list.Find(element.page))
            ++m_missing[static_cast<size_t>(page - &list[0])];
    }
    if (!list.empty())
    {
        if (m_noPages.m_hWnd)
            m_noPages.ShowWindow(SW_HIDE);
        return;
    }
    if (!m_noPages.m_hWnd && !m_noPages.Create(m_hWnd, PageArea()))
        return;
    m_noPages.SetDocument(*m_configuration);
    m_noPages.ShowWindow(SW_SHOW);
}

size_t CViewContainer::MissingFound()
{
    if (m_missingTotal == 0)
        return 0;
    if (!m_missingSearch)
    {
        // The buttons as they were written, on a page of their own that only the search reads.
        CCommandPage missing;
        for (const CLeftOutElement& element : m_configuration->GetLeftOutElements())
            if (element.reason == CLeftOutElement::Reason::MissingTarget)
                missing.m_items.emplace_back(element.name, element.target);
        CNamedList<CCommandPage> pages;
        pages.AddIfAbsent(std::move(missing));
        m_missingSearch = std::make_unique<CCommandSearch>(pages);
    }
    return m_missingSearch->Find(m_search.GetText()).size();
}

void CViewContainer::UpdateNotice()
{
    if (m_noticeHeld || !m_hWnd)
        return;
    std::wstring sentence;
    if (IsSearching())
    {
        if (const size_t found = MissingFound())
            sentence = MissingText(found, L"that match", L"that matches");
    }
    else if (!m_pages.empty())
    {
        if (m_currentShown && m_current < m_missing.size() && m_missing[m_current] > 0)
            sentence = MissingText(m_missing[m_current], L"of this page", L"of this page");
    }
    else if (const size_t leftOut = m_configuration->GetLeftOutElements().size())
    {
        sentence = leftOut == 1 ? std::wstring(L"1 element of the file is not shown")
                                : GroupedNumber(leftOut) + L" elements of the file are not shown";
    }
    if (sentence.empty())
    {
        if (m_notice.IsShown())
        {
            m_notice.Hide();
            PlaceChildren();
        }
        return;
    }
    ShowLine(std::move(sentence), kLeftOutLink, m_showLeftOut);
}

void CViewContainer::ShowNotice(std::wstring sentence, std::wstring link, std::function<void()> follow)
{
    m_noticeHeld = true;
    ShowLine(std::move(sentence), std::move(link), std::move(follow));
}

void CViewContainer::ShowLine(std::wstring sentence, std::wstring link, std::function<void()> follow)
{
    if (!m_notice.m_hWnd && !m_notice.Create(m_hWnd))
        return;
    const bool shown = m_notice.IsShown();
    m_notice.Show(std::move(sentence), std::move(link), std::move(follow));
    if (shown)
        return;
    // Last in the area's tab order: after the page it speaks of.
    ::SetWindowPos(m_notice, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PlaceChildren();
}

RECT CViewContainer::PageArea() const
{
    RECT area{};
    if (m_hWnd)
        GetClientRect(&area);
    if (m_notice.IsShown())
        area.bottom = std::max(area.top, area.bottom - m_notice.Height());
    return area;
}

void CViewContainer::PlaceChildren()
{
    RECT client{};
    GetClientRect(&client);
    const RECT area = PageArea();
    m_areaSize = {client.right, client.bottom};
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        if (child != m_notice.m_hWnd)
            ::MoveWindow(child, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    }
    if (m_notice.IsShown())
        ::MoveWindow(m_notice, 0, area.bottom, client.right, client.bottom - area.bottom, TRUE);
    // A slide under way goes on over the new area rather than the one it started on.
    m_transition.Resize(area);
}

void CViewContainer::Reload(const CConfig& newConfiguration, CSimpleTabCtrl& tabs)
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
    m_noticeHeld = false;
    ShowPages(tabs, start);
    // Screen readers read the area's pages again: the windows they knew have gone.
    ::NotifyWinEvent(EVENT_OBJECT_REORDER, m_hWnd, OBJID_CLIENT, CHILDID_SELF);
    if (m_onSwitch && GetView(m_current))
        m_onSwitch(m_current);
    // Given back where it was: a page scrolled by the wheel stays scrolled.
    if (hadFocus)
        FocusPage(GetView(m_current), true);
    if (!IsSearching())
    {
        // The buttons last found point into the document that goes.
        m_search.SetConfig(newConfiguration);
        return;
    }
    // The search stays in front of the pages made again, and the keyboard on what it finds.
    const HWND focusNow = ::GetFocus();
    const bool onPage = focusNow && ::IsChild(m_hWnd, focusNow) && !m_search.HasKeyboard();
    if (m_focusBeforeSearch && !::IsWindow(m_focusBeforeSearch))
        m_focusBeforeSearch = nullptr;
    HidePages();
    ::SetWindowPos(m_search, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_search.SetConfig(newConfiguration);
    if (onPage)
        ::SetFocus(*m_search.GetResults());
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
    auto view = std::make_unique<CView>(m_configuration->GetPages()[index]);
    if (!view->Create(m_hWnd, PageArea()))
        return nullptr;
    view->SetOnStarted([this](const CCommandItem& item) { Started(item, false); });
    // As the user left it before the file was read again.
    if (page.focusedButton != CView::kNone && view->GetButtonCount() > 0)
        view->SetFocusedButton(std::min(page.focusedButton, view->GetButtonCount() - 1), false);
    view->SetScrollPosition(page.scrollPosition);
    page.view = std::move(view);
    return page.view.get();
}

bool CViewContainer::CanShowPage(unsigned index)
{
    return index < m_pages.size() && Build(index) != nullptr;
}

bool CViewContainer::SelectPage(unsigned index)
{
    if (!IsSearching())
        return SwitchTo(index);
    const bool hadKeyboard = m_search.HasKeyboard();
    LeaveSearch(false);
    // The chosen page slides in over the area the found buttons leave.
    const bool selected = SwitchTo(index);
    ShowCurrentPage();
    if (hadKeyboard)
        FocusPage(GetCurrentView());
    return selected;
}

bool CViewContainer::SwitchTo(unsigned index)
{
    if (index >= m_pages.size())
        return false;
    CView* outgoing = m_currentShown ? GetView(m_current) : nullptr;
    if (index == m_current && outgoing)
        return true;
    CView* incoming = Build(index);
    if (!incoming)
        return false;
    if (m_onSwitch)
        m_onSwitch(index);
    m_previous = m_current;
    m_current = index;
    m_currentShown = true;
    // The line says what the incoming page leaves out, before the slide sets out over the area.
    m_noticeHeld = false;
    UpdateNotice();
    // The keyboard follows the page: focus left on the outgoing page would end up hidden.
    const HWND focus = ::GetFocus();
    const bool hadFocus = outgoing && focus && (focus == *outgoing || ::IsChild(*outgoing, focus));
    ::EnableWindow(*incoming, TRUE);
    if (outgoing)
        m_transition.Start(*outgoing, *incoming, m_previous < m_current ? SlideUp : SlideDown);
    else
        ::ShowWindow(*incoming, SW_SHOW);
    if (hadFocus)
        FocusPage(incoming);
    // The outgoing page takes no input while it slides away, and Tab skips it.
    if (outgoing)
        ::EnableWindow(*outgoing, FALSE);
    return true;
}

void CViewContainer::FocusPage(CView* view, bool keepPlace)
{
    if (view && view->TakeFocus(keepPlace))
        return;
    // Nothing to press on the page: the control before the page area (the tab menu) takes it,
    // never a window out of sight, from which the dialog manager would look for mnemonics.
    HWND before = ::GetWindow(m_hWnd, GW_HWNDPREV);
    while (before && (!(::GetWindowLongPtrW(before, GWL_STYLE) & WS_TABSTOP) || !::IsWindowVisible(before) ||
                      !::IsWindowEnabled(before)))
        before = ::GetWindow(before, GW_HWNDPREV);
    ::SetFocus(before ? before : m_hWnd);
}

bool CViewContainer::FocusShownPage()
{
    CView* shown = IsSearching() ? m_search.GetResults() : m_currentShown ? GetCurrentView() : nullptr;
    return shown && shown->TakeFocus();
}

bool CViewContainer::PreTranslate(const MSG& msg)
{
    const bool modifiers = ::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0;
    switch (msg.message)
    {
    case WM_CHAR:
    {
        const wchar_t c = static_cast<wchar_t>(msg.wParam);
        if (c == L'\b')
        {
            if (!IsSearching())
                return false;
            TakeBackFromSearch();
            return true;
        }
        // Enter, Tab and the other control characters keep their meaning; Ctrl with a letter
        // types one of them.
        if (c < L' ' || c == 0x7F)
            return false;
        // A blank alone is the space bar pressing a button, not a search; on Auto Close and Quit
        // it stays theirs while a search is on too.
        if (IsBlank(c) && (!IsSearching() || IsButtonControl(msg.hwnd)))
            return false;
        if (IsSearching())
            m_search.Add(c);
        else
            StartSearch(c);
        UpdateNotice();
        return true;
    }
    case WM_KEYDOWN:
        if (!IsSearching())
            return false;
        if (msg.wParam == VK_ESCAPE)
        {
            EndSearch();
            return true;
        }
        // The blank is typed: the bar does not press the focused button found.
        if (msg.wParam == VK_SPACE && !modifiers && !IsButtonControl(msg.hwnd))
        {
            ::TranslateMessage(&msg);
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool CViewContainer::MakeSearch()
{
    if (m_search.GetResults())
        return true;
    if (!m_search.Make(m_hWnd))
        return false;
    m_search.GetResults()->SetOnStarted([this](const CCommandItem& item) { Started(item, true); });
    return true;
}

bool CViewContainer::PrepareSearch()
{
    // The names only: the search's windows wait for the first search, so that a window never
    // searched in holds none.
    return m_hWnd && m_search.Prepare();
}

void CViewContainer::StartSearch(wchar_t character)
{
    if (!MakeSearch())
        return;
    const RECT area = PageArea();
    ::MoveWindow(m_search, area.left, area.top, area.right - area.left, area.bottom - area.top, FALSE);
    // Found before it shows, so that it is drawn once; in front before the pages go, so that
    // their going leaves nothing behind to draw.
    if (!m_search.Add(character))
        return;
    m_searching = true;
    m_noticeHeld = false;
    m_focusBeforeSearch = ::GetFocus();
    ::SetWindowPos(m_search, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    HidePages();
    // The keyboard on the first button found, so that Enter launches it.
    ::SetFocus(*m_search.GetResults());
}

void CViewContainer::Started(const CCommandItem& item, bool fromSearch)
{
    // Counted for the order of the next searches, unless the file keeps its own order.
    if (m_useCounts && !FindsInFileOrder(m_configuration->GetSettings()))
        m_useCounts->Count(CUseCounts::KeyOf(item), CUseCounts::Now());
    // The next visit starts clean: a button found and started ends the search, and the page of
    // before comes back. Once the key or click has been handled: the character its key made is
    // still on its way to the buttons found, and the dialog manager must not meet it in a window
    // out of sight.
    if (fromSearch)
        PostMessage(kEndSearch);
}

LRESULT CViewContainer::OnEndSearch(UINT, WPARAM, LPARAM, BOOL&)
{
    EndSearch();
    return 0;
}

void CViewContainer::TakeBackFromSearch()
{
    m_search.TakeBack();
    // Past the first character the search ends, as Escape ends it.
    if (m_search.GetText().empty())
        EndSearch();
    else
        UpdateNotice();
}

void CViewContainer::EndSearch()
{
    if (!IsSearching())
        return;
    const bool hadKeyboard = m_search.HasKeyboard();
    LeaveSearch(ShowCurrentPage());
    if (!hadKeyboard)
        return;
    // Back where the keyboard was, else on the page, else on the control before the page area.
    const HWND before = m_focusBeforeSearch;
    if (before && ::IsWindow(before) && ::IsWindowVisible(before) && ::IsWindowEnabled(before))
        ::SetFocus(before);
    else
        FocusPage(GetCurrentView());
}

void CViewContainer::HidePages()
{
    // A slide under way goes on out of sight. The search covers the area already: nothing
    // behind the pages needs drawing.
    for (const Page& page : m_pages)
    {
        if (page.view && ::IsWindowVisible(*page.view))
            ::SetWindowPos(*page.view, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
}

bool CViewContainer::ShowCurrentPage()
{
    CView* current = m_currentShown ? GetCurrentView() : nullptr;
    if (!current)
        return false;
    ::SetWindowPos(*current, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    RECT page{};
    ::GetWindowRect(*current, &page);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&page), 2);
    const RECT area = PageArea();
    return ::EqualRect(&page, &area) != FALSE;
}

void CViewContainer::LeaveSearch(bool covered)
{
    m_searching = false;
    // Covered by the page come back, it goes without anything to draw behind it.
    ::SetWindowPos(m_search, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (covered ? SWP_NOREDRAW : 0));
    m_search.Clear();
    // The line speaks of the page again.
    m_noticeHeld = false;
    UpdateNotice();
}

LRESULT CViewContainer::OnFocusOnPageAway(UINT, WPARAM, LPARAM, BOOL&)
{
    const HWND focus = ::GetFocus();
    if (IsSearching())
    {
        // Under the search the buttons found are the ones to press.
        if (focus && ::IsChild(m_hWnd, focus) && !m_search.HasKeyboard())
            ::SetFocus(*m_search.GetResults());
        return 0;
    }
    CView* shown = GetView(m_current);
    if (shown && focus && ::IsChild(m_hWnd, focus) && focus != *shown)
        FocusPage(shown);
    return 0;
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
    PlaceChildren();
    return 0;
}

LRESULT CViewContainer::OnDpiChangedAfterParent(UINT, WPARAM, LPARAM, BOOL&)
{
    PlaceChildren();
    return 0;
}
