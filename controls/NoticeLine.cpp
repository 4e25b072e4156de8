#include "controls/NoticeLine.h"
#include <windowsx.h>
#include <algorithm>
#include "accessibility/AccessibleList.h"
#include "drawing/DrawingResources.h"
#include "drawing/FocusFrame.h"
#include "framework/Dpi.h"
#include "framework/FillSolid.h"

namespace
{
// At 96 DPI: the text in line with the page's buttons, a little room above and below it.
const int kMargin = 15;
const int kPadding = 6;
const int kGap = 10;  // between the sentence and the link
const int kFocusInset = 2;

int TextWidth(HDC dc, HFONT font, const std::wstring& text)
{
    CSelectObject selected(dc, font);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    return extent.cx;
}
}

// What screen readers see of the line: a text named after its sentence, holding the link, which
// takes the keyboard and opens as its default action.
class CNoticeAccessible final : public CAccessibleList
{
public:
    explicit CNoticeAccessible(CNoticeLine* line) : CAccessibleList(line->m_hWnd), m_line(line) {}

private:
    size_t Count() const override { return m_line->GetLink().empty() ? 0 : 1; }
    std::wstring NameOf(size_t item) const override { return item == kSelf ? m_line->GetSentence() : m_line->GetLink(); }
    LONG RoleOf(size_t item) const override { return item == kSelf ? ROLE_SYSTEM_STATICTEXT : ROLE_SYSTEM_LINK; }
    LONG StateOf(size_t item) const override
    {
        if (item == kSelf)
            return (::IsWindowVisible(Window()) ? 0 : STATE_SYSTEM_INVISIBLE) | STATE_SYSTEM_READONLY;
        return STATE_SYSTEM_LINKED | (HasFocus() ? STATE_SYSTEM_FOCUSED : 0) |
               (m_line->IsLinkHot() ? STATE_SYSTEM_HOTTRACKED : 0) | (OutOfSight(item) ? STATE_SYSTEM_OFFSCREEN : 0);
    }
    RECT RectOf(size_t) const override { return m_line->LinkRect(); }
    size_t ItemAt(POINT point) const override
    {
        const RECT link = m_line->LinkRect();
        return ::PtInRect(&link, point) && Count() ? 0 : kNoItem;
    }
    size_t FocusedItem() const override { return Count() ? 0 : kSelf; }
    // The link says where it leads; the sentence says why.
    std::wstring DescriptionOf(size_t item) const override { return item == kSelf ? std::wstring() : m_line->GetSentence(); }
    std::wstring DefaultActionOf(size_t) const override { return L"Open"; }
    void DoDefaultAction(size_t) override
    {
        // Once the reader's call has returned: what the link opens must not keep it waiting.
        ::PostMessageW(Window(), CNoticeLine::kFollow, 0, 0);
    }
    void Select(size_t, long flags) override
    {
        if (flags & SELFLAG_TAKEFOCUS)
            ::SetFocus(Window());
    }

    CNoticeLine* m_line;  // not owned: used only while connected
};

CNoticeLine::CNoticeLine() = default;

CNoticeLine::~CNoticeLine()
{
    if (m_accessible)
        m_accessible->Disconnect();
}

HWND CNoticeLine::Create(HWND parent)
{
    return CBufferedPaintWindowImpl<CNoticeLine>::Create(parent, RECT{0, 0, 0, 0}, nullptr, WS_CHILD | WS_TABSTOP);
}

UINT CNoticeLine::Dpi() const
{
    return GetWindowDpi(m_hWnd);
}

void CNoticeLine::Show(std::wstring sentence, std::wstring link, std::function<void()> follow)
{
    m_follow = std::move(follow);
    if (!m_hWnd)
        return;
    const bool changed = sentence != m_sentence || link != m_link;
    m_sentence = std::move(sentence);
    m_link = std::move(link);
    // Only a link is a stop for the keyboard.
    const LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, m_link.empty() ? style & ~WS_TABSTOP : style | WS_TABSTOP);
    if (changed)
    {
        SetWindowText(m_sentence.c_str());
        Invalidate(FALSE);
    }
    if (!IsShown())
        ShowWindow(SW_SHOWNA);
    else if (changed)
        // Readers hear the new words of a line already in sight.
        ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, m_hWnd, OBJID_CLIENT, CHILDID_SELF);
}

