#include "views/SearchPage.h"
#include <algorithm>
#include <utility>
#include <vector>
#include "drawing/DrawingResources.h"
#include "framework/Characters.h"
#include "framework/Dpi.h"
#include "framework/FillSolid.h"
#include "framework/NumberText.h"
#include "views/ViewContainer.h"

namespace
{
// The line above the found buttons, at 96 DPI: as high as a tab, its texts in line with the
// buttons' left and right edges.
const int kHeaderHeight = 40;
const int kMargin = 15;
const int kGap = 12;  // between the typed text and the count
const int kCaretWidth = 1;

const wchar_t kLabel[] = L"Search: ";
const wchar_t kEllipsis[] = L"\x2026";

std::wstring CountText(size_t found)
{
    if (found == 0)
        return L"No button found";
    return GroupedNumber(found) + (found == 1 ? L" button" : L" buttons");
}

int TextWidth(HDC dc, const wchar_t* text, size_t length)
{
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text, static_cast<int>(length), &extent);
    return extent.cx;
}

// The end of `text` that fits in `width` after an ellipsis, or the whole text when it fits: the
// last characters typed are the ones to see.
std::wstring TailThatFits(HDC dc, const std::wstring& text, int width)
{
    if (TextWidth(dc, text.c_str(), text.size()) <= width)
        return text;
    const int room = width - TextWidth(dc, kEllipsis, 1);
    // The fewest characters dropped from the front that leave a tail within the room.
    size_t low = 0;
    size_t high = text.size();
    while (low < high)
    {
        const size_t drop = (low + high) / 2;
        if (TextWidth(dc, text.c_str() + drop, text.size() - drop) <= room)
            high = drop;
        else
            low = drop + 1;
    }
    // Never half a character: the tail starts on a whole one.
    if (low < text.size() && IsLowSurrogate(text[low]))
        ++low;
    return kEllipsis + text.substr(low);
}
}

CSearchPage::CSearchPage(CViewContainer& container, const CConfig& config) : m_container(container), m_config(&config)
{
}

CSearchPage::~CSearchPage() = default;

bool CSearchPage::EnsureWindow()
{
    if (m_hWnd)
        return m_results != nullptr;
    RECT area{};
    ::GetClientRect(m_container, &area);
    if (!m_dpi)
        m_dpi = GetWindowDpi(m_container);
    MakeFont();
    if (!CBufferedPaintWindowImpl<CSearchPage>::Create(m_container, area, nullptr, WS_CHILD | WS_CLIPCHILDREN,
                                                       WS_EX_CONTROLPARENT))
        return false;
    auto results = std::make_unique<CView>(std::wstring(), std::vector<CView::Entry>());
    RECT below = area;
    below.top = std::min(below.bottom, HeaderRect().bottom);
    if (!results->Create(m_hWnd, below, m_dpi))
        return false;
    ::ShowWindow(*results, SW_SHOW);
    m_results = std::move(results);
    return true;
}

void CSearchPage::MakeFont()
{
    // The message font, a quarter larger: what is typed reads at a glance.
    NONCLIENTMETRICSW metrics = GetNonClientMetricsForDpi(m_dpi);
    metrics.lfMessageFont.lfHeight = metrics.lfMessageFont.lfHeight * 5 / 4;
    m_textFont.Reset(::CreateFontIndirectW(&metrics.lfMessageFont));
}

RECT CSearchPage::HeaderRect() const
{
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    client.bottom = std::min<LONG>(client.bottom, ScaleForDpi(kHeaderHeight, m_dpi));
    return client;
}

