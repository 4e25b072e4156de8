#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <functional>
#include <fstream>
#include <iterator>
#include "controls/SimpleTabCtrl.h"
#include "views/View.h"
#include "app/MainDlg.h"
#include "app/Settings.h"
#include "commands/CommandEvents.h"
#include "commands/Launch.h"
#include "framework/AppModule.h"
#include "framework/PendingException.h"
#include "framework/WindowImpl.h"
#include "tests/animation/FakeSystemAnimation.h"
#include "tests/app/DialogRun.h"
#include "tests/app/ProcessDriver.h"
#include "tests/drawing/HighContrast.h"
#include "tests/controls/Printed.h"
#include "tests/Wait.h"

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

const wchar_t kKey[] = L"Software\\Quenby Works\\Tolvane";

bool KeyExists()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

void ResetSettings()
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    CSettings& settings = GetSettings();
    settings.LastOpenedPage = 0;
    settings.ExitOnCommand = 0;
    settings.WindowPlacement.clear();
}

// A main dialog on a small configuration, shown, with a fresh registry.
class MainDlgTest : public ::testing::Test
{
protected:
    virtual std::string Xml() const { return kTwoPages; }
    void SetUp() override
    {
        ResetSettings();
        file = std::make_unique<CTempConfig>(Xml(), L"tolvane-maindlg.xml");
        document = std::make_unique<CConfigSource>(file->Path());
        run = std::make_unique<CDialogRun>(*document);
        ASSERT_TRUE(run->created);
        dialog = &run->dialog;
    }
    void TearDown() override
    {
        run.reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    }

