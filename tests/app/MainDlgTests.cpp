#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include "app/MainDlg.h"
#include "app/Settings.h"
#include "framework/AppModule.h"
#include "tests/app/ProcessDriver.h"

namespace
{
const char kTwoPages[] =
    "<Tolvane>"
    "<CommandPage name='First'><Button name='Notepad' cmd='C:/windows/notepad.exe'/></CommandPage>"
    "<CommandPage name='Second'><Separator name='Tools'/></CommandPage>"
    "</Tolvane>";

COLORREF PixelAt(HWND window, int x, int y)
{
    HDC dc = ::GetDC(window);
    const COLORREF colour = ::GetPixel(dc, x, y);
    ::ReleaseDC(window, dc);
    return colour;
}

RECT ChildRect(HWND dialog, int id)
{
    RECT rect{};
    ::GetWindowRect(::GetDlgItem(dialog, id), &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void PumpFor(DWORD milliseconds)
{
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (::GetTickCount() - start < milliseconds)
    {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(10);
    }
}

// A main dialog on a small configuration, with the thread's loop registered, shown.
class MainDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quenby Works\\Tolvane");
        CSettings& settings = GetSettings();
        settings.LastOpenedPage = 0;
        settings.ExitOnCommand = 0;
        settings.WindowPlacement.clear();
        file = std::make_unique<CTempConfig>(kTwoPages, L"tolvane-maindlg.xml");
        config = std::make_unique<CConfig>(file->Path());
        g_module.AddMessageLoop(&loop);
        dialog = std::make_unique<CMainDlg>(config.get());
        ASSERT_TRUE(dialog->Create(nullptr));
        dialog->ShowWindow(SW_SHOWNORMAL);
        ::UpdateWindow(*dialog);
    }
    void TearDown() override
    {
        if (dialog && dialog->IsWindow())
            dialog->DestroyWindow();
        dialog.reset();
        g_module.RemoveMessageLoop();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quenby Works\\Tolvane");
    }

    CMessageLoop loop;
    std::unique_ptr<CTempConfig> file;
    std::unique_ptr<CConfig> config;
    std::unique_ptr<CMainDlg> dialog;
};
}

