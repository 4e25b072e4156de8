#include "app/LeftOutDialog.h"
#include <commctrl.h>
#include <windowsx.h>
#include <algorithm>
#include "app/EditConfiguration.h"
#include "app/LoadMessages.h"
#include "config/Config.h"
#include "framework/Clipboard.h"
#include "framework/Handles.h"

namespace
{
enum MenuCommand : UINT
{
    kCopy = 1,
    kSelectAll,
};

// The lines measured for the column's width: the longest by their length, which in a
// proportional font are nearly always the widest.
constexpr size_t kLinesMeasured = 16;
// Room beside the text for the list's own margins.
constexpr int kColumnMargin = 12;
}

CLeftOutDialog::CLeftOutDialog(const CConfig& document) : m_file(document.GetReport().file)
{
    m_lines.reserve(document.GetLeftOutElements().size());
    for (const CLeftOutElement& element : document.GetLeftOutElements())
        m_lines.push_back(element.Text());
    // The list's window class.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
}

LRESULT CLeftOutDialog::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    DlgResize_Init();
    // The template was laid out at the window's DPI; a change of DPI is followed here, as the
    // main window follows it.
    DpiChange_Init();
    m_layoutDpi = LaidOutDpi();
    DisableDialogDpiScaling(m_hWnd);
    m_font.Init(m_hWnd, m_layoutDpi);

    const std::wstring summary = LoadMessages::LeftOutSummary(m_file, m_lines.size());
    ::SetDlgItemTextW(m_hWnd, IDC_LEFTOUT_SUMMARY, summary.c_str());
    const HWND list = List();
    // A line wider than the list shows whole in a tip under the mouse.
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    ListView_InsertColumn(list, 0, &column);
    ListView_SetItemCountEx(list, static_cast<int>(m_lines.size()), LVSICF_NOSCROLL);
    FitColumn();
    // Over the window it was opened from, as the system's own dialogs open.
    CenterWindow(::GetWindow(m_hWnd, GW_OWNER));
    // On Close, with nothing of the list selected.
    ::SetFocus(GetDlgItem(IDOK));
    return FALSE;
}

void CLeftOutDialog::FitColumn()
{
    std::vector<const std::wstring*> longest;
    for (const std::wstring& line : m_lines)
        longest.push_back(&line);
    const size_t measured = std::min(longest.size(), kLinesMeasured);
    std::partial_sort(longest.begin(), longest.begin() + static_cast<std::ptrdiff_t>(measured), longest.end(),
                      [](const std::wstring* a, const std::wstring* b) { return a->size() > b->size(); });
    const HWND list = List();
    int width = 0;
    for (size_t i = 0; i < measured; ++i)
        width = std::max(width, ListView_GetStringWidth(list, longest[i]->c_str()));
    RECT client{};
    ::GetClientRect(list, &client);
    ListView_SetColumnWidth(list, 0, std::max<int>(width + ScaleForDpi(kColumnMargin, LaidOutDpi()), client.right));
}

LRESULT CLeftOutDialog::OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom != IDC_LEFTOUT_LIST)
    {
        handled = FALSE;
        return 0;
    }
    if (header->code == LVN_GETDISPINFOW)
    {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(lParam)->item;
        if ((item.mask & LVIF_TEXT) && item.iItem >= 0 && static_cast<size_t>(item.iItem) < m_lines.size())
            item.pszText = const_cast<wchar_t*>(m_lines[static_cast<size_t>(item.iItem)].c_str());
    }
    else if (header->code == LVN_KEYDOWN && (::GetKeyState(VK_CONTROL) & 0x8000))
    {
        const WORD key = reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey;
        if (key == 'C')
            Copy();
        else if (key == 'A')
            ListView_SetItemState(List(), -1, LVIS_SELECTED, LVIS_SELECTED);
    }
    return 0;
}

LRESULT CLeftOutDialog::OnContextMenu(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    const HWND list = List();
    if (reinterpret_cast<HWND>(wParam) != list)
    {
        handled = FALSE;
        return 0;
    }
    POINT where{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (lParam == -1)
    {
        // From the keyboard: beside the focused line, or the list's corner.
        RECT line{};
        const int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
        if (focused < 0 || !ListView_GetItemRect(list, focused, &line, LVIR_BOUNDS))
            line = RECT{};
        where = POINT{line.left, line.bottom};
        ::ClientToScreen(list, &where);
    }
    CMenuHandle menu(::CreatePopupMenu());
    if (!menu)
        return 0;
    const bool selected = ListView_GetSelectedCount(list) > 0;
    ::AppendMenuW(menu, MF_STRING | (selected ? 0 : MF_GRAYED), kCopy, L"&Copy\tCtrl+C");
    ::AppendMenuW(menu, MF_STRING | (m_lines.empty() ? MF_GRAYED : 0), kSelectAll, L"Select &all\tCtrl+A");
    const UINT chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, where.x, where.y, 0, m_hWnd, nullptr);
    if (chosen == kCopy)
        Copy();
    else if (chosen == kSelectAll)
        ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
    return 0;
}

void CLeftOutDialog::Copy()
{
    const HWND list = List();
    std::wstring text;
    for (int at = ListView_GetNextItem(list, -1, LVNI_SELECTED); at >= 0; at = ListView_GetNextItem(list, at, LVNI_SELECTED))
        text += m_lines[static_cast<size_t>(at)] + L"\r\n";
    if (text.empty())
        return;
    if (!CopyToClipboard(m_hWnd, text))
        ::MessageBoxW(m_hWnd, L"The lines could not be copied: another program is using the clipboard. Try again in a moment.",
                      L"Tolvane", MB_ICONWARNING);
}

void CLeftOutDialog::OnNewDpi(UINT, const RECT& suggested)
{
    const int dpi = static_cast<int>(LaidOutDpi());
    // The minimum size first: the window may be made smaller than the old one allowed.
    DlgResize_Scale(dpi, static_cast<int>(m_layoutDpi));
    m_font.Apply(m_hWnd, LaidOutDpi(),
                 {static_cast<int>(IDC_LEFTOUT_SUMMARY), static_cast<int>(IDC_LEFTOUT_LIST),
                  static_cast<int>(IDC_LEFTOUT_EDIT), static_cast<int>(IDOK)});
    ::SetWindowPos(m_hWnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    DlgResize_Scale(dpi, static_cast<int>(m_layoutDpi));
    FitColumn();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

LRESULT CLeftOutDialog::OnClose(WORD, WORD id, HWND, BOOL&)
{
    ::EndDialog(m_hWnd, id);
    return 0;
}

LRESULT CLeftOutDialog::OnEdit(WORD, WORD, HWND, BOOL&)
{
    // The box stays open meanwhile and owns the error box if no editor starts.
    EditConfiguration(m_hWnd, m_file);
    return 0;
}