    std::unique_ptr<CTempConfig> file;
    std::unique_ptr<CConfigSource> document;
    std::unique_ptr<CDialogRun> run;
    CMainDlg* dialog = nullptr;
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

TEST_F(MainDlgTest, TheVersionLineKeepsClearOfTheWindowsEdges)
{
    RECT client{};
    dialog->GetClientRect(&client);
    const RECT pages = ChildRect(*dialog, IDC_CONTENTS);
    const COLORREF page = RGB(251, 251, 252);
    // The dialog's own painting, printed, so that no other window in front changes the pixels.
    const Printed printed(client.right, client.bottom, [&](HDC dc) { ::PrintWindow(*dialog, dc, PW_CLIENTONLY); });
    const auto inked = [&](const RECT& area) {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += printed.At(x, y) != page ? 1 : 0;
        return count;
    };
    const RECT strip{client.right / 2, pages.bottom, client.right, client.bottom};
    ASSERT_GT(inked(strip), 50) << "the version line is drawn below the page area";
    EXPECT_EQ(0, inked(RECT{client.right - 3, pages.bottom, client.right, client.bottom})) << "a margin on the right";
    EXPECT_EQ(0, inked(RECT{client.right / 2, client.bottom - 1, client.right, client.bottom})) << "and below";
}

TEST_F(MainDlgTest, HighContrastIsFollowedLive)
{
    RECT client{};
    dialog->GetClientRect(&client);
    const RECT pages = ChildRect(*dialog, IDC_CONTENTS);
    HWND tabMenu = dialog->GetDlgItem(IDC_TABMENU);
    const auto printed = [&] {
        return Printed(client.right, client.bottom, [&](HDC dc) { ::PrintWindow(*dialog, dc, PW_CLIENTONLY); });
    };
    // What the dialog answers when Auto Close asks how to draw itself.
    const auto autoCloseDraw = [&] {
        NMCUSTOMDRAW draw{};
        draw.hdr = {dialog->GetDlgItem(IDC_AUTOCLOSE), IDC_AUTOCLOSE, static_cast<UINT>(NM_CUSTOMDRAW)};
        draw.dwDrawStage = CDDS_PREPAINT;
        draw.rc = {0, 0, 40, 20};
        LRESULT answer = -1;
        const Printed drawn(40, 20, [&](HDC dc) {
            draw.hdc = dc;
            answer = ::SendMessageW(*dialog, WM_NOTIFY, IDC_AUTOCLOSE, reinterpret_cast<LPARAM>(&draw));
        });
        return answer;
    };
    auto& tabs = static_cast<CSimpleTabCtrlVert&>(*dialog->GetTabMenu());
    CHighContrastOn highContrast;
    CHighContrastOn::on = false;
    CDrawingResources::Instance().Refresh();
    struct Case { const char* name; UINT message; WPARAM wParam; } const cases[] = {
        {"the setting changed", WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST},
        {"the system's colours changed", WM_SYSCOLORCHANGE, 0},
        {"the theme changed", WM_THEMECHANGED, 0},
    };
    for (const Case& c : cases)
    {
        for (const bool on : {true, false})
        {
            CHighContrastOn::on = on;
            ::UpdateWindow(*dialog);
            ::SendMessageW(*dialog, c.message, c.wParam, 0);
            EXPECT_TRUE(::GetUpdateRect(*dialog, nullptr, FALSE)) << c.name << ", " << on << ": the window repaints";
            EXPECT_TRUE(::GetUpdateRect(tabMenu, nullptr, FALSE)) << c.name << ", " << on << ": the tab menu too";
            PumpFor(50);
            const Printed window = printed();
            EXPECT_EQ(on ? ::GetSysColor(COLOR_BTNFACE) : RGB(101, 128, 146), window.At(1, client.bottom - 2))
                << c.name << ", " << on << ": the tab side";
            EXPECT_EQ(on ? ::GetSysColor(COLOR_WINDOW) : RGB(251, 251, 252), window.At(pages.left + 2, client.bottom - 2))
                << c.name << ", " << on << ": the page side";
            const RECT tab = tabs.GetDrawnRect(tabs.GetSelected());
            EXPECT_EQ(on ? ::GetSysColor(COLOR_HIGHLIGHT) : RGB(251, 251, 252),
                      Printed(tab.right, tab.bottom, [&](HDC dc) {
                          ::SendMessageW(tabMenu, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
                      }).At(tab.right - 2, tab.top + 2))
                << c.name << ", " << on << ": the selected tab";
            EXPECT_EQ(on ? CDRF_DODEFAULT : CDRF_SKIPDEFAULT, autoCloseDraw())
                << c.name << ", " << on << ": Auto Close drawn by the system in high contrast";
        }
    }
}

namespace
{
int CountPixels(HDC dc, const RECT& area, COLORREF colour)
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += ::GetPixel(dc, x, y) == colour ? 1 : 0;
    return count;
}
}

TEST_F(MainDlgTest, AutoCloseLabelIsWhiteOnTheColumnUnderVisualStyles)
{
    const COLORREF white = RGB(255, 255, 255), column = RGB(101, 128, 146);
    HWND box = dialog->GetDlgItem(IDC_AUTOCLOSE);
    RECT client{};
    ::GetClientRect(box, &client);
    // The label, beyond the box at its left end; the far right stays empty.
    const RECT label{client.bottom, client.top, client.right * 3 / 4, client.bottom};
    const RECT farRight{client.right - 4, client.top, client.right, client.bottom};
    ASSERT_TRUE(::GetWindowTheme(box)) << "visual styles are on under Wine: the themed path is what runs";

    // What the dialog answers when the themed box asks how to draw itself, with and without focus.
    for (UINT state : {0u, static_cast<UINT>(CDIS_FOCUS | CDIS_HOT)})
    {
        SCOPED_TRACE(state);
        HDC screen = ::GetDC(nullptr);
        HDC memory = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
        ::ReleaseDC(nullptr, screen);
        HGDIOBJ previous = ::SelectObject(memory, bitmap);
        const RECT all{0, 0, client.right, client.bottom};
        ::FillRect(memory, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));

        NMCUSTOMDRAW draw{};
        draw.hdr = {box, IDC_AUTOCLOSE, static_cast<UINT>(NM_CUSTOMDRAW)};
        draw.dwDrawStage = CDDS_PREPAINT;
        draw.hdc = memory;
        draw.rc = client;
        draw.uItemState = state;
        EXPECT_EQ(CDRF_SKIPDEFAULT, ::SendMessageW(*dialog, WM_NOTIFY, IDC_AUTOCLOSE, reinterpret_cast<LPARAM>(&draw)));
        EXPECT_GT(CountPixels(memory, label, white), 20) << "white label";
        EXPECT_EQ(4 * client.bottom, CountPixels(memory, farRight, column)) << "column colour behind it";
        const RECT boxArea{0, 0, client.bottom, client.bottom};
        EXPECT_LT(CountPixels(memory, boxArea, column), client.bottom * client.bottom) << "the box is drawn";

        ::SelectObject(memory, previous);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
    }