TEST_F(MainDlgTest, OpensCentredOnTheWorkArea)
{
    RECT window{};
    dialog->GetWindowRect(&window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(*dialog, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const LONG width = window.right - window.left, height = window.bottom - window.top;
    EXPECT_EQ(std::max(work.left, (work.left + work.right) / 2 - width / 2), window.left);
    EXPECT_EQ(std::max(work.top, (work.top + work.bottom) / 2 - height / 2), window.top);
    EXPECT_EQ(L"Tolvane", dialog->GetWindowText());
}

TEST_F(MainDlgTest, ResizingFollowsTheTableAndTheInitialSizeIsTheMinimum)
{
    RECT before{};
    dialog->GetWindowRect(&before);
    const RECT tabs = ChildRect(*dialog, IDC_TABMENU), pages = ChildRect(*dialog, IDC_CONTENTS);
    const RECT quit = ChildRect(*dialog, IDCANCEL), autoClose = ChildRect(*dialog, IDC_AUTOCLOSE);
    const int dx = 120, dy = 80;
    ::SetWindowPos(*dialog, nullptr, 0, 0, before.right - before.left + dx, before.bottom - before.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER);

    struct Case { const char* name; RECT expected; int id; } cases[] = {
        {"tab menu stretches down", {tabs.left, tabs.top, tabs.right, tabs.bottom + dy}, IDC_TABMENU},
        {"page area stretches both ways", {pages.left, pages.top, pages.right + dx, pages.bottom + dy}, IDC_CONTENTS},
        {"Quit moves down", {quit.left, quit.top + dy, quit.right, quit.bottom + dy}, IDCANCEL},
        {"Auto Close moves down", {autoClose.left, autoClose.top + dy, autoClose.right, autoClose.bottom + dy}, IDC_AUTOCLOSE},
    };
    for (const Case& c : cases)
    {
        const RECT now = ChildRect(*dialog, c.id);
        EXPECT_TRUE(::EqualRect(&c.expected, &now)) << c.name << ": " << now.left << "," << now.top << ","
                                                     << now.right << "," << now.bottom;
    }

    ::SetWindowPos(*dialog, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
    RECT shrunk{};
    dialog->GetWindowRect(&shrunk);
    EXPECT_EQ(before.right - before.left, shrunk.right - shrunk.left);
    EXPECT_EQ(before.bottom - before.top, shrunk.bottom - shrunk.top);
}

TEST_F(MainDlgTest, TheTwoSidesHaveTheirColours)
{
    PumpFor(100);
    RECT client{};
    dialog->GetClientRect(&client);
    const RECT tabs = ChildRect(*dialog, IDC_TABMENU), pages = ChildRect(*dialog, IDC_CONTENTS);
    struct Case { const char* name; int x; int y; COLORREF colour; } cases[] = {
        {"left column at the bottom, beside Quit", 1, client.bottom - 2, RGB(101, 128, 146)},
        {"left column between the tab menu and Auto Close", 3, tabs.bottom + 4, RGB(101, 128, 146)},
        {"page side below the page area", pages.left + 2, client.bottom - 2, RGB(251, 251, 252)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.colour, PixelAt(*dialog, c.x, c.y)) << c.name;
}

TEST_F(MainDlgTest, EveryClosePathSavesTheSettingsAndEndsWithTwo)
{
    // Each path on a fresh dialog: Quit, Escape and the close box.
    struct Case { const char* name; void (*close)(HWND); } cases[] = {
        {"Quit", [](HWND dlg) { ::PostMessageW(::GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0); }},
        {"Escape", [](HWND dlg) { ::PostMessageW(::GetDlgItem(dlg, IDC_AUTOCLOSE), WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"close box", [](HWND dlg) { ::PostMessageW(dlg, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Case& c : cases)
    {
        if (!dialog->IsWindow())
        {
            dialog = std::make_unique<CMainDlg>(config.get());
            ASSERT_TRUE(dialog->Create(nullptr));
            dialog->ShowWindow(SW_SHOWNORMAL);
        }
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quenby Works\\Tolvane");
        ::SendDlgItemMessageW(*dialog, IDC_AUTOCLOSE, BM_SETCHECK, BST_CHECKED, 0);
        c.close(*dialog);
        EXPECT_EQ(2, loop.Run()) << c.name;
        EXPECT_FALSE(dialog->IsWindow()) << c.name;

        DWORD exitOnCommand = 0, size = sizeof(exitOnCommand);
        EXPECT_EQ(ERROR_SUCCESS, ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Quenby Works\\Tolvane", L"ExitOnCommand",
                                                RRF_RT_REG_DWORD, nullptr, &exitOnCommand, &size)) << c.name;
        EXPECT_EQ(1u, exitOnCommand) << c.name;
        wchar_t placement[256] = {};
        size = sizeof(placement);
        EXPECT_EQ(ERROR_SUCCESS, ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Quenby Works\\Tolvane", L"WindowPlacement",
                                                RRF_RT_REG_SZ, nullptr, placement, &size)) << c.name;
        EXPECT_EQ(9, std::count(placement, placement + lstrlenW(placement), L',')) << c.name;
    }
}

TEST_F(MainDlgTest, TabAndShiftTabMoveTheFocusBetweenControls)
{
    HWND autoClose = dialog->GetDlgItem(IDC_AUTOCLOSE);
    ::SetActiveWindow(*dialog);
    ::SetFocus(autoClose);
    ASSERT_EQ(autoClose, ::GetFocus());

    // What the loop's only filter does with the key the user pressed.
    auto press = [this](bool shift) {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(keys);
        MSG msg{::GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
        EXPECT_TRUE(dialog->PreTranslateMessage(&msg));
        keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
    };
    press(false);
    HWND next = ::GetFocus();
    EXPECT_NE(autoClose, next);
    EXPECT_TRUE(::GetWindowLongPtrW(next, GWL_STYLE) & WS_TABSTOP);
    press(true);
    EXPECT_EQ(autoClose, ::GetFocus()) << "Shift+Tab goes back";
}
