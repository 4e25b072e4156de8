#pragma once
#include <windows.h>
#include <string>
#include "framework/FilledText.h"

// A window handle with the few operations the windows of Tolvane use. Owns nothing.
class CWindow
{
public:
    HWND m_hWnd = nullptr;

    CWindow(HWND window = nullptr) : m_hWnd(window) {}
    operator HWND() const { return m_hWnd; }

    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    BOOL DestroyWindow() { return ::DestroyWindow(m_hWnd); }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    // Asks for WM_MOUSELEAVE once the pointer leaves; true when it will come.
    bool TrackMouseLeave() const
    {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        return ::TrackMouseEvent(&track) != FALSE;
    }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    BOOL GetClientRect(RECT* rect) const { return ::GetClientRect(m_hWnd, rect); }
    BOOL GetWindowRect(RECT* rect) const { return ::GetWindowRect(m_hWnd, rect); }
    BOOL ScreenToClient(RECT* rect) const
    {
        return ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(rect)) &&
               ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(rect) + 1);
    }
    BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE)
    {
        return ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    BOOL MoveWindow(const RECT& rect, BOOL repaint = TRUE)
    {
        return MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
    }
    BOOL Invalidate(BOOL erase = TRUE) { return ::InvalidateRect(m_hWnd, nullptr, erase); }
    BOOL SetWindowText(const wchar_t* text) { return ::SetWindowTextW(m_hWnd, text); }
    std::wstring GetWindowText() const
    {
        return FilledText([this](wchar_t* buffer, DWORD size) { return ::GetWindowTextW(m_hWnd, buffer, static_cast<int>(size)); },
                          static_cast<size_t>(::GetWindowTextLengthW(m_hWnd)) + 1);
    }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendDlgItemMessageW(m_hWnd, id, message, wParam, lParam);
    }
    void ModifyStyle(DWORD remove, DWORD add)
    {
        const LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, (style & ~static_cast<LONG_PTR>(remove)) | add);
    }
    HICON SetIcon(HICON icon, BOOL big)
    {
        return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
    }

    // Centres a top-level window over `over`, or where that is null on the work area of the
    // monitor nearest to it, keeping it inside that monitor's work area. Size and z-order stay.
    BOOL CenterWindow(HWND over = nullptr);
};

// The answer to WM_GETDLGCODE of a control that walks its items with the arrows and takes Enter
// for itself, not as the dialog's default button; `lParam` is the message's.
inline LRESULT ArrowsAndEnterDlgCode(LPARAM lParam)
{
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    const bool enter = message && message->message == WM_KEYDOWN && message->wParam == VK_RETURN;
    return DLGC_WANTARROWS | (enter ? DLGC_WANTMESSAGE : 0);
}