    // And the control's own painting, as the user sees it (printed, so that another test's window
    // in front cannot change the pixels): the same white on the column colour.
    ::SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    ASSERT_TRUE(::PrintWindow(box, memory, PW_CLIENTONLY));
    EXPECT_GT(CountPixels(memory, label, white), 20);
    EXPECT_EQ(4 * client.bottom, CountPixels(memory, farRight, column));
    ::SelectObject(memory, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
}

TEST_F(MainDlgTest, EveryClosePathSavesTheSettingsAndEndsWithTwo)
{
    // Each path on a dialog and a loop of its own: Quit, Escape and the close box, with the box
    // checked and unchecked.
    struct Case { const char* name; void (*close)(HWND); UINT check; DWORD stored; } cases[] = {
        {"Quit", [](HWND dlg) { ::PostMessageW(::GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0); }, BST_CHECKED, 1},
        {"Escape", [](HWND dlg) { ::PostMessageW(::GetDlgItem(dlg, IDC_AUTOCLOSE), WM_KEYDOWN, VK_ESCAPE, 0); },
         BST_CHECKED, 1},
        {"close box", [](HWND dlg) { ::PostMessageW(dlg, WM_SYSCOMMAND, SC_CLOSE, 0); }, BST_CHECKED, 1},
        {"Quit, unchecked", [](HWND dlg) { ::PostMessageW(::GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0); },
         BST_UNCHECKED, 0},
    };
    run.reset();
    for (const Case& c : cases)
    {
        ResetSettings();
        GetSettings().ExitOnCommand = 1 - c.stored; // what the box showed at the start
        CDialogRun open(*document);
        ASSERT_TRUE(open.created) << c.name;
        ::SendDlgItemMessageW(open.dialog, IDC_AUTOCLOSE, BM_SETCHECK, c.check, 0);
        c.close(open.dialog);
        EXPECT_EQ(2, open.loop.Run()) << c.name;
        EXPECT_FALSE(open.dialog.IsWindow()) << c.name;

        DWORD exitOnCommand = 7, size = sizeof(exitOnCommand);
        EXPECT_EQ(ERROR_SUCCESS, ::RegGetValueW(HKEY_CURRENT_USER, kKey, L"ExitOnCommand", RRF_RT_REG_DWORD, nullptr,
                                                &exitOnCommand, &size)) << c.name;
        EXPECT_EQ(c.stored, exitOnCommand) << c.name;
        wchar_t placement[256] = {};
        size = sizeof(placement);
        EXPECT_EQ(ERROR_SUCCESS, ::RegGetValueW(HKEY_CURRENT_USER, kKey, L"WindowPlacement", RRF_RT_REG_SZ, nullptr,
                                                placement, &size)) << c.name;
        EXPECT_EQ(9, std::count(placement, placement + lstrlenW(placement), L',')) << c.name;
    }
}

TEST_F(MainDlgTest, AutoCloseIsReadWhenALaunchSucceeds)
{
    // The box as the settings set it at the start, then as the user left it before the launch.
    struct Case { const char* name; DWORD stored; UINT atLaunch; bool closes; } cases[] = {
        {"checked after the window opened", 0, BST_CHECKED, true},
        {"unchecked after the window opened", 1, BST_UNCHECKED, false},
        {"left unchecked", 0, BST_UNCHECKED, false},
    };
    run.reset();
    for (const Case& c : cases)
    {
        ResetSettings();
        GetSettings().ExitOnCommand = c.stored;
        CDialogRun open(*document);
        ASSERT_TRUE(open.created) << c.name;
        ::SendDlgItemMessageW(open.dialog, IDC_AUTOCLOSE, BM_SETCHECK, c.atLaunch, 0);
        CommandExecuted().Fire();
        // A close posted by the launch is handled before this quit, and ends with 2.
        ::PostQuitMessage(7);
        EXPECT_EQ(c.closes ? 2 : 7, open.loop.Run()) << c.name;
        EXPECT_EQ(!c.closes, open.dialog.IsWindow() != FALSE) << c.name;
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

namespace
{
// A window of the test whose handler fails once the loop delivers its message.
class CFailingWindow : public CWindowImpl<CFailingWindow>
{
public:
    BEGIN_MSG_MAP(CFailingWindow)
        MESSAGE_HANDLER(WM_APP, OnFail)
    END_MSG_MAP()

    LRESULT OnFail(UINT, WPARAM, LPARAM, BOOL&) { throw std::runtime_error("failed in the loop"); }
};

// Parks a failure, as any of the dialog's own handlers would, when the dialog sets its icons in
// the middle of its initialisation.
LRESULT CALLBACK FailDuringInitialisation(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_SETICON)
        PendingException::Store(std::make_exception_ptr(std::runtime_error("failed while opening")));
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

struct CHook
{
    explicit CHook(HOOKPROC procedure)
        : hook(::SetWindowsHookExW(WH_CALLWNDPROC, procedure, nullptr, ::GetCurrentThreadId()))
    {
    }
    ~CHook() { ::UnhookWindowsHookEx(hook); }
    CHook(const CHook&) = delete;
    CHook& operator=(const CHook&) = delete;
    HHOOK hook;
};
}

TEST(MainDlgRun, ErrorPathsStoreNothing)
{
    CTempConfig file(kTwoPages, L"tolvane-maindlg-errors.xml");
    CConfigSource document(file.Path());
    FakeSystemAnimation::Scope animation;  // a run shuts its thread's animation down: not the process's

    {
        SCOPED_TRACE("a failure leaves the message loop");
        ResetSettings();
        GetSettings().ExitOnCommand = 1;
        CFailingWindow failing;
        ASSERT_TRUE(failing.Create(nullptr, RECT{0, 0, 10, 10}, L"failing", WS_POPUP, 0, 0));
        failing.PostMessage(WM_APP);
        EXPECT_THROW(::Run(document, SW_SHOWNORMAL, L"Tolvane"), std::runtime_error);
        EXPECT_FALSE(KeyExists());
        EXPECT_FALSE(PendingException::Any());
        failing.DestroyWindow();
    }
    {
        SCOPED_TRACE("a failure while the window opens");
        ResetSettings();
        GetSettings().ExitOnCommand = 1;
        CHook hook(&FailDuringInitialisation);
        ASSERT_TRUE(hook.hook);
        EXPECT_THROW(::Run(document, SW_SHOWNORMAL, L"Tolvane"), std::runtime_error);
        EXPECT_FALSE(KeyExists());
    }
    {
        SCOPED_TRACE("the window cannot be created");
        ResetSettings();
        // A module without the dialog's template.
        g_module.Init(::GetModuleHandleW(L"kernel32.dll"));
        const int exitCode = ::Run(document, SW_SHOWNORMAL, L"Tolvane");
        g_module.Init(::GetModuleHandleW(nullptr));
        EXPECT_EQ(0, exitCode);
        EXPECT_FALSE(KeyExists());
    }
    EXPECT_EQ(nullptr, g_module.GetMessageLoop()) << "every run unregisters its loop";
}

namespace
{
// Steps taken inside the loop of a run: a click on the second tab starts a slide, one frame
// moves it, and the window is closed while it is still under way.
class CSlideThenClose : public CWindowImpl<CSlideThenClose>
{
public:
    explicit CSlideThenClose(FakeSystemAnimation::Scope& animation) : animation(animation) {}

    BEGIN_MSG_MAP(CSlideThenClose)
        MESSAGE_HANDLER(WM_APP, OnApp)
    END_MSG_MAP()

    LRESULT OnApp(UINT, WPARAM, LPARAM, BOOL&)
    {
        HWND dialog = nullptr;
        ::EnumThreadWindows(::GetCurrentThreadId(), [](HWND window, LPARAM found) {
            wchar_t title[16] = {};
            ::GetWindowTextW(window, title, 16);
            if (lstrcmpW(title, L"Tolvane") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }, reinterpret_cast<LPARAM>(&dialog));
        if (!dialog)
            return 0;
        const double now = animation.record->now;
        // The second tab: below the first, 40 pixels each from 10 pixels down.
        ::SendMessageW(::GetDlgItem(dialog, IDC_TABMENU), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 70));
        animation.Tick(now + 0.2);
        framesDuringTheSlide = animation.record->postUpdates;
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return 0;
    }

    FakeSystemAnimation::Scope& animation;
    int framesDuringTheSlide = 0;
};
}

TEST(MainDlgRun, AnimationIsShutDownBeforeTheRunEndsAlsoDuringASlide)
{
    ResetSettings();
    CTempConfig file(kTwoPages, L"tolvane-maindlg-slide.xml");
    CConfigSource document(file.Path());
    FakeSystemAnimation::Scope animation;
    CSlideThenClose steps(animation);
    ASSERT_TRUE(steps.Create(nullptr, RECT{0, 0, 10, 10}, L"steps", WS_POPUP, 0, 0));
    steps.PostMessage(WM_APP);

    EXPECT_EQ(2, ::Run(document, SW_SHOWNORMAL, L"Tolvane"));
    EXPECT_GT(steps.framesDuringTheSlide, 0) << "the slide was under way when the window closed";
    ASSERT_FALSE(animation.record->calls.empty());
    EXPECT_EQ("manager Shutdown", animation.record->calls.back());
    EXPECT_EQ(0, animation.record->live) << "every animation object released when Run returns, before COM goes";
    steps.DestroyWindow();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
}

namespace
{
// Three pages: buttons with a separator between them, one button, and no button at all. The
// buttons record how they were launched.
std::string KeyboardXml()
{
    const std::wstring folder = CProcessDriver::TestFolder();  // ASCII in the test prefix
    const std::string record = "cmd='" + std::string(folder.begin(), folder.end()) + "record_args.exe ";
    return "<Tolvane>"
           "<CommandPage name='First'><Button name='A' " + record + "a'/><Separator name='Tools'/>"
           "<Button name='B' " + record + "b'/><Button name='C' " + record + "c'/></CommandPage>"
           "<CommandPage name='Second'><Button name='D' " + record + "d'/></CommandPage>"
           "<CommandPage name='Third'><Separator name='Nothing here'/></CommandPage>"
           "</Tolvane>";
}

struct Key
{
    WORD vk;
    bool control = false;
    bool shift = false;
};

// Where the keyboard is: a window, and on a page the button its focus mark is on.
struct Where
{
    HWND window;
    size_t button;
    bool operator==(const Where& other) const { return window == other.window && button == other.button; }
};
std::ostream& operator<<(std::ostream& out, const Where& where)
{
    return out << where.window << " button " << static_cast<long long>(where.button);
}
}

class KeyboardTest : public MainDlgTest
{
protected:
    std::string Xml() const override { return KeyboardXml(); }

    void SetUp() override
    {
        MainDlgTest::SetUp();
        ::SetForegroundWindow(*dialog);
        ::SetActiveWindow(*dialog);
    }

    // A key pressed and released on the focused window, the modifiers held meanwhile, each
    // message handed to the dialog's filter as the loop hands it. Not SendInput: the test
    // programs share one desktop, and its input would reach whichever window is in front.
    // `from` is where the focus should be: another program taking the activation loses it.
    // Answers where the focus is right after the key, before another program can take it.
    Where Press(const Key& key, Where from = Where{nullptr, CView::kNone})
    {
        TakeActivationBack();
        if (from.window && ::GetFocus() != from.window)
            ::SetFocus(from.window);
        if (from.button != CView::kNone)
            View(from.window)->SetFocusedButton(from.button);
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = key.control ? 0x80 : 0;
        keys[VK_SHIFT] = key.shift ? 0x80 : 0;
        ::SetKeyboardState(keys);
        const bool system = key.vk == VK_F10;  // F10 arrives as a system key
        const HWND focus = from.window ? from.window : ::GetFocus();
        MSG down{focus, static_cast<UINT>(system ? WM_SYSKEYDOWN : WM_KEYDOWN), key.vk, 1, ::GetTickCount(), {0, 0}};
        MSG up{focus, static_cast<UINT>(system ? WM_SYSKEYUP : WM_KEYUP), key.vk, static_cast<LPARAM>(0xC0000001),
               ::GetTickCount(), {0, 0}};
        for (MSG* msg : {&down, &up})
        {
            if (!dialog->PreTranslateMessage(msg))
            {
                ::TranslateMessage(msg);
                ::DispatchMessageW(msg);
            }
        }
        const Where after = Focus(false);
        keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
        PumpThroughFilter(10);
        return after;
    }

    // Other test programs on the desktop may activate their windows; the dialog gets its
    // activation back, and with it the focus it had.
    void TakeActivationBack()
    {
        if (::GetActiveWindow() == *dialog && ::GetForegroundWindow() == *dialog)
            return;
        ::SetForegroundWindow(*dialog);
        ::SetActiveWindow(*dialog);
    }
    Where Focus(bool settle = true)
    {
        // Another test program may take the activation again at any moment: until the dialog
        // has it after its messages are handled.
        for (int attempt = 0; settle && attempt < 20; ++attempt)
        {
            TakeActivationBack();
            PumpThroughFilter(10);
            if (::GetActiveWindow() == *dialog)
                break;
        }
        const HWND focus = ::GetFocus();
        const CView* view = View(focus);
        return Where{focus, view ? view->GetFocusedButton() : CView::kNone};
    }

    // Until `done()` holds, with the activation taken back and the messages handed out as the
    // loop hands them out; false when it has not held within the bound.
    template <class TDone>
    bool SettleUntil(TDone done, DWORD boundMs = kWaitMs)
    {
        return WaitUntil(done, [this] {
            TakeActivationBack();
            PumpThroughFilter(0);
        }, boundMs);
    }

    // Messages as the loop hands them out: the dialog's filter first.
    void PumpThroughFilter(DWORD milliseconds)
    {
        const DWORD start = ::GetTickCount();
        MSG msg;
        do
        {
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            {
                if (dialog->IsWindow() && dialog->PreTranslateMessage(&msg))
                    continue;
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            ::Sleep(5);
        } while (::GetTickCount() - start < milliseconds);
    }

    CSimpleTabCtrlVert& Tabs() { return static_cast<CSimpleTabCtrlVert&>(*dialog->GetTabMenu()); }
    // A page's window once it is built (pages are built when first shown), else null.
    HWND Page(unsigned index)
    {
        CView* view = dialog->GetViewContainer().GetView(index);
        return view ? view->m_hWnd : nullptr;
    }
    // The page of `window`, if it is one.
    CView* View(HWND window)
    {
        const CViewContainer& container = dialog->GetViewContainer();
        for (unsigned i = 0; i < container.GetPageCount(); ++i)
            if (container.GetView(i) && window && container.GetView(i)->m_hWnd == window)
                return container.GetView(i);
        return nullptr;
    }
    // The keyboard on button `button` of a page.
    Where Button(unsigned page, size_t button) { return Where{Page(page), button}; }
    Where TabMenu() { return Where{Tabs().GetHwnd(), CView::kNone}; }
    size_t SelectedTab() { return Tabs().GetSelected(); }
};

TEST_F(KeyboardTest, TheWindowOpensWithTheKeyboardOnTheShownPage)
{
    // Read as the window opens: once another test program has taken the activation, Wine's
    // dialog gives the focus back to its first control. A window that opened inactive is made again.
    const auto openingFocus = [&](unsigned lastOpened) -> Where {
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            run.reset();
            GetSettings().LastOpenedPage = lastOpened;
            run = std::make_unique<CDialogRun>(*document);
            dialog = &run->dialog;
            if (run->created && ::GetActiveWindow() == *dialog)
                return Focus(false);
            ::Sleep(50);
        }
        return Where{nullptr, CView::kNone};
    };
    EXPECT_EQ(Button(0, 0), openingFocus(0)) << "Enter launches the first button, not Quit";
    EXPECT_EQ(TabMenu(), openingFocus(2)) << "a page without buttons: the tab menu";
}

TEST_F(KeyboardTest, KeysMovePagesFocusAndSelection)
{
    ::SetFocus(Page(0));
    View(Page(0))->SetFocusedButton(0);
    struct Step { const char* name; Key key; size_t page; std::function<Where()> focus; } steps[] = {
        {"Down skips the separator", {VK_DOWN}, 0, [&] { return Button(0, 1); }},
        {"Down to the last button", {VK_DOWN}, 0, [&] { return Button(0, 2); }},
        {"Down on the last button stays", {VK_DOWN}, 0, [&] { return Button(0, 2); }},
        {"Up", {VK_UP}, 0, [&] { return Button(0, 1); }},
        {"Ctrl+Tab: next page, the focus goes along", {VK_TAB, true}, 1, [&] { return Button(1, 0); }},
        {"Ctrl+Tab onto a page without buttons: the tab menu takes the focus", {VK_TAB, true}, 2, [&] { return TabMenu(); }},
        {"Ctrl+Tab from the tab menu", {VK_TAB, true}, 0, [&] { return TabMenu(); }},
        {"Tab enters the page at the button it had", {VK_TAB}, 0, [&] { return Button(0, 1); }},
        {"Ctrl+Shift+Tab wraps back", {VK_TAB, true, true}, 2, [&] { return TabMenu(); }},
        {"Ctrl+Shift+Tab", {VK_TAB, true, true}, 1, [&] { return TabMenu(); }},
        {"Tab into the page", {VK_TAB}, 1, [&] { return Button(1, 0); }},
        {"Ctrl+PgUp: previous page, its last focused button", {VK_PRIOR, true}, 0, [&] { return Button(0, 1); }},
        {"Ctrl+PgUp wraps", {VK_PRIOR, true}, 2, [&] { return TabMenu(); }},
        {"Ctrl+PgDn wraps", {VK_NEXT, true}, 0, [&] { return TabMenu(); }},
        {"Ctrl+PgDn: next page", {VK_NEXT, true}, 1, [&] { return TabMenu(); }},
        {"Home in the tab menu", {VK_HOME}, 0, [&] { return TabMenu(); }},
        {"Tab into the page again", {VK_TAB}, 0, [&] { return Button(0, 1); }},
        {"Down", {VK_DOWN}, 0, [&] { return Button(0, 2); }},
        {"Up", {VK_UP}, 0, [&] { return Button(0, 1); }},
        {"Up to the first button", {VK_UP}, 0, [&] { return Button(0, 0); }},
        {"End on the page: its last button", {VK_END}, 0, [&] { return Button(0, 2); }},
        {"Page Up: back to the first, a page's height at most", {VK_PRIOR}, 0, [&] { return Button(0, 0); }},
        {"Page Down on a page that fits: its last", {VK_NEXT}, 0, [&] { return Button(0, 2); }},
        {"Home on the page: its first button", {VK_HOME}, 0, [&] { return Button(0, 0); }},
        {"Shift+Tab from the first button reaches the tab menu", {VK_TAB, false, true}, 0, [&] { return TabMenu(); }},
        {"Down in the tab menu: next page, the focus stays", {VK_DOWN}, 1, [&] { return TabMenu(); }},
        {"End", {VK_END}, 2, [&] { return TabMenu(); }},
        {"Down on the last tab stays", {VK_DOWN}, 2, [&] { return TabMenu(); }},
        {"Home", {VK_HOME}, 0, [&] { return TabMenu(); }},
        {"Up on the first tab stays", {VK_UP}, 0, [&] { return TabMenu(); }},
        {"Ctrl+Tab in the tab menu", {VK_TAB, true}, 1, [&] { return TabMenu(); }},
        {"Tab into the page, not the one sliding away", {VK_TAB}, 1, [&] { return Button(1, 0); }},
        {"Shift+Tab back to the tab menu", {VK_TAB, false, true}, 1, [&] { return TabMenu(); }},
        {"Right in the tab menu: the keyboard to the page shown", {VK_RIGHT}, 1, [&] { return Button(1, 0); }},
        {"Shift+Tab again", {VK_TAB, false, true}, 1, [&] { return TabMenu(); }},
        {"Enter in the tab menu: to the page shown too", {VK_RETURN}, 1, [&] { return Button(1, 0); }},
        {"Shift+Tab once more", {VK_TAB, false, true}, 1, [&] { return TabMenu(); }},
        {"Down to the page without buttons", {VK_DOWN}, 2, [&] { return TabMenu(); }},
        {"Enter there: the keyboard stays on the tab menu", {VK_RETURN}, 2, [&] { return TabMenu(); }},
        {"Up back", {VK_UP}, 1, [&] { return TabMenu(); }},
    };
    Where from = Button(0, 0);
    for (const Step& step : steps)
    {
        const Where focus = Press(step.key, from);
        EXPECT_EQ(step.page, SelectedTab()) << step.name;
        EXPECT_EQ(step.page, dialog->GetViewContainer().GetCurrent()) << step.name;
        EXPECT_EQ(step.page, GetSettings().LastOpenedPage) << step.name << ": stored as a click stores it";
        EXPECT_EQ(step.focus(), focus) << step.name;
        from = step.focus();
    }
    PumpThroughFilter(600);
    for (unsigned page = 0; page < 3; ++page)
        EXPECT_EQ(page == 1, ::IsWindowVisible(Page(page)) != FALSE) << "only the selected page is left in sight";
}

TEST_F(KeyboardTest, EnterAndSpaceLaunchTheFocusedButtonAndShiftF10AsksForItsMenu)
{
    const std::wstring output = CProcessDriver::TestFolder() + L"keys_record.txt";
    ::DeleteFileW(output.c_str());
    ASSERT_TRUE(::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", output.c_str()));
    // The launched helper writes its arguments once it runs: a process start, which a busy
    // machine can hold for seconds.
    auto recorded = [&](const char* what) {
        return WaitUntil([&] {
            std::ifstream in(output.c_str(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return text.find(what) != std::string::npos;
        }, [this] { PumpThroughFilter(0); }, kProcessWaitMs);
    };

    Press({VK_RETURN}, Button(0, 1));
    EXPECT_TRUE(recorded(" b\n")) << "Enter launches B";
    Press({VK_SPACE}, Button(0, 2));
    EXPECT_TRUE(recorded(" c\n")) << "Space launches C";
    ::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", nullptr);
    ::DeleteFileW(output.c_str());

    // Ctrl+Shift+Enter: the menu's "Run as administrator", past the dialog's keys.
    static std::vector<std::wstring> verbs;
    verbs.clear();
    {
        CShellExecuteScope shell([](SHELLEXECUTEINFOW* info) -> BOOL {
            verbs.push_back(info->lpVerb ? info->lpVerb : L"");
            info->hInstApp = reinterpret_cast<HINSTANCE>(42);
            return TRUE;
        });
        Press({VK_RETURN, true, true}, Button(0, 0));
    }
    EXPECT_EQ(std::vector<std::wstring>{L"runas"}, verbs);

    // Shift+F10 reaches the button and its page as a context menu request, and nothing more
    // (Wine would go on into the window menu).
    static int menus = 0;
    menus = 0;
    auto count = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) -> LRESULT {
        // Counted, not opened: the menu would wait for the user.
        if (message == WM_CONTEXTMENU)
        {
            ++menus;
            return 0;
        }
        return ::DefSubclassProc(window, message, wParam, lParam);
    };
    ASSERT_TRUE(::SetWindowSubclass(Page(0), count, 1, 0));
    Press({VK_F10, false, true}, Button(0, 1));
    SettleUntil([] { return menus > 0; });
    PumpThroughFilter(100);  // time for a second request, which would be wrong
    EXPECT_EQ(1, menus) << "Shift+F10";
    ::RemoveWindowSubclass(Page(0), count, 1);
}

TEST_F(KeyboardTest, APageChosenWhileTheWindowIsInactiveHasTheFocusWhenItIsActiveAgain)
{
    ::SetFocus(Page(0));
    View(Page(0))->SetFocusedButton(1);
    ASSERT_EQ(Button(0, 1), Focus(false));
    // Another window in front: the dialog keeps B as its focus for when it comes back.
    const HWND other = ::CreateWindowExW(0, L"STATIC", L"in front", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                         nullptr, nullptr, nullptr);
    ::SetForegroundWindow(other);
    ::SetActiveWindow(other);
    ASSERT_NE(*dialog, ::GetActiveWindow());
    Tabs().ChooseItem(1);  // as a screen reader's default action does once its call has returned
    ::DestroyWindow(other);
    // Windows gives B its focus back, and the page hands it on; Wine's dialog gives it to its
    // first control instead. Never to the page that slid away.
    SettleUntil([&] { return ::GetFocus() == *dialog || ::IsChild(*dialog, ::GetFocus()); });
    const HWND focus = Focus().window;
    EXPECT_TRUE(focus == *dialog || ::IsChild(*dialog, focus)) << "the window has the focus";
    EXPECT_NE(Page(0), focus) << "not on the page that slid away";
}