bool CSearchPage::PreTranslate(const MSG& msg)
{
    const bool modifiers = ::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0;
    switch (msg.message)
    {
    case WM_CHAR:
    {
        const wchar_t c = static_cast<wchar_t>(msg.wParam);
        if (c == L'\b')
        {
            if (!m_on)
                return false;
            Erase();
            return true;
        }
        // Enter, Tab and the other control characters keep their meaning; Ctrl with a letter
        // types one of them.
        if (c < L' ' || c == 0x7F)
            return false;
        // A blank alone is the space bar pressing a button, not a search.
        if (!m_on && IsBlank(c))
            return false;
        Type(c);
        return true;
    }
    case WM_KEYDOWN:
        if (!m_on)
            return false;
        if (msg.wParam == VK_ESCAPE)
        {
            End();
            return true;
        }
        // The blank is typed: the bar does not press the focused button.
        if (msg.wParam == VK_SPACE && !modifiers)
        {
            ::TranslateMessage(&msg);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void CSearchPage::Type(wchar_t character)
{
    if (m_text.size() >= kLongestText)
    {
        ::MessageBeep(MB_OK);
        return;
    }
    m_text += character;
    if (m_on)
    {
        Update();
        return;
    }
    if (!EnsureWindow())
    {
        m_text.clear();
        return;
    }
    if (!m_search)
        m_search = std::make_unique<CCommandSearch>(m_config->GetPages());
    m_focusBefore = ::GetFocus();
    m_on = true;
    // Found before it shows, so that it is drawn once; in front before the pages go, so that
    // their going leaves nothing behind to draw.
    Update();
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    HidePages();
    // The keyboard on the first button found, so that Enter launches it.
    ::SetFocus(*m_results);
}

void CSearchPage::Erase()
{
    size_t length = m_text.size() - 1;
    if (length > 0 && IsLowSurrogate(m_text[length]) && IsHighSurrogate(m_text[length - 1]))
        --length;
    m_text.resize(length);
    if (m_text.empty())
        End();
    else
        Update();
}

void CSearchPage::Update()
{
    const CNamedList<CCommandPage>& pages = m_config->GetPages();
    const std::vector<CCommandSearch::Found> found = m_search->Find(m_text);
    std::vector<CView::Entry> entries;
    entries.reserve(found.size());
    for (const CCommandSearch::Found& position : found)
    {
        const CCommandPage& page = pages[position.page];
        entries.push_back(CView::Entry{&page.m_items[position.item], &page.m_name});
    }
    m_found = entries.size();
    m_results->SetEntries(kLabel + m_text, std::move(entries));
    const RECT header = HeaderRect();
    ::InvalidateRect(m_hWnd, &header, FALSE);
}

void CSearchPage::HidePages()
{
    // A slide under way goes on out of sight. This window covers the area already: nothing
    // behind the pages needs drawing.
    for (unsigned index = 0; index < m_container.GetPageCount(); ++index)
    {
        if (CView* view = m_container.GetView(index))
            if (::IsWindowVisible(*view))
                ::SetWindowPos(*view, nullptr, 0, 0, 0, 0,
                               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
}

bool CSearchPage::ShowCurrentPage()
{
    CView* current = m_container.GetCurrentView();
    if (!current)
        return false;
    ::SetWindowPos(*current, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    RECT page{};
    ::GetWindowRect(*current, &page);
    ::MapWindowPoints(nullptr, m_container, reinterpret_cast<POINT*>(&page), 2);
    RECT area{};
    ::GetClientRect(m_container, &area);
    return ::EqualRect(&page, &area) != FALSE;
}

void CSearchPage::Leave(bool covered)
{
    m_on = false;
    // Covered by the page come back, it goes without anything to draw behind it.
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (covered ? SWP_NOREDRAW : 0));
    m_text.clear();
}

bool CSearchPage::HasKeyboard() const
{
    const HWND focus = ::GetFocus();
    return m_hWnd && focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
}

void CSearchPage::End()
{
    if (!m_on)
        return;
    const bool hadKeyboard = HasKeyboard();
    Leave(ShowCurrentPage());
    if (!hadKeyboard)
        return;
    // Back where the keyboard was, else on the page, else on the control before the page area.
    const HWND before = m_focusBefore;
    if (before && ::IsWindow(before) && ::IsWindowVisible(before) && ::IsWindowEnabled(before))
        ::SetFocus(before);
    else
        FocusCurrentPage();
}

void CSearchPage::FocusCurrentPage()
{
    CView* current = m_container.GetCurrentView();
    if (current && current->TakeFocus())
        return;
    // Never left on a window out of sight: the dialog manager would look for mnemonics from it.
    const HWND root = ::GetAncestor(m_container, GA_ROOT);
    const HWND before = ::GetNextDlgTabItem(root, m_container, TRUE);
    ::SetFocus(before ? before : root);
}

bool CSearchPage::SelectPage(unsigned index)
{
    if (!m_on)
        return m_container.SelectPage(index);
    const bool hadKeyboard = HasKeyboard();
    Leave(false);
    // The chosen page slides in over the area the found buttons leave.
    const bool selected = m_container.SelectPage(index);
    ShowCurrentPage();
    if (hadKeyboard)
        FocusCurrentPage();
    return selected;
}

void CSearchPage::SetConfig(const CConfig& config)
{
    m_config = &config;
    m_search.reset();
    if (!m_on)
    {
        // The buttons last found point into the document that goes.
        if (m_results)
            m_results->SetEntries(std::wstring(), {});
        return;
    }
    // The pages were made again, over this window, and the keyboard may have gone to one.
    const HWND focus = ::GetFocus();
    const bool onPage = focus && ::IsChild(m_container, focus) && !HasKeyboard();
    if (m_focusBefore && !::IsWindow(m_focusBefore))
        m_focusBefore = nullptr;
    HidePages();
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_search = std::make_unique<CCommandSearch>(config.GetPages());
    Update();
    if (onPage)
        ::SetFocus(*m_results);
}

void CSearchPage::SetDpi(UINT dpi)
{
    if (!dpi || dpi == m_dpi)
        return;
    m_dpi = dpi;
    if (!m_hWnd)
        return;
    MakeFont();
    if (m_results)
        m_results->SetDpi(dpi);
    PlaceResults();
}

void CSearchPage::PlaceResults()
{
    RECT client{};
    GetClientRect(&client);
    if (m_results)
    {
        const int top = std::min<int>(client.bottom, HeaderRect().bottom);
        ::MoveWindow(*m_results, 0, top, client.right, client.bottom - top, TRUE);
    }
    Invalidate(FALSE);
}

LRESULT CSearchPage::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    PlaceResults();
    return 0;
}

void CSearchPage::DoPaint(HDC dc, const RECT& rect)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    FillSolid(dc, rect, resources.pageBackColor);
    RECT header = HeaderRect();
    header.left += ScaleForDpi(kMargin, m_dpi);
    header.right -= ScaleForDpi(kMargin, m_dpi);
    if (header.right <= header.left)
        return;
    const int previousMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF previousColour = ::GetTextColor(dc);

    // How many were found, at the right.
    const std::wstring count = CountText(m_found);
    int countWidth = 0;
    {
        CSelectObject font(dc, resources.FontsAt(m_dpi).separator);
        ::SetTextColor(dc, resources.separator.textColor);
        countWidth = std::min<int>(TextWidth(dc, count.c_str(), count.size()), header.right - header.left);
        RECT countRect = header;
        ::DrawTextW(dc, count.c_str(), static_cast<int>(count.size()), &countRect,
                    DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }

    // The label and what was typed, its end in sight however long it is, and a caret after it.
    CSelectObject font(dc, m_textFont);
    ::SetTextColor(dc, resources.pageTextColor);
    RECT text = header;
    text.right = std::max<LONG>(text.left, header.right - countWidth - ScaleForDpi(kGap, m_dpi));
    const int labelWidth = std::min<int>(TextWidth(dc, kLabel, std::size(kLabel) - 1), text.right - text.left);
    ::DrawTextW(dc, kLabel, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    text.left += labelWidth;
    const int caretWidth = std::max(1, ScaleForDpi(kCaretWidth, m_dpi));
    const std::wstring shown = TailThatFits(dc, m_text, std::max<int>(0, text.right - text.left - caretWidth));
    RECT typed = text;
    ::DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &typed,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    const int caretLeft = std::min<int>(text.left + TextWidth(dc, shown.c_str(), shown.size()), text.right - caretWidth);
    const int middle = (header.top + header.bottom) / 2;
    const RECT caret{caretLeft, middle - metrics.tmHeight / 2, caretLeft + caretWidth, middle + metrics.tmHeight / 2};
    FillSolid(dc, caret, resources.pageTextColor);

    ::SetTextColor(dc, previousColour);
    ::SetBkMode(dc, previousMode);
}
