#pragma once
// The main dialog of a test and what drives it: made on a configuration's document with a
// message loop of its own, registered for the thread while it lives, and shown.
#include <windows.h>
#include <functional>
#include <string>
#include <utility>
#include "app/MainDlg.h"
#include "framework/AppModule.h"
#include "framework/MessageLoop.h"

struct CDialogRun
{
    explicit CDialogRun(CConfigSource& document) : dialog(document)
    {
        g_module.AddMessageLoop(&loop);
        created = dialog.Create(nullptr) != nullptr;
        if (created)
        {
            dialog.ShowWindow(SW_SHOWNORMAL);
            ::UpdateWindow(dialog);
        }
    }
    ~CDialogRun()
    {
        if (dialog.IsWindow())
            dialog.DestroyWindow();
        g_module.RemoveMessageLoop();
    }
    CDialogRun(const CDialogRun&) = delete;
    CDialogRun& operator=(const CDialogRun&) = delete;

    CMessageLoop loop;
    CMainDlg dialog;
    bool created = false;
};

// Dispatches what arrives for a while, as a loop without filters would.
inline void PumpFor(DWORD milliseconds)
{
    const DWORD start = ::GetTickCount();
    MSG msg;
    do
    {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(10);
    } while (::GetTickCount() - start < milliseconds);
}

// Runs the dialog's own loop (its filter and idle pass included) until `until` holds or the
// time is up; answers whether it held.
inline bool RunLoopUntil(CDialogRun& run, const std::function<bool()>& until, DWORD timeoutMs = 10000)
{
    static const std::function<bool()>* condition = nullptr;
    static DWORD deadline = 0;
    condition = &until;
    deadline = ::GetTickCount() + timeoutMs;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        if ((*condition)() || static_cast<LONG>(::GetTickCount() - deadline) > 0)
            ::PostQuitMessage(0);
    });
    run.loop.Run();
    ::KillTimer(nullptr, timer);
    condition = nullptr;
    return until();
}

inline std::wstring WindowText(HWND window)
{
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, &text[0], static_cast<int>(text.size()))));
    return text;
}

// The command of the window menu's item of that text; 0 when there is none.
inline UINT MenuCommand(HWND window, const wchar_t* text)
{
    const HMENU menu = ::GetSystemMenu(window, FALSE);
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
    {
        wchar_t item[128] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), item, 128, MF_BYPOSITION);
        if (lstrcmpW(item, text) == 0)
            return ::GetMenuItemID(menu, i);
    }
    return 0;
}

// A visible window of this thread with that title, or null.
inline HWND ThreadWindow(const wchar_t* title)
{
    struct Search { const wchar_t* title; HWND found; } search{title, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), [](HWND window, LPARAM data) {
        auto& s = *reinterpret_cast<Search*>(data);
        if (::IsWindowVisible(window) && WindowText(window) == s.title)
        {
            s.found = window;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Runs `step` from within whatever loop runs on this thread (a modal box's or dialog's
// included), every 50 ms, until it answers true.
class CInsideModalLoop
{
public:
    explicit CInsideModalLoop(std::function<bool()> step) : m_step(std::move(step))
    {
        Current() = this;
        m_timer = ::SetTimer(nullptr, 0, 50, &OnTimer);
    }
    ~CInsideModalLoop()
    {
        ::KillTimer(nullptr, m_timer);
        Current() = nullptr;
    }
    CInsideModalLoop(const CInsideModalLoop&) = delete;
    CInsideModalLoop& operator=(const CInsideModalLoop&) = delete;

    bool Done() const { return m_done; }

private:
    static CInsideModalLoop*& Current()
    {
        static CInsideModalLoop* current = nullptr;
        return current;
    }
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        CInsideModalLoop* self = Current();
        if (self && !self->m_done)
            self->m_done = self->m_step();
    }

    std::function<bool()> m_step;
    UINT_PTR m_timer = 0;
    bool m_done = false;
};
