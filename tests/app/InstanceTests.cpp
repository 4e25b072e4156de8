// One Tolvane for each file: the real program started again with a file that is open already.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "framework/FilledText.h"
#include "framework/Handles.h"
#include "res/resource.h"
#include "tests/app/ProcessDriver.h"
#include "tests/app/RemoteTabs.h"
#include "tests/Wait.h"

namespace
{
const wchar_t kKey[] = L"Software\\Quenby Works\\Tolvane";

std::string TwoPages()
{
    return "<Tolvane><CommandPage name='One'><Separator name='First'/></CommandPage>"
           "<CommandPage name='Two'><Separator name='Second'/></CommandPage></Tolvane>";
}

struct TitledWindows
{
    std::wstring title;
    std::vector<HWND> found;
};

// The visible main windows of every process with that title.
std::vector<HWND> WindowsTitled(const std::wstring& title)
{
    TitledWindows search{title, {}};
    ::EnumWindows(
        [](HWND window, LPARAM param) {
            auto& windows = *reinterpret_cast<TitledWindows*>(param);
            wchar_t text[MAX_PATH] = {};
            ::GetWindowTextW(window, text, MAX_PATH);
            if (::IsWindowVisible(window) && ::GetDlgItem(window, IDC_CONTENTS) && windows.title == text)
                windows.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool KeyExists()
{
    CRegKey key;
    return key.Open(HKEY_CURRENT_USER, kKey, KEY_READ) == ERROR_SUCCESS;
}

std::wstring ShortName(const std::wstring& path)
{
    return FilledText([&](wchar_t* buffer, DWORD size) { return ::GetShortPathNameW(path.c_str(), buffer, size); });
}

// The windows in sight inside a window: which page, or the search, it shows.
std::vector<HWND> VisibleChildren(HWND window)
{
    std::vector<HWND> children;
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM param) {
            if (::IsWindowVisible(child))
                reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

bool Foreground(HWND window)
{
    return WaitUntil([&] { return ::GetForegroundWindow() == window; }, [] {}, kWaitMs);
}
}

// A second start of an open file, however its path is spelt, brings that file's window to the
// front, restored and on the page and with the search it showed, and ends at once without reading the file or
// storing anything; another file opens a window of its own.
TEST(FileInstance, ASecondStartOfAFileBringsItsWindowToTheFront)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    CTempConfig file(TwoPages(), L"tolvane instance file with a long name.xml");
    CTempConfig other(TwoPages(), L"tolvane-instance-other.xml");
    const std::wstring title = L"tolvane instance file with a long name.xml - Tolvane";
    const std::wstring otherTitle = L"tolvane-instance-other.xml - Tolvane";

    CProcessDriver first(Quote(file.Path()));
    const HWND window = first.WaitForWindow(L"#32770", title.c_str());
    ASSERT_TRUE(window);
    ::WaitForInputIdle(first.ProcessHandle(), kProcessWaitMs);
    CRemoteTabs tabs(window);
    ASSERT_TRUE(tabs.Choose(1));
    // A search under way: a letter typed where the keyboard is.
    const std::vector<HWND> page = VisibleChildren(window);
    GUITHREADINFO keyboard{};
    keyboard.cbSize = sizeof(keyboard);
    ASSERT_TRUE(::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &keyboard));
    ::PostMessageW(keyboard.hwndFocus ? keyboard.hwndFocus : window, WM_CHAR, L's', 1);
    ASSERT_TRUE(WaitUntil([&] { return VisibleChildren(window) != page; }, [] {}, kWaitMs)) << "the search shows";
    const std::vector<HWND> searching = VisibleChildren(window);

    CProcessDriver second(Quote(other.Path()));
    const HWND otherWindow = second.WaitForWindow(L"#32770", otherTitle.c_str());
    ASSERT_TRUE(otherWindow) << "another file opens its own window";
    ::WaitForInputIdle(second.ProcessHandle(), kProcessWaitMs);
    ASSERT_TRUE(Foreground(otherWindow));
    ::ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(::IsIconic(window));

    // Held open without sharing: a start that read the file would say it cannot.
    CHandle locked(::CreateFileW(file.Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(locked);
    const std::wstring shortName = ShortName(file.Path());
    ASSERT_NE(std::wstring::npos, shortName.find(L'~')) << "the system gives the file a short name";
    struct Spelling
    {
        const char* name;
        std::wstring argument;
    } const spellings[] = {
        {"as the first start wrote it", file.Path()},
        {"by its short name", shortName},
        {"in other letter cases", std::wstring(::CharUpperW(&std::wstring(file.Path())[0]))},
    };
    for (const Spelling& spelling : spellings)
    {
        SCOPED_TRACE(spelling.name);
        ::SetForegroundWindow(otherWindow);
        ASSERT_TRUE(Foreground(otherWindow));
        CProcessDriver again(Quote(spelling.argument));
        EXPECT_EQ(0u, again.WaitForExit(kProcessWaitMs));
        EXPECT_TRUE(Foreground(window)) << "the file's window is in front";
        EXPECT_FALSE(::IsIconic(window)) << "and no longer minimised";
        EXPECT_EQ(1u, WindowsTitled(title).size());
        EXPECT_EQ(1, tabs.Selected()) << "on the page it showed";
        EXPECT_EQ(searching, VisibleChildren(window)) << "with the search it showed";
    }
    EXPECT_FALSE(KeyExists()) << "no start stored anything";
}

// A file whose Tolvane shows a box before its window (a warning) brings the box to the front.
TEST(FileInstance, ABoxShownBeforeTheWindowComesToTheFrontInstead)
{
    CTempConfig broken("<Tolvane><CommandPage name='Web'><B name='w' cmd='http://x/?a=1&b=2'/></CommandPage></Tolvane>",
                       L"tolvane-instance-warning.xml");
    CTempConfig other(TwoPages(), L"tolvane-instance-other.xml");
    CProcessDriver first(Quote(broken.Path()));
    const HWND box = first.WaitForWindow(L"#32770", L"Tolvane");
    ASSERT_TRUE(box);
    ASSERT_FALSE(::GetDlgItem(box, IDC_CONTENTS)) << "the warning, before the window";
    CProcessDriver second(Quote(other.Path()));
    const HWND otherWindow = second.WaitForWindow(L"#32770", L"tolvane-instance-other.xml - Tolvane");
    ASSERT_TRUE(otherWindow);
    ::SetForegroundWindow(otherWindow);
    ASSERT_TRUE(Foreground(otherWindow));

    CProcessDriver again(Quote(broken.Path()));
    EXPECT_EQ(0u, again.WaitForExit(kProcessWaitMs));
    EXPECT_TRUE(Foreground(box));
    CProcessDriver::CloseMessageBox(box);
    EXPECT_TRUE(first.WaitForWindow(L"#32770", L"tolvane-instance-warning.xml - Tolvane"));
}

// Starts that come at once open one window between them; the others end with 0.
TEST(FileInstance, StartsAtOnceOpenOneWindow)
{
    CTempConfig file(TwoPages(), L"tolvane-instance-race.xml");
    std::vector<std::unique_ptr<CProcessDriver>> starts;
    for (int i = 0; i < 3; ++i)
        starts.push_back(std::make_unique<CProcessDriver>(Quote(file.Path())));
    HWND window = nullptr;
    size_t running = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            running = 0;
            for (const auto& start : starts)
                running += start->WaitForExit(0) == STILL_ACTIVE;
            const std::vector<HWND> windows = WindowsTitled(L"tolvane-instance-race.xml - Tolvane");
            window = windows.size() == 1 ? windows[0] : nullptr;
            return window && running == 1;
        },
        [] {}, kProcessWaitMs));
    for (const auto& start : starts)
    {
        const DWORD code = start->WaitForExit(0);
        if (code != STILL_ACTIVE)
        {
            EXPECT_EQ(0u, code);
        }
    }
    EXPECT_EQ(1u, WindowsTitled(L"tolvane-instance-race.xml - Tolvane").size());
}

// Once a file's Tolvane has ended, however it ended, the next start opens the file again.
TEST(FileInstance, AStartAfterTheFilesTolvaneEndedOpensItAgain)
{
    CTempConfig file(TwoPages(), L"tolvane-instance-again.xml");
    const std::wstring title = L"tolvane-instance-again.xml - Tolvane";
    {
        CProcessDriver closed(Quote(file.Path()));
        const HWND window = closed.WaitForWindow(L"#32770", title.c_str());
        ASSERT_TRUE(window);
        ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(2u, closed.WaitForExit());
    }
    {
        CProcessDriver ended(Quote(file.Path()));
        ASSERT_TRUE(ended.WaitForWindow(L"#32770", title.c_str()));
        ::TerminateProcess(ended.ProcessHandle(), 1);
        ::WaitForSingleObject(ended.ProcessHandle(), kProcessWaitMs);
    }
    CProcessDriver next(Quote(file.Path()));
    const HWND window = next.WaitForWindow(L"#32770", title.c_str());
    ASSERT_TRUE(window);
    ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(2u, next.WaitForExit());
}
