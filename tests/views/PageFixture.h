#pragma once
// A page shown in a window of its own, and what the tests read back from it: pixels as it
// paints them and the starts it makes.
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "icons/IconCache.h"
#include "commands/Launch.h"
#include "config/CommandPage.h"
#include "drawing/DrawingResources.h"
#include "framework/FillSolid.h"
#include "framework/Handles.h"
#include "framework/WindowImpl.h"
#include "tests/controls/Printed.h"
#include "tests/framework/ScreenDpi.h"
#include "views/View.h"

// A top-level window on the page background, as the page area is: it paints that background
// for children that draw their parent behind them.
class CPageHostWindow : public CWindowImpl<CPageHostWindow>
{
public:
    BEGIN_MSG_MAP(CPageHostWindow)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnErase)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnErase)
        MESSAGE_HANDLER(WM_CTLCOLORBTN, OnCtlColor)
    END_MSG_MAP()

    LRESULT OnErase(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        RECT all{};
        ::GetClipBox(dc, &all);
        FillSolid(dc, all, CDrawingResources::Instance().pageBackColor);
        return 1;
    }
    LRESULT OnCtlColor(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        ::SetBkColor(reinterpret_cast<HDC>(wParam), CDrawingResources::Instance().pageBackColor);
        return reinterpret_cast<LRESULT>(CDrawingResources::Instance().pageBackBrush.Get());
    }
};

inline CCommandPage MakePage(std::vector<CCommandItem> items, const wchar_t* name = L"Page")
{
    CCommandPage page;
    page.m_name = name;
    page.m_items = std::move(items);
    return page;
}

// A program that is not there: its button shows the missing-target icon.
inline CCommandItem Missing(const std::wstring& name, const wchar_t* command = L"C:\\no\\such\\tool.exe -x")
{
    return CCommandItem(name, command);
}

// `page` shown in a visible window of `width` x `height`, on a screen of `dpi` (0: the test
// prefix's); the page keeps the entries it shows, so it is held here.
struct PageFixture
{
    CCommandPage page;
    CScreenDpi screen;
    CPageHostWindow host;
    CView view;

    explicit PageFixture(CCommandPage shown, int width = 600, int height = 500, UINT dpi = 0)
        : page(std::move(shown)), view(page)
    {
        host.Create(nullptr, RECT{0, 0, width, height}, L"page host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
        if (dpi)
            screen.Set(host, dpi);
        RECT client{};
        host.GetClientRect(&client);
        view.Create(host, client);
        view.ShowWindow(SW_SHOW);
        // Focus marks show, as they do once the keyboard has been used.
        ::SendMessageW(host, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    }
    ~PageFixture() { host.DestroyWindow(); }
    PageFixture(const PageFixture&) = delete;
    PageFixture& operator=(const PageFixture&) = delete;

    // Until every button's picture is known and drawn: the icon cache fetches them on its own
    // thread and tells the page.
    void WaitForIcons() const
    {
        for (const CCommandItem& item : page.m_items)
        {
            HICON icon = nullptr;
            for (int i = 0; i < 1000 && item.m_kind != SeparatorItem &&
                            !IconCache::Find(item, view.IconSize(), nullptr, 0, &icon);
                 ++i)
                ::Sleep(5);
        }
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&message);
    }

    POINT Middle(size_t button) const
    {
        const RECT rect = view.GetButtonRect(button);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    void Send(UINT message, WPARAM wParam, POINT point) const
    {
        ::SendMessageW(view, message, wParam, MAKELPARAM(point.x, point.y));
    }
    void Click(size_t button) const
    {
        Send(WM_LBUTTONDOWN, MK_LBUTTON, Middle(button));
        Send(WM_LBUTTONUP, 0, Middle(button));
    }
};

// A window's client area as it paints it (through WM_PRINTCLIENT, so that a window of another
// program in front cannot change it).
class CPixels
{
public:
    CPixels(HWND window, int width, int height)
        : m_printed(width, height, [window, width, height](HDC dc) {
              const RECT all{0, 0, width, height};
              FillSolid(dc, all, RGB(255, 0, 255));
              ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
          })
    {
    }
    static CPixels Of(HWND window)
    {
        RECT client{};
        ::GetClientRect(window, &client);
        return CPixels(window, client.right, client.bottom);
    }

    COLORREF At(int x, int y) const { return m_printed.At(x, y); }
    int Width() const { return m_printed.width; }
    int Height() const { return m_printed.height; }
    // Pixels of `area` whose colour is not `colour`.
    int CountOther(const RECT& area, COLORREF colour) const
    {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += At(x, y) != colour ? 1 : 0;
        return count;
    }
    // Pixels that differ between `area` here and the same-sized area at `origin` of `other`.
    int Differences(const RECT& area, const CPixels& other, POINT origin) const
    {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += At(x, y) != other.At(origin.x + x - area.left, origin.y + y - area.top) ? 1 : 0;
        return count;
    }

private:
    Printed m_printed;
};

// Stands in for the shell: records the verb, file and arguments of each start.
struct CRecordingShell
{
    CRecordingShell() : scope(&Execute) { Calls().clear(); }
    static std::vector<std::wstring>& Calls()
    {
        static std::vector<std::wstring> list;
        return list;
    }
    static BOOL WINAPI Execute(SHELLEXECUTEINFOW* info)
    {
        Calls().push_back(std::wstring(info->lpVerb ? info->lpVerb : L"(default)") + L"|" + info->lpFile + L"|" +
                          (info->lpParameters ? info->lpParameters : L""));
        info->hInstApp = reinterpret_cast<HINSTANCE>(42);
        return TRUE;
    }
    CShellExecuteScope scope;
};

inline void PumpMessages(DWORD milliseconds)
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
        ::Sleep(5);
    } while (::GetTickCount() - start < milliseconds);
}