void CNoticeLine::Hide()
{
    if (!IsShown())
        return;
    // The keyboard does not stay on a line out of sight.
    if (::GetFocus() == m_hWnd)
    {
        const HWND root = ::GetAncestor(m_hWnd, GA_ROOT);
        const HWND before = ::GetNextDlgTabItem(root, m_hWnd, TRUE);
        ::SetFocus(before && before != m_hWnd ? before : root);
    }
    ShowWindow(SW_HIDE);
}

bool CNoticeLine::IsShown() const
{
    // Its own state: the main window may not be shown yet.
    return m_hWnd && (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_VISIBLE);
}

int CNoticeLine::Height() const
{
    const UINT dpi = Dpi();
    CWindowDC dc(m_hWnd);
    CSelectObject font(dc, CDrawingResources::Instance().FontsAt(dpi).notice);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    return metrics.tmHeight + 2 * ScaleForDpi(kPadding, dpi);
}

CNoticeLine::Layout CNoticeLine::Measure(HDC dc) const
{
    const UINT dpi = Dpi();
    const CDrawingResources::Fonts& fonts = CDrawingResources::Instance().FontsAt(dpi);
    RECT client{};
    GetClientRect(&client);
    const int margin = ScaleForDpi(kMargin, dpi);
    const int room = std::max(0, static_cast<int>(client.right) - 2 * margin);
    const int linkWidth = m_link.empty() ? 0 : std::min(room, TextWidth(dc, fonts.noticeLink, m_link));
    const int gap = m_link.empty() ? 0 : ScaleForDpi(kGap, dpi);
    const int sentenceWidth = std::min(std::max(0, room - linkWidth - gap), TextWidth(dc, fonts.notice, m_sentence));
    Layout layout{};
    layout.sentence = RECT{margin, client.top, margin + sentenceWidth, client.bottom};
    const int linkLeft = margin + sentenceWidth + (sentenceWidth > 0 ? gap : 0);
    layout.link = m_link.empty() ? RECT{} : RECT{linkLeft, client.top, linkLeft + linkWidth, client.bottom};
    return layout;
}

RECT CNoticeLine::LinkRect() const
{
    if (!m_hWnd || m_link.empty())
        return RECT{};
    CWindowDC dc(m_hWnd);
    RECT link = Measure(dc).link;
    // As high as the text, round which the focus mark is drawn.
    const int padding = ScaleForDpi(kPadding, Dpi());
    link.top += padding;
    link.bottom -= padding;
    return link;
}

void CNoticeLine::DoPaint(HDC dc, const RECT& rect)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    const CDrawingResources::Fonts& fonts = resources.FontsAt(Dpi());
    FillSolid(dc, rect, resources.pageBackColor);
    RECT client{};
    GetClientRect(&client);
    {
        // A hairline above sets the line off from the page.
        CSelectObject pen(dc, resources.separator.linePen);
        ::MoveToEx(dc, client.left, client.top, nullptr);
        ::LineTo(dc, client.right, client.top);
    }
    const Layout layout = Measure(dc);
    const int previousMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF previousColour = ::GetTextColor(dc);
    {
        CSelectObject font(dc, fonts.notice);
        ::SetTextColor(dc, resources.notice.textColor);
        RECT sentence = layout.sentence;
        // A sentence that fits is drawn whole: a last letter may lean past its advance.
        const bool fits = layout.sentence.right - layout.sentence.left >= TextWidth(dc, fonts.notice, m_sentence);
        ::DrawTextW(dc, m_sentence.c_str(), static_cast<int>(m_sentence.size()), &sentence,
                    DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | (fits ? DT_NOCLIP : DT_END_ELLIPSIS));
    }
    if (!m_link.empty())
    {
        CSelectObject font(dc, fonts.noticeLink);
        ::SetTextColor(dc, resources.notice.linkColor);
        RECT link = layout.link;
        ::DrawTextW(dc, m_link.c_str(), static_cast<int>(m_link.size()), &link,
                    DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        const bool focusMark = ::GetFocus() == m_hWnd && !(::SendMessageW(m_hWnd, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
        if (focusMark)
        {
            RECT frame = LinkRect();
            const int inset = ScaleForDpi(kFocusInset, Dpi());
            ::InflateRect(&frame, inset, inset);
            DrawFocusFrame(dc, frame, resources.notice.linkColor);
        }
    }
    ::SetTextColor(dc, previousColour);
    ::SetBkMode(dc, previousMode);
}

LRESULT CNoticeLine::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Invalidate(FALSE);
    return 0;
}

bool CNoticeLine::OnLink(LPARAM lParam) const
{
    const RECT link = LinkRect();
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return ::PtInRect(&link, point) != FALSE;
}

void CNoticeLine::SetHot(bool hot)
{
    if (hot == m_hot)
        return;
    m_hot = hot;
    const RECT link = LinkRect();
    ::InvalidateRect(m_hWnd, &link, FALSE);
}

LRESULT CNoticeLine::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (!m_tracking)
        m_tracking = TrackMouseLeave();
    SetHot(OnLink(lParam));
    return 0;
}

