#include "views/NoPagesNote.h"
#include <algorithm>
#include "accessibility/AccessibleList.h"
#include "config/Config.h"
#include "drawing/DrawingResources.h"
#include "framework/AsciiCase.h"
#include "framework/Dpi.h"
#include "framework/FillSolid.h"
#include "framework/NumberText.h"

namespace
{
// At 96 DPI: the text in line with where a page's buttons stand.
const int kMargin = 15;
const int kTop = 20;
const int kGap = 10;  // between paragraphs

// A whole file of one page, and a page to add to any file.
const wchar_t kExample[] = L"<CommandPage name=\"Tools\"><Button name=\"Notepad\" cmd=\"notepad.exe\"/></CommandPage>";
const size_t kHeading = 0;
const size_t kExampleParagraph = 2;

const UINT kFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_LEFT;

std::wstring FileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
}

// What screen readers see of the note: its paragraphs as texts, in order, none a stop for the
// keyboard.
class CNoPagesAccessible final : public CAccessibleList
{
public:
    explicit CNoPagesAccessible(CNoPagesNote* note) : CAccessibleList(note->m_hWnd), m_note(note) {}

private:
    size_t Count() const override { return m_note->GetParagraphs().size(); }
    std::wstring NameOf(size_t item) const override
    {
        return item == kSelf ? m_note->GetParagraphs().at(kHeading) : m_note->GetParagraphs().at(item);
    }
    LONG RoleOf(size_t item) const override { return item == kSelf ? ROLE_SYSTEM_PANE : ROLE_SYSTEM_STATICTEXT; }
    LONG StateOf(size_t item) const override
    {
        if (item == kSelf)
            return ::IsWindowVisible(Window()) ? 0 : STATE_SYSTEM_INVISIBLE;
        return STATE_SYSTEM_READONLY | (OutOfSight(item) ? STATE_SYSTEM_OFFSCREEN : 0);
    }
    bool IsFocusable(size_t) const override { return false; }
    RECT RectOf(size_t item) const override { return m_note->ParagraphRect(item); }
    size_t ItemAt(POINT point) const override
    {
        for (size_t item = 0; item < Count(); ++item)
        {
            const RECT rect = RectOf(item);
            if (::PtInRect(&rect, point))
                return item;
        }
        return kNoItem;
    }
    size_t FocusedItem() const override { return kSelf; }
    std::wstring DefaultActionOf(size_t) const override { return std::wstring(); }
    void DoDefaultAction(size_t) override {}
    void Select(size_t, long) override {}

    CNoPagesNote* m_note;  // not owned: used only while connected
};

CNoPagesNote::CNoPagesNote() = default;

CNoPagesNote::~CNoPagesNote()
{
    if (m_accessible)
        m_accessible->Disconnect();
}

HWND CNoPagesNote::Create(HWND parent, const RECT& area)
{
    return CBufferedPaintWindowImpl<CNoPagesNote>::Create(parent, area, nullptr, WS_CHILD);
}

void CNoPagesNote::SetDocument(const CConfig& document)
{
    const std::wstring file = FileNameOf(document.GetReport().file);
    size_t elsewhere = 0;
    for (const CLeftOutElement& element : document.GetLeftOutElements())
        if (element.reason == CLeftOutElement::Reason::OtherComputer && AsciiCase::Equal(element.element, L"CommandPage"))
            ++elsewhere;
    m_paragraphs.clear();
    if (elsewhere == 0)
    {
        m_paragraphs.push_back(file + L" has no pages.");
        m_paragraphs.push_back(L"A page is a CommandPage element that holds its buttons. Add one to the file; "
                               L"this line alone makes a whole file of one page:");
    }
    else
    {
        m_paragraphs.push_back(file + L" has no pages for this computer, " + document.GetComputerName() + L".");
        m_paragraphs.push_back((elsewhere == 1 ? std::wstring(L"Its one page is for another computer.")
                                               : L"Its " + GroupedNumber(elsewhere) + L" pages are for other computers.") +
                               L" A page without a Computer attribute shows on every computer, for instance:");
    }
    m_paragraphs.push_back(kExample);
    m_paragraphs.push_back(L"Edit configuration (Ctrl+E, or in the window menu) opens the file. Once it is saved, "
                           L"Tolvane shows its pages.");
    m_paragraphs.push_back(L"A file, folder or shortcut dropped on this window puts a button for it on the clipboard, "
                           L"ready to paste into a page.");
    if (m_hWnd)
    {
        Invalidate(FALSE);
        ::NotifyWinEvent(EVENT_OBJECT_REORDER, m_hWnd, OBJID_CLIENT, CHILDID_SELF);
    }
}

