// The real Tolvane.exe on configurations that took a window per entry once: 12,000 of them would
// pass what a process may own on Windows and fill the Wine server's window table. A page is one
// window now. Runs in a Wine prefix of its own.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "res/resource.h"
#include "tests/app/ProcessDriver.h"

namespace
{
const int kTabHeight = 40;
const int kFirstTabTop = 10;
const DWORD kPageWait = 10000;

std::string Configuration(int pages, int buttons)
{
    std::string xml = "<Tolvane>";
    for (int p = 0; p < pages; ++p)
    {
        xml += "<CommandPage name='Page " + std::to_string(p) + "'>";
        for (int b = 0; b < buttons; ++b)
            xml += "<Button name='P" + std::to_string(p) + " B" + std::to_string(b) + "' cmd='C:/windows/notepad.exe'/>";
        xml += "</CommandPage>";
    }
    return xml + "</Tolvane>";
}

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

class CLargeTolvane
{
public:
    explicit CLargeTolvane(const std::string& xml)
        : config(xml, L"tolvane-large.xml"), cleared(ClearSettings()), program(Quote(config.Path()))
    {
        window = program.WaitForWindow(L"#32770", L"tolvane-large.xml - Tolvane", 30000);
        if (window)
            ::WaitForInputIdle(program.ProcessHandle(), 30000);
    }

    HWND Container() const { return ::GetDlgItem(window, IDC_CONTENTS); }

    // The page windows and every window in them.
    size_t PageWindows() const
    {
        size_t count = 0;
        for (HWND view : Children(Container()))
            count += 1 + Children(view).size();
        return count;
    }

    // Clicks tab `index` (one of those in sight) and waits for its page, told by its name, to
    // be shown.
    bool ShowPage(int index) const
    {
        const LPARAM point = MAKELPARAM(40, kFirstTabTop + kTabHeight * index + kTabHeight / 2);
        HWND tabs = ::GetDlgItem(window, IDC_TABMENU);
        ::PostMessageW(tabs, WM_MOUSEMOVE, 0, point);
        ::PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::PostMessageW(tabs, WM_LBUTTONUP, 0, point);
        const std::wstring caption = L"Page " + std::to_wstring(index);
        const DWORD start = ::GetTickCount();
        while (::GetTickCount() - start < kPageWait)
        {
            for (HWND view : Children(Container()))
            {
                wchar_t text[64] = {};
                ::GetWindowTextW(view, text, 64);
                if (::IsWindowVisible(view) && caption == text)
                    return true;
            }
            ::Sleep(10);
        }
        return false;
    }

    void Quit() const { ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0); }

    // Each run starts on the first page: the prefix's registry is this program's alone.
    static bool ClearSettings()
    {
        return ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quenby Works\\Tolvane") == ERROR_SUCCESS;
    }

    CTempConfig config;
    bool cleared;
    CProcessDriver program;
    HWND window = nullptr;
};
}

TEST(LargeConfiguration, PagesOfAThousandButtonsAreAWindowEach)
{
    CLargeTolvane tolvane(Configuration(12, 1000));
    ASSERT_TRUE(tolvane.window);
    EXPECT_EQ(1u, Children(tolvane.Container()).size()) << "only the start page is built";
    for (int page : {1, 2, 3, 4, 5, 6, 0})
        ASSERT_TRUE(tolvane.ShowPage(page)) << "page " << page;
    EXPECT_EQ(7u, tolvane.PageWindows()) << "every page shown kept, and no window inside any";
    tolvane.Quit();
    EXPECT_EQ(2u, tolvane.program.WaitForExit(30000));
}

TEST(LargeConfiguration, HundredPagesOfAHundredOpenAndSwitch)
{
    CLargeTolvane tolvane(Configuration(100, 100));
    ASSERT_TRUE(tolvane.window);
    for (int page = 1; page <= 10; ++page)
        ASSERT_TRUE(tolvane.ShowPage(page)) << "page " << page;
    EXPECT_EQ(11u, Children(tolvane.Container()).size());
    tolvane.Quit();
    EXPECT_EQ(2u, tolvane.program.WaitForExit(30000));
}

TEST(LargeConfiguration, TenThousandPagesOpenAtOnceAndSwitch)
{
    CLargeTolvane tolvane(Configuration(10000, 1));
    ASSERT_TRUE(tolvane.window);
    EXPECT_EQ(1u, Children(tolvane.Container()).size());
    EXPECT_TRUE(tolvane.ShowPage(3));
    EXPECT_TRUE(tolvane.ShowPage(0));
    EXPECT_EQ(2u, Children(tolvane.Container()).size());
    tolvane.Quit();
    EXPECT_EQ(2u, tolvane.program.WaitForExit(30000));
}
