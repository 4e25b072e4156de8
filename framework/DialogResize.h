#pragma once
// Moves and stretches a dialog's controls by a fixed table when its client area changes size,
// and keeps the window from becoming smaller than it was at initialisation.
#include <windows.h>
#include <vector>
#include "framework/MessageMap.h"

enum : DWORD
{
    DLSZ_SIZE_X = 0x00000001,
    DLSZ_SIZE_Y = 0x00000002,
    DLSZ_MOVE_X = 0x00000004,
    DLSZ_MOVE_Y = 0x00000008,
};

struct CDialogResizeEntry
{
    int id;      // -1 ends the table
    DWORD flags;
};

#define BEGIN_DLGRESIZE_MAP(theClass)                         \
    static const CDialogResizeEntry* GetDlgResizeMap()        \
    {                                                         \
        static const CDialogResizeEntry map[] = {
#define DLGRESIZE_CONTROL(id, flags) {(id), (flags)},
#define END_DLGRESIZE_MAP() \
    {-1, 0}                 \
    }                       \
    ;                       \
    return map;             \
    }

template <class T>
class CDialogResize
{
public:
    // Records the layout. No size grip is offered; the minimum tracking size is the window's
    // current outer size.
    void DlgResize_Init(bool useMinTrackSize = true, DWORD forceStyle = WS_CLIPCHILDREN)
    {
        HWND window = static_cast<T*>(this)->m_hWnd;
        const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
        ::SetWindowLongPtrW(window, GWL_STYLE, style | forceStyle);
        if (!(style & WS_CHILD))
        {
            const LONG_PTR exStyle = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
            ::SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle | WS_EX_DLGMODALFRAME);
        }

        RECT client{};
        ::GetClientRect(window, &client);
        m_initialClient = {client.right - client.left, client.bottom - client.top};
        m_layoutClient = m_initialClient;
        m_useMinTrackSize = useMinTrackSize;
        if (useMinTrackSize)
        {
            RECT outer{};
            ::GetWindowRect(window, &outer);
            m_minTrackSize = {outer.right - outer.left, outer.bottom - outer.top};
        }

        m_controls.clear();
        for (const CDialogResizeEntry* entry = T::GetDlgResizeMap(); entry->id != -1; ++entry)
        {
            HWND control = ::GetDlgItem(window, entry->id);
            if (!control)
                continue;
            RECT rect{};
            ::GetWindowRect(control, &rect);
            ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
            m_controls.push_back({entry->id, entry->flags, rect});
        }
    }

    void DlgResize_UpdateLayout(int width, int height)
    {
        // The controls already sit where this size puts them.
        if (width == m_layoutClient.cx && height == m_layoutClient.cy)
            return;
        m_layoutClient = {width, height};
        HWND window = static_cast<T*>(this)->m_hWnd;
        const bool visible = ::IsWindowVisible(window) != FALSE;
        if (visible)
            ::SendMessageW(window, WM_SETREDRAW, FALSE, 0);

        const LONG dx = width - m_initialClient.cx;
        const LONG dy = height - m_initialClient.cy;
        for (const Control& control : m_controls)
        {
            HWND child = ::GetDlgItem(window, control.id);
            if (!child)
                continue;
            RECT rect = control.initial;
            if (control.flags & DLSZ_MOVE_X) { rect.left += dx; rect.right += dx; }
            if (control.flags & DLSZ_SIZE_X) rect.right += dx;
            if (control.flags & DLSZ_MOVE_Y) { rect.top += dy; rect.bottom += dy; }
            if (control.flags & DLSZ_SIZE_Y) rect.bottom += dy;
            ::SetWindowPos(child, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }

        if (visible)
        {
            ::SendMessageW(window, WM_SETREDRAW, TRUE, 0);
            // Painted by the message loop with whatever else is due, not here and now.
            ::RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
        }
    }

    BEGIN_MSG_MAP_CHAINED(CDialogResize)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
    END_MSG_MAP()

    LRESULT OnSize(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
    {
        if (wParam != SIZE_MINIMIZED && !m_controls.empty())
            DlgResize_UpdateLayout(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        handled = FALSE;
        return 0;
    }

    LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& handled)
    {
        if (m_useMinTrackSize && m_minTrackSize.cx > 0)
        {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.x = m_minTrackSize.cx;
            info->ptMinTrackSize.y = m_minTrackSize.cy;
        }
        else
        {
            handled = FALSE;
        }
        return 0;
    }

private:
    struct Control
    {
        int id;
        DWORD flags;
        RECT initial;
    };
    std::vector<Control> m_controls;
    SIZE m_initialClient{0, 0};
    SIZE m_layoutClient{0, 0};  // the size the controls are laid out for
    SIZE m_minTrackSize{0, 0};
    bool m_useMinTrackSize = true;
};
