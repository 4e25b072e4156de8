#include "views/View.h"
#include <commctrl.h>

namespace
{
const int kLeft = 15;
const int kFirstTop = 5;
const int kButtonHeight = 70;
const int kButtonStep = 73;
const int kButtonMargins = 30;     // the column's width is the client width less this
const int kSeparatorMargins = 60;  // until the first resize
// Entries from this position on get a button that launches nothing.
const int kLaunchableEntries = 100;
}

CView::CView(const CCommandPage& page) : m_name(page.m_name), m_items(page.m_items)
{
}

LRESULT CView::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Screen readers name the page after it.
    SetWindowText(m_name.c_str());
    RECT client{};
    GetClientRect(&client);
    const int width = client.right - client.left;
    int y = kFirstTop;
    int id = kFirstCommandId;
    for (const CCommandItem& item : m_items)
    {
        if (item.m_kind == SeparatorItem)
        {
            m_separators.push_back(std::make_unique<CSeparator>(m_hWnd, kLeft, y, width - kSeparatorMargins,
                                                                item.m_name.c_str()));
            y += m_separators.back()->GetHeight();
        }
        else
        {
            HWND button = ::CreateWindowExW(0, L"BUTTON", item.m_name.c_str(),
                                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_COMMANDLINK, kLeft, y,
                                            width - kButtonMargins, kButtonHeight, m_hWnd,
                                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                            g_module.GetModuleInstance(), nullptr);
            const std::wstring& note = item.m_command.empty() ? item.m_program : item.m_command;
            ::SendMessageW(button, BCM_SETNOTE, 0, reinterpret_cast<LPARAM>(note.c_str()));
            // Not owned: the icon cache keeps it.
            if (HICON icon = item.GetIcon())
                ::SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
            m_buttons.push_back(button);
            y += kButtonStep;
        }
        ++id;
    }
    return TRUE;
}

LRESULT CView::OnCommand(WORD, WORD id, HWND, BOOL&)
{
    const int position = id - kFirstCommandId;
    if (position < kLaunchableEntries && static_cast<size_t>(position) < m_items.size())
        m_items[static_cast<size_t>(position)].Launch();
    return 0;
}

LRESULT CView::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int width = LOWORD(lParam) - kButtonMargins;
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        RECT rect{};
        ::GetWindowRect(child, &rect);
        ScreenToClient(&rect);
        ::MoveWindow(child, rect.left, rect.top, width, rect.bottom - rect.top, TRUE);
    }
    return 0;
}