HFONT CNoPagesNote::FontOf(size_t index) const
{
    const CDrawingResources::Fonts& fonts = CDrawingResources::Instance().FontsAt(GetWindowDpi(m_hWnd));
    if (index == kHeading)
        return fonts.selectedTab;  // as the title of the page it stands for
    return index == kExampleParagraph ? fonts.example : fonts.notice;
}

std::vector<RECT> CNoPagesNote::Measure(HDC dc) const
{
    const UINT dpi = GetWindowDpi(m_hWnd);
    RECT client{};
    GetClientRect(&client);
    const int margin = ScaleForDpi(kMargin, dpi);
    const int right = std::max<int>(margin, client.right - margin);
    int top = ScaleForDpi(kTop, dpi);
    std::vector<RECT> rects;
    rects.reserve(m_paragraphs.size());
    for (size_t index = 0; index < m_paragraphs.size(); ++index)
    {
        CSelectObject font(dc, FontOf(index));
        RECT rect{margin, top, right, top};
        ::DrawTextW(dc, m_paragraphs[index].c_str(), static_cast<int>(m_paragraphs[index].size()), &rect, kFormat | DT_CALCRECT);
        rect.right = std::min<LONG>(rect.right, right);
        rects.push_back(rect);
        top = rect.bottom + ScaleForDpi(kGap, dpi);
    }
    return rects;
}

RECT CNoPagesNote::ParagraphRect(size_t index) const
{
    if (!m_hWnd || index >= m_paragraphs.size())
        return RECT{};
    CWindowDC dc(m_hWnd);
    return Measure(dc)[index];
}

void CNoPagesNote::DoPaint(HDC dc, const RECT& rect)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    FillSolid(dc, rect, resources.pageBackColor);
    const std::vector<RECT> rects = Measure(dc);
    RECT client{};
    GetClientRect(&client);
    const int previousMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF previousColour = ::GetTextColor(dc);
    for (size_t index = 0; index < m_paragraphs.size(); ++index)
    {
        CSelectObject font(dc, FontOf(index));
        // What is missing, and the line to write, stand out; the rest is quieter.
        const bool plain = index == kHeading || index == kExampleParagraph;
        ::SetTextColor(dc, plain ? resources.pageTextColor : resources.notice.textColor);
        // Over the whole width the text was measured in: the measure can fall short of a
        // paragraph's last letter.
        RECT paragraph = rects[index];
        paragraph.right = std::max(paragraph.right, client.right - ScaleForDpi(kMargin, GetWindowDpi(m_hWnd)));
        ::DrawTextW(dc, m_paragraphs[index].c_str(), static_cast<int>(m_paragraphs[index].size()), &paragraph, kFormat);
    }
    ::SetTextColor(dc, previousColour);
    ::SetBkMode(dc, previousMode);
}

LRESULT CNoPagesNote::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Invalidate(FALSE);
    return 0;
}

LRESULT CNoPagesNote::OnGetObject(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    return AnswerGetObject(m_accessible, [this] { return MakeComObject<CNoPagesAccessible>(this); }, wParam, lParam, handled);
}

LRESULT CNoPagesNote::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (m_accessible)
        m_accessible->Disconnect();
    handled = FALSE;
    return 0;
}
