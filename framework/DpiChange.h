#pragma once
// The one answer of a top-level window to WM_DPICHANGED.
#include <windows.h>
#include "framework/Dpi.h"
#include "framework/MessageMap.h"

// A top-level window of T takes the DPI the system now gives it, never the message's word: a
// message of another program may name any number (8,000, 65,535, 1), and nothing changes when the
// system gives the window the DPI it has. T places itself at the new DPI in
// `void OnNewDpi(UINT from, const RECT& suggested)`; then every window in it hears
// kDpiChangedAfterParent and lays itself out again.
template <class T>
class CDpiChange
{
public:
    // The DPI the window is laid out at: the system's for it when T calls DpiChange_Init (as it is
    // made), then each it took.
    UINT LaidOutDpi() const { return m_dpi; }
    void DpiChange_Init() { m_dpi = GetWindowDpi(static_cast<T*>(this)->m_hWnd); }

    BEGIN_MSG_MAP_CHAINED(CDpiChange)
        MESSAGE_HANDLER(WM_DPICHANGED, OnDpiChanged)
    END_MSG_MAP()

    LRESULT OnDpiChanged(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        T& self = *static_cast<T*>(this);
        const UINT to = GetWindowDpi(self.m_hWnd);
        if (to == m_dpi)
            return 0;
        const UINT from = m_dpi;
        const RECT suggested = SuggestedDpiRect(self.m_hWnd, from, to, wParam, lParam);
        m_dpi = to;
        self.OnNewDpi(from, suggested);
        NotifyDpiChanged(self.m_hWnd);
        return 0;
    }

private:
    UINT m_dpi = kBaseDpi;
};
