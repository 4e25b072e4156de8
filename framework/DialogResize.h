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
    // current outer size. `laidOutFor` is the client size the controls' positions were made for
    // when it is not the current one (a template too large for the screen); the next layout
    // then fits them to the current size.
    void DlgResize_Init(bool useMinTrackSize = true, DWORD forceStyle = WS_CLIPCHILDREN, SIZE laidOutFor = SIZE{0, 0})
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
        m_initialClient = laidOutFor.cx > 0 ? laidOutFor : SIZE{client.right - client.left, client.bottom - client.top};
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

    // Scales the layout recorded at initialisation, the minimum size with it, by `numerator` /
    // `denominator` (a window's new DPI over the one it was recorded at), and lays the controls
    // out again for the window's client size. 1 / 1 is the layout as recorded.
    void DlgResize_Scale(int numerator, int denominator)
    {
        m_scale = {numerator, denominator};
        m_layoutClient = {-1, -1};
        RECT client{};
        ::GetClientRect(static_cast<T*>(this)->m_hWnd, &client);
        DlgResize_UpdateLayout(client.right - client.left, client.bottom - client.top);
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

        const LONG dx = width - Scaled(m_initialClient.cx);
        const LONG dy = height - Scaled(m_initialClient.cy);
        for (const Control& control : m_controls)
        {
            HWND child = ::GetDlgItem(window, control.id);
            if (!child)
                continue;
            const RECT& initial = control.initial;
            RECT rect{Scaled(initial.left), Scaled(initial.top), Scaled(initial.right), Scaled(initial.bottom)};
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
            info->ptMinTrackSize.x = Scaled(m_minTrackSize.cx);
            info->ptMinTrackSize.y = Scaled(m_minTrackSize.cy);
        }
        else
        {
            handled = FALSE;
        }
        return 0;
    }

private:
    LONG Scaled(LONG length) const { return ::MulDiv(length, m_scale.cx, m_scale.cy); }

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
    SIZE m_scale{1, 1};  // numerator and denominator
};