LRESULT CNoticeLine::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_tracking = false;
    SetHot(false);
    return 0;
}

LRESULT CNoticeLine::OnSetCursor(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The hand over the link, as over a link anywhere in Windows.
    if (!m_hot)
    {
        handled = FALSE;
        return 0;
    }
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    return TRUE;
}

LRESULT CNoticeLine::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (!OnLink(lParam))
        return 0;
    m_pressed = true;
    ::SetFocus(m_hWnd);
    ::SetCapture(m_hWnd);
    return 0;
}

LRESULT CNoticeLine::OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (!m_pressed)
        return 0;
    m_pressed = false;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // Let go off the link, nothing is followed, as with a button.
    if (OnLink(lParam))
        PostMessage(kFollow);
    return 0;
}

LRESULT CNoticeLine::OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    m_pressed = false;
    return 0;
}

LRESULT CNoticeLine::OnGetDlgCode(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // Enter follows the link rather than pressing the dialog's default button.
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    const bool enter = message && message->message == WM_KEYDOWN && message->wParam == VK_RETURN;
    return enter ? DLGC_WANTMESSAGE : 0;
}

LRESULT CNoticeLine::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    const bool modifiers = ::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0 || ::GetKeyState(VK_SHIFT) < 0;
    if ((wParam != VK_RETURN && wParam != VK_SPACE) || modifiers || m_link.empty())
    {
        handled = FALSE;
        return 0;
    }
    PostMessage(kFollow);
    return 0;
}

LRESULT CNoticeLine::OnFocus(UINT message, WPARAM, LPARAM, BOOL&)
{
    const RECT link = LinkRect();
    RECT frame = link;
    const int inset = 2 * ScaleForDpi(kFocusInset, Dpi());
    ::InflateRect(&frame, inset, inset);
    ::InvalidateRect(m_hWnd, &frame, FALSE);
    if (message == WM_SETFOCUS && !m_link.empty())
        ::NotifyWinEvent(EVENT_OBJECT_FOCUS, m_hWnd, OBJID_CLIENT, CAccessibleList::ChildId(0));
    return 0;
}

LRESULT CNoticeLine::OnUpdateUiState(UINT, WPARAM, LPARAM, BOOL& handled)
{
    Invalidate(FALSE);
    handled = FALSE;
    return 0;
}

LRESULT CNoticeLine::OnGetObject(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    return AnswerGetObject(m_accessible, [this] { return MakeComObject<CNoticeAccessible>(this); }, wParam, lParam, handled);
}

void CNoticeLine::Follow()
{
    if (m_follow && !m_link.empty())
    {
        // A copy: what it opens may show another line, which replaces this one's.
        const std::function<void()> follow = m_follow;
        follow();
    }
}

LRESULT CNoticeLine::OnFollow(UINT, WPARAM, LPARAM, BOOL&)
{
    Follow();
    return 0;
}

LRESULT CNoticeLine::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (m_accessible)
        m_accessible->Disconnect();
    handled = FALSE;
    return 0;
}
