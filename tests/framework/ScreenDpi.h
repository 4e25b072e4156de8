#pragma once
// Screens of other scales than the test prefix's, for the windows of chosen top-level windows:
// Windows gives a window the DPI of the screen it is on, Wine gives every window the system DPI.
#include <windows.h>
#include <map>
#include "framework/Dpi.h"

class CScreenDpi
{
public:
    CScreenDpi() : m_outer(Innermost())
    {
        if (!m_outer)
            System() = SetWindowDpiQuery(&Query);
        Innermost() = this;
    }
    ~CScreenDpi()
    {
        Innermost() = m_outer;
        if (!m_outer)
            SetWindowDpiQuery(System());
    }
    CScreenDpi(const CScreenDpi&) = delete;
    CScreenDpi& operator=(const CScreenDpi&) = delete;

    // The system gives the windows of `topLevel` `dpi` from now on, as on a screen of that scale.
    void Set(HWND topLevel, UINT dpi) { m_dpis[topLevel] = dpi; }
    // A window that is no top-level window of its own moves with its top-level window, which
    // tells the windows inside (as CDpiChange does).
    void Move(HWND topLevel, UINT dpi)
    {
        Set(topLevel, dpi);
        NotifyDpiChanged(topLevel);
    }

private:
    static CScreenDpi*& Innermost()
    {
        static CScreenDpi* innermost = nullptr;
        return innermost;
    }
    static WindowDpiQuery& System()
    {
        static WindowDpiQuery system = nullptr;
        return system;
    }
    static UINT Query(HWND window)
    {
        const HWND topLevel = ::GetAncestor(window, GA_ROOT);
        for (const CScreenDpi* screen = Innermost(); screen; screen = screen->m_outer)
        {
            const auto found = screen->m_dpis.find(topLevel);
            if (found != screen->m_dpis.end())
                return found->second;
        }
        return System()(window);
    }

    CScreenDpi* m_outer;
    std::map<HWND, UINT> m_dpis;
};
