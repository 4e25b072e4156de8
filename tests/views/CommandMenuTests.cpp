// The button menu, opened and chosen from with real messages, as a mouse or keyboard user would.
#include <windows.h>
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "commands/CommandEvents.h"
#include "icons/IconCache.h"
#include "commands/Launch.h"
#include "config/CommandPage.h"
#include "tests/config/SlowFileSystem.h"
#include "tests/views/PageFixture.h"
#include "tests/Wait.h"

namespace
{
// The program, an address and a missing document, each a button of one page.
struct CMenuFixture : PageFixture
{
    CMenuFixture()
        : PageFixture(MakePage({CCommandItem(L"Notepad", L"C:\\windows\\notepad.exe /A b"),
                                CCommandItem(L"Web", L"https://example.org/?q=A"),
                                CCommandItem(L"Gone", L"C:\\windows\\no such notes.txt")},
                               L"Menu"))
    {
    }
    // The button's rectangle on the screen.
    RECT ScreenRect(size_t button) const
    {
        RECT rect = view.GetButtonRect(button);
        ::MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    // A right-click on the button, as the mouse makes it.
    void RightClick(size_t button) const
    {
        const POINT at = Middle(button);
        ::PostMessageW(view, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
        ::PostMessageW(view, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
};

// What the menu showed: its items' texts, with "*" for the default and "-" for a greyed one.
using MenuShown = std::vector<std::wstring>;

// Waits on its own thread for this process's menu, reads it, then presses `key` in it (a
// mnemonic letter, or 0 for Escape).
class CMenuDriver
{
public:
    explicit CMenuDriver(wchar_t key) : m_thread([this, key] { Drive(key); }) {}
    ~CMenuDriver() { m_thread.join(); }

    // Pumps the test thread's messages until the driver is done (the menu's loop runs inside).
    void PumpUntilDone()
    {
        PumpUntil([this] { return m_done.load(); }, 3 * kWaitMs);
    }
    bool Done() const { return m_done; }
    const MenuShown& Shown() const { return m_shown; }
    const RECT& Where() const { return m_rect; }

private:
    void Drive(wchar_t key)
    {
        // A menu that came after the driver gave up would wait for good: the bound is generous.
        HWND menuWindow = nullptr;
        WaitUntil([&] {
            for (HWND w = nullptr; (w = ::FindWindowExW(nullptr, w, L"#32768", nullptr)) != nullptr;)
            {
                DWORD process = 0;
                ::GetWindowThreadProcessId(w, &process);
                if (process == ::GetCurrentProcessId() && ::IsWindowVisible(w))
                    menuWindow = w;
            }
            return menuWindow != nullptr;
        }, [] {});
        if (menuWindow)
        {
            ::GetWindowRect(menuWindow, &m_rect);
            const HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
            const UINT defaultItem = ::GetMenuDefaultItem(menu, FALSE, 0);
            for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
            {
                wchar_t text[64] = {};
                ::GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
                const UINT state = ::GetMenuState(menu, i, MF_BYPOSITION);
                std::wstring shown = text;
                if (::GetMenuItemID(menu, i) == defaultItem)
                    shown += L"*";
                if (state & MF_GRAYED)
                    shown += L"-";
                m_shown.push_back(shown);
            }
            if (key)
                ::PostMessageW(menuWindow, WM_CHAR, key, 0);
            else
                ::PostMessageW(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
            WaitUntil([&] { return !::IsWindowVisible(menuWindow); }, [] {});
        }
        m_done = true;
    }

    std::atomic<bool> m_done{false};
    MenuShown m_shown;
    RECT m_rect{};
    std::thread m_thread;
};

std::wstring ClipboardText()
{
    std::wstring text;
    if (!::OpenClipboard(nullptr))
        return L"(clipboard not open)";
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT))
    {
        if (const wchar_t* chars = static_cast<const wchar_t*>(::GlobalLock(data)))
        {
            text = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

// Holds the clipboard open from a thread of its own, as another program would, until told to
// let go.
class CClipboardHolder
{
public:
    CClipboardHolder() : m_thread([this] { Hold(); })
    {
        while (!m_open && !m_failed)
            ::Sleep(1);
    }
    ~CClipboardHolder() { LetGo(); }
    bool IsOpen() const { return m_open; }
    void LetGo()
    {
        m_letGo = true;
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }

private:
    void Hold()
    {
        if (!::OpenClipboard(nullptr))
        {
            m_failed = true;
            return;
        }
        m_open = true;
        while (!m_letGo)
            ::Sleep(5);
        ::CloseClipboard();
    }

    std::atomic<bool> m_open{false}, m_failed{false}, m_letGo{false};
    std::thread m_thread;
};

// Closes the first box of this process captioned `caption` that appears while it lives, and
// keeps its text.
class CBoxCloser
{
public:
    explicit CBoxCloser(const wchar_t* caption) : m_thread([this, caption] { Watch(caption); }) {}
    ~CBoxCloser() { Stop(); }
    std::wstring Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_text;
    }

private:
    void Watch(const wchar_t* caption)
    {
        while (!m_stop)
        {
            for (HWND box = nullptr; (box = ::FindWindowExW(nullptr, box, L"#32770", caption)) != nullptr;)
            {
                DWORD process = 0;
                ::GetWindowThreadProcessId(box, &process);
                if (process != ::GetCurrentProcessId() || !::IsWindowVisible(box))
                    continue;
                wchar_t text[512] = {};
                ::GetDlgItemTextW(box, 0xFFFF, text, 512);
                m_text = text;
                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            ::Sleep(5);
        }
    }

    std::atomic<bool> m_stop{false};
    std::wstring m_text;
    std::thread m_thread;
};

// The menu knows a target is missing once it has been looked for, as painting the page asks.
void WaitUntilLookedFor(const std::vector<CCommandItem>& items)
{
    for (const CCommandItem& item : items)
    {
        HICON icon = nullptr;
        std::wstring target;
        for (int i = 0; i < 1000 && !(IconCache::Find(item, 32, nullptr, 0, &icon) && IconCache::KnownTarget(item, &target)); ++i)
            ::Sleep(10);
    }
}
}

TEST(CommandMenu, OffersWhatFitsTheEntry)
{
    CMenuFixture fixture;
    WaitUntilLookedFor(fixture.page.m_items);
    struct
    {
        const char* name;
        int position;
        MenuShown shown;
    } const rows[] = {
        {"program", 0, {L"&Open*", L"Run as &administrator", L"Open f&ile location", L"&Copy command"}},
        {"address: no administrator, no location", 1, {L"&Open*", L"&Copy command"}},
        {"missing document: no location to open", 2, {L"&Open*", L"Open f&ile location-", L"&Copy command"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        CRecordingShell shell;
        CMenuDriver driver(0);
        fixture.RightClick(row.position);
        driver.PumpUntilDone();
        EXPECT_EQ(driver.Shown(), row.shown);
        EXPECT_TRUE(CRecordingShell::Calls().empty()) << "Escape starts nothing";
    }
}

TEST(CommandMenu, EachItemDoesItsJob)
{
    CMenuFixture fixture;
    const std::wstring kProgram = L"C:\\windows\\notepad.exe";
    struct
    {
        const char* name;
        wchar_t key;
        std::vector<std::wstring> calls;
        int firings;
    } const rows[] = {
        {"Open is a click", L'o', {L"(default)|" + kProgram + L"| /A b"}, 1},
        {"Run as administrator asks for the runas verb", L'a', {L"runas|" + kProgram + L"| /A b"}, 1},
        {"Open file location selects the program in Explorer", L'i',
         {L"(default)|explorer.exe|/select,\"" + kProgram + L"\""}, 0},
        {"Copy command starts nothing", L'c', {}, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        CRecordingShell shell;
        int firings = 0;
        EventConnections connections;
        connections.Connect(CommandExecuted(), [&firings] { ++firings; });
        // The page tells its owner of what its menu started, as of a click.
        int started = 0;
        fixture.view.SetOnStarted([&started](const CCommandItem&) { ++started; });
        CMenuDriver driver(row.key);
        fixture.RightClick(0);
        driver.PumpUntilDone();
        EXPECT_EQ(CRecordingShell::Calls(), row.calls);
        EXPECT_EQ(firings, row.firings);
        EXPECT_EQ(started, row.firings);
    }
    EXPECT_EQ(ClipboardText(), L"C:\\windows\\notepad.exe /A b") << "the last row copied the command";
}

// Shift+F10 and the context-menu key open the menu of the focused button, beside it.
TEST(CommandMenu, TheKeyboardOpensItBesideTheFocusedButton)
{
    CMenuFixture fixture;
    const HWND button = fixture.view;
    fixture.view.SetFocusedButton(1);
    const RECT buttonRect = fixture.ScreenRect(1);
    struct
    {
        const char* name;
        UINT message;
        WPARAM key;
        bool shift;
    } const rows[] = {
        {"Shift+F10", WM_SYSKEYDOWN, VK_F10, true},
        // The system makes the menu request of this key from keyboard input only.
        {"context-menu key, typed", 0, VK_APPS, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ::SetFocus(button);
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_SHIFT] = row.shift ? 0x80 : 0;
        ::SetKeyboardState(keys);
        MenuShown shown;
        RECT where{};
        // Typed input goes to the window in front: another test program may have taken that
        // place, and the key is typed again.
        for (int attempt = 0; attempt < 5 && shown.empty(); ++attempt)
        {
            CMenuDriver driver(0);
            if (row.message)
            {
                ::PostMessageW(button, row.message, row.key, 1);
            }
            else
            {
                ::SetForegroundWindow(fixture.host);
                ::SetFocus(button);
                INPUT press[2] = {};
                press[0].type = press[1].type = INPUT_KEYBOARD;
                press[0].ki.wVk = press[1].ki.wVk = static_cast<WORD>(row.key);
                press[1].ki.dwFlags = KEYEVENTF_KEYUP;
                ::SendInput(2, press, sizeof(INPUT));
            }
            driver.PumpUntilDone();
            shown = driver.Shown();
            where = driver.Where();
            if (row.message)
                break;
        }
        keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
        EXPECT_EQ(shown, (MenuShown{L"&Open*", L"&Copy command"}));
        EXPECT_GE(where.left, buttonRect.left);
        EXPECT_LT(where.left, buttonRect.right);
        EXPECT_GE(where.top, buttonRect.top);
        EXPECT_LT(where.top, buttonRect.bottom);
    }
}

// Another program holding the clipboard (clipboard history, a remote desktop) for a moment
// does not lose the copy; holding it for good gets a box that says so.
TEST(CommandMenu, CopyCommandWaitsForABusyClipboard)
{
    CMenuFixture fixture;
    const std::wstring kBusy =
        L"The command could not be copied: another program is using the clipboard. Try again in a moment.";
    const std::wstring kBefore = L"https://example.org/?q=A";
    struct
    {
        const char* name;
        bool heldForGood;
        std::wstring clipboard;  // afterwards
        std::wstring box;        // empty: none
    } const rows[] = {
        {"held for a moment", false, L"C:\\windows\\notepad.exe /A b", L""},
        {"held for good", true, kBefore, kBusy},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        {
            CMenuDriver copyBefore(L'c');
            fixture.RightClick(1);
            copyBefore.PumpUntilDone();
        }
        ASSERT_EQ(ClipboardText(), kBefore);
        CClipboardHolder holder;
        ASSERT_TRUE(holder.IsOpen());
        CBoxCloser closer(L"Tolvane");
        CMenuDriver driver(L'c');
        // Let go a moment after the menu has closed, while the copy is being tried.
        std::thread release;
        if (!row.heldForGood)
            release = std::thread([&driver, &holder] {
                while (!driver.Done())
                    ::Sleep(5);
                ::Sleep(100);
                holder.LetGo();
            });
        fixture.RightClick(0);
        driver.PumpUntilDone();
        if (release.joinable())
            release.join();
        EXPECT_EQ(driver.Shown().size(), 4u) << "the program's menu was shown";
        EXPECT_EQ(closer.Stop(), row.box);
        holder.LetGo();
        EXPECT_EQ(ClipboardText(), row.clipboard);
    }
}

// A disk or share that does not answer never holds the menu: it opens at once, offering "Open
// file location" since the target is not known to be missing, and the window's thread never
// asks the file system.
TEST(CommandMenu, OpensAtOnceWhileTheDiskDoesNotAnswer)
{
    IconCache::Shutdown();
    // Shorter than the driver waits for the menu, so that a menu that waits still shows.
    CSlowFileSystem slow(std::chrono::milliseconds(1000));
    CMenuFixture fixture;
    CMenuDriver driver(0);
    fixture.RightClick(2);
    driver.PumpUntilDone();
    EXPECT_EQ(driver.Shown(), (MenuShown{L"&Open*", L"Open f&ile location", L"&Copy command"}));
    EXPECT_FALSE(CSlowFileSystem::AskedFrom(::GetCurrentThreadId()));
}
