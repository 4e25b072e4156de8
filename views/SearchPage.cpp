#include "views/SearchPage.h"
#include <algorithm>
#include <utility>
#include <vector>
#include "drawing/DrawingResources.h"
#include "framework/Characters.h"
#include "framework/Dpi.h"
#include "framework/FillSolid.h"
#include "framework/NumberText.h"
#include "icons/IconCache.h"

namespace
{
// The line above the found buttons, at 96 DPI: as high as a tab, its texts in line with the
// buttons' left and right edges.
const int kHeaderHeight = 40;
const int kMargin = 15;
const int kGap = 12;  // between the typed text and the count
const int kCaretWidth = 1;
// More buttons than a screen shows at once.
const size_t kFirstPictures = 16;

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

CSearchPage::CSearchPage(const CConfig& config, const CUseCounts* useCounts)
    : m_config(&config), m_useCounts(useCounts)
{
}

CSearchPage::~CSearchPage() = default;

bool CSearchPage::Make(HWND parent)
{
    if (m_hWnd)
        return m_results != nullptr;
    RECT area{};
    ::GetClientRect(parent, &area);
    MakeFont(GetWindowDpi(parent));
    if (!CBufferedPaintWindowImpl<CSearchPage>::Create(parent, area, nullptr, WS_CHILD | WS_CLIPCHILDREN,
                                                       WS_EX_CONTROLPARENT))
        return false;
    auto results = std::make_unique<CView>(std::wstring(), std::vector<CView::Entry>());
    RECT below = area;
    below.top = std::min(below.bottom, HeaderRect().bottom);
    if (!results->Create(m_hWnd, below))
        return false;
    ::ShowWindow(*results, SW_SHOW);
    m_results = std::move(results);
    return true;
}

void CSearchPage::MakeFont(UINT dpi)
{
    // The message font, a quarter larger: what is typed reads at a glance.
    NONCLIENTMETRICSW metrics = GetNonClientMetricsForDpi(dpi);
    metrics.lfMessageFont.lfHeight = metrics.lfMessageFont.lfHeight * 5 / 4;
    m_textFont.Reset(::CreateFontIndirectW(&metrics.lfMessageFont));
}

RECT CSearchPage::HeaderRect() const
{
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    client.bottom = std::min<LONG>(client.bottom, ScaleForDpi(kHeaderHeight, GetWindowDpi(m_hWnd)));
    return client;
}

bool CSearchPage::HasKeyboard() const
{
    const HWND focus = ::GetFocus();
    return m_hWnd && focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
}

bool CSearchPage::Add(wchar_t character)
{
    // A pair's second half comes only after its first, which is taken only where both fit: the
    // bound never keeps half a character.
    if (IsLowSurrogate(character) && (m_text.empty() || !IsHighSurrogate(m_text.back())))
        return false;
    if (m_text.size() + (IsHighSurrogate(character) ? 2 : 1) > kLongestText)
    {
        ::MessageBeep(MB_OK);
        return false;
    }
    if (!m_search)
        m_search = std::make_unique<CCommandSearch>(m_config->GetPages(), CCommandSearch::Later);
    // What the idle passes have not folded yet, this key does.
    m_search->FoldSome(static_cast<size_t>(-1));
    m_text += character;
    Update();
    return true;
}

bool CSearchPage::Prepare()
{
    // About a millisecond's work a slice, so that a key that comes meanwhile waits no longer.
    constexpr size_t kSlice = 4000;
    if (!m_search)
        m_search = std::make_unique<CCommandSearch>(m_config->GetPages(), CCommandSearch::Later);
    return !m_search->FoldSome(kSlice);
}

void CSearchPage::TakeBack()
{
    if (m_text.empty())
        return;
    size_t length = m_text.size() - 1;
    if (length > 0 && IsLowSurrogate(m_text[length]) && IsHighSurrogate(m_text[length - 1]))
        --length;
    m_text.resize(length);
    if (!m_text.empty())
        Update();
}

void CSearchPage::Clear()
{
    m_text.clear();
}

void CSearchPage::Update()
{
    const CNamedList<CCommandPage>& pages = m_config->GetPages();
    const CUseCounts* order = FindsInFileOrder(m_config->GetSettings()) ? nullptr : m_useCounts;
    const std::vector<CCommandSearch::Found> found = m_search->Find(m_text, order);
    std::vector<CView::Entry> entries;
    entries.reserve(found.size());
    for (const CCommandSearch::Found& position : found)
    {
        const CCommandPage& page = pages[position.page];
        entries.push_back(CView::Entry{&page.m_items[position.item], &page.m_name});
    }
    m_found = entries.size();
    // The pictures of the first buttons found are asked for now, while the window is made
    // ready to show them: those the icon worker has by the first paint are drawn in it, with no
    // second paint for them.
    const size_t inSight = std::min<size_t>(entries.size(), kFirstPictures);
    for (size_t i = 0; i < inSight; ++i)
    {
        HICON icon = nullptr;
        IconCache::Find(*entries[i].item, m_results->IconSize(), nullptr, 0, &icon);
    }
    m_results->SetEntries(kLabel + m_text, std::move(entries));
    const RECT header = HeaderRect();
    ::InvalidateRect(m_hWnd, &header, FALSE);
}

void CSearchPage::SetConfig(const CConfig& config)
{
    m_config = &config;
    m_search.reset();
    if (m_text.empty())
    {
        // The buttons last found point into the document that goes.
        if (m_results)
            m_results->SetEntries(std::wstring(), {});
        return;
    }
    m_search = std::make_unique<CCommandSearch>(config.GetPages());
    Update();
}

LRESULT CSearchPage::OnDpiChangedAfterParent(UINT, WPARAM, LPARAM, BOOL&)
{
    MakeFont(GetWindowDpi(m_hWnd));
    PlaceResults();
    return 0;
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
    const UINT dpi = GetWindowDpi(m_hWnd);
    FillSolid(dc, rect, resources.pageBackColor);
    RECT header = HeaderRect();
    header.left += ScaleForDpi(kMargin, dpi);
    header.right -= ScaleForDpi(kMargin, dpi);
    if (header.right <= header.left)
        return;
    const int previousMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF previousColour = ::GetTextColor(dc);

    // How many were found, at the right.
    const std::wstring count = CountText(m_found);
    int countWidth = 0;
    {
        CSelectObject font(dc, resources.FontsAt(dpi).separator);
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
    text.right = std::max<LONG>(text.left, header.right - countWidth - ScaleForDpi(kGap, dpi));
    const int labelWidth = std::min<int>(TextWidth(dc, kLabel, std::size(kLabel) - 1), text.right - text.left);
    ::DrawTextW(dc, kLabel, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    text.left += labelWidth;
    const int caretWidth = std::max(1, ScaleForDpi(kCaretWidth, dpi));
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
