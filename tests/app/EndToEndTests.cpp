// The real Tolvane.exe under Wine, driven from outside with real messages, as a user would.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "res/resource.h"
#include "tests/app/ProcessDriver.h"

namespace
{
const wchar_t kKey[] = L"Software\\Quenby Works\\Tolvane";
const int kTabHeight = 40;
const int kFirstTabTop = 10;
const DWORD kSlideWait = 3000;  // the slide takes 0.4 s; a busy machine may take longer

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::wstring HelperPath()
{
    return CProcessDriver::TestFolder() + L"record_args.exe";
}

std::wstring RecordPath()
{
    return CProcessDriver::TestFolder() + L"e2e-record.txt";
}

std::wstring ComputerName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    ::GetComputerNameW(name, &size);
    return name;
}

// Three pages: a helper program that records its arguments, a missing program, a separator.
std::string ThreePages()
{
    return "<Tolvane>"
           "<Config><Setting key='RemoveMissing' value='0'/></Config>"
           "<CommandPage name='One'><Button name='Record' cmd='" + Narrow(HelperPath()) + " Alpha BETA'/></CommandPage>"
           "<CommandPage name='Two'><Button name='Missing' cmd='C:/windows/no-such-program.exe'/></CommandPage>"
           "<CommandPage name='Three'><Separator name='Nothing here'/></CommandPage>"
           "</Tolvane>";
}

void ClearRegistry() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }

void SetDword(const wchar_t* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    ::RegCloseKey(key);
}

DWORD GetDword(const wchar_t* name)
{
    DWORD value = 0xFFFFFFFF, size = sizeof(value);
    ::RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

std::wstring GetString(const wchar_t* name)
{
    wchar_t value[512] = {};
    DWORD size = sizeof(value);
    if (::RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return L"<none>";
    return value;
}

// The running program's main window and what it shows.
class CRunningTolvane
{
public:
    explicit CRunningTolvane(const std::wstring& config) : program(Quote(config))
    {
        window = program.WaitForWindow(L"#32770", L"Tolvane");
        // A file that loads whole shows no warning box (captioned like the window) first.
        if (window && !::GetDlgItem(window, IDC_CONTENTS))
        {
            const std::wstring text = CProcessDriver::MessageBoxText(window);
            ADD_FAILURE() << "warning box: " << std::string(text.begin(), text.end());
            CProcessDriver::CloseMessageBox(window);
            ::Sleep(500);
            window = program.WaitForWindow(L"#32770", L"Tolvane");
        }
        if (window)
            ::WaitForInputIdle(program.ProcessHandle(), 5000);
    }

    HWND Window() const { return window; }
    HWND Container() const { return ::GetDlgItem(window, IDC_CONTENTS); }
    HWND TabMenu() const { return ::GetDlgItem(window, IDC_TABMENU); }

    std::vector<HWND> Views() const
    {
        std::vector<HWND> views;
        for (HWND child = ::GetWindow(Container(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            views.push_back(child);
        return views;
    }

    // The caption of the first child of the one visible view: tells which page is shown.
    std::wstring VisiblePage() const
    {
        std::wstring shown;
        int visible = 0;
        for (HWND view : Views())
        {
            if (!::IsWindowVisible(view))
                continue;
            ++visible;
            HWND first = ::GetWindow(view, GW_CHILD);
            wchar_t text[128] = {};
            ::GetWindowTextW(first, text, 128);
            shown = text;
        }
        return visible == 1 ? shown : L"<" + std::to_wstring(visible) + L" visible views>";
    }

    void ClickTab(int index) const
    {
        const LPARAM point = MAKELPARAM(40, kFirstTabTop + kTabHeight * index + kTabHeight / 2);
        ::PostMessageW(TabMenu(), WM_MOUSEMOVE, 0, point);
        ::PostMessageW(TabMenu(), WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::PostMessageW(TabMenu(), WM_LBUTTONUP, 0, point);
    }

    // Waits until the slide has ended on the page whose first entry is `caption`.
    std::wstring WaitForPage(const std::wstring& caption) const
    {
        const DWORD start = ::GetTickCount();
        std::wstring shown;
        do
        {
            ::Sleep(20);
            shown = VisiblePage();
        } while (shown != caption && ::GetTickCount() - start < kSlideWait);
        ::Sleep(100);  // the last frame puts the page on its place
        return VisiblePage();
    }

    // Clicks the first button of the visible view.
    void ClickButton() const
    {
        for (HWND view : Views())
            if (::IsWindowVisible(view))
                ::PostMessageW(::GetWindow(view, GW_CHILD), BM_CLICK, 0, 0);
    }

    bool AutoCloseChecked() const { return ::SendDlgItemMessageW(window, IDC_AUTOCLOSE, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void ToggleAutoClose() const { ::SendDlgItemMessageW(window, IDC_AUTOCLOSE, BM_CLICK, 0, 0); }
    void PressEscape() const { ::PostMessageW(::GetDlgItem(window, IDC_AUTOCLOSE), WM_KEYDOWN, VK_ESCAPE, 0); }
    void PressCloseBox() const { ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }
    void PressQuit() const { ::PostMessageW(::GetDlgItem(window, IDCANCEL), BM_CLICK, 0, 0); }

    CProcessDriver program;

private:
    HWND window = nullptr;
};

class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearRegistry();
        ::DeleteFileW(RecordPath().c_str());
        ::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", RecordPath().c_str());
    }
    void TearDown() override { ClearRegistry(); }

    CTempConfig config{ThreePages(), L"tolvane-e2e.xml"};
};
}

TEST_F(EndToEnd, FirstRunThenSecondRunRestoresPageCheckBoxAndPlacement)
{
    RECT moved{};
    {
        CRunningTolvane tolvane(config.Path());
        ASSERT_TRUE(tolvane.Window());
        EXPECT_EQ(1u, tolvane.Views().size()) << "a page is built when it is first shown";
        EXPECT_EQ(L"Record", tolvane.VisiblePage()) << "first run shows the first page";
        EXPECT_FALSE(tolvane.AutoCloseChecked());

        tolvane.ClickTab(2);
        EXPECT_EQ(L"Nothing here", tolvane.WaitForPage(L"Nothing here")) << "page Three: its separator";
        EXPECT_EQ(2u, tolvane.Views().size());
        RECT area{}, view{};
        ::GetClientRect(tolvane.Container(), &area);
        for (HWND v : tolvane.Views())
            if (::IsWindowVisible(v))
            {
                ::GetWindowRect(v, &view);
                ::MapWindowPoints(nullptr, tolvane.Container(), reinterpret_cast<POINT*>(&view), 2);
            }
        EXPECT_TRUE(::EqualRect(&area, &view)) << "after the slide the page fills the area";

        tolvane.ToggleAutoClose();
        RECT window{};
        ::GetWindowRect(tolvane.Window(), &window);
        ::SetWindowPos(tolvane.Window(), nullptr, window.left + 30, window.top + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ::GetWindowRect(tolvane.Window(), &moved);

        EXPECT_EQ(L"<none>", GetString(L"WindowPlacement")) << "nothing is stored before the window closes";
        tolvane.PressEscape();
        EXPECT_EQ(2u, tolvane.program.WaitForExit());
    }
    EXPECT_EQ(2u, GetDword(L"LastOpenedPage"));
    EXPECT_EQ(1u, GetDword(L"ExitOnCommand"));

    CRunningTolvane again(config.Path());
    ASSERT_TRUE(again.Window());
    EXPECT_EQ(L"Nothing here", again.VisiblePage()) << "the page shown last";
    EXPECT_TRUE(again.AutoCloseChecked());
    RECT restored{};
    ::GetWindowRect(again.Window(), &restored);
    EXPECT_TRUE(::EqualRect(&moved, &restored)) << restored.left << "," << restored.top;
    again.PressCloseBox();
    EXPECT_EQ(2u, again.program.WaitForExit());
}

TEST_F(EndToEnd, AStoredPageOutOfRangeShowsTheFirstPage)
{
    SetDword(L"LastOpenedPage", 7);
    CRunningTolvane tolvane(config.Path());
    ASSERT_TRUE(tolvane.Window());
    EXPECT_EQ(L"Record", tolvane.VisiblePage());
    tolvane.ClickTab(1);
    EXPECT_EQ(L"Missing", tolvane.WaitForPage(L"Missing"));
    tolvane.PressQuit();
    EXPECT_EQ(2u, tolvane.program.WaitForExit());
    EXPECT_EQ(1u, GetDword(L"LastOpenedPage"));
}

TEST_F(EndToEnd, AutoCloseEndsTheProgramAfterASuccessfulLaunch)
{
    SetDword(L"ExitOnCommand", 1);
    CRunningTolvane tolvane(config.Path());
    ASSERT_TRUE(tolvane.Window());
    ASSERT_TRUE(tolvane.AutoCloseChecked());
    tolvane.ClickButton();
    EXPECT_EQ(2u, tolvane.program.WaitForExit());
    EXPECT_EQ(1u, GetDword(L"ExitOnCommand"));

    // The helper got its arguments as written.
    std::string line;
    for (int i = 0; i < 100 && line.empty(); ++i)
    {
        ::Sleep(50);
        std::ifstream in(RecordPath().c_str());
        std::getline(in, line);
    }
    EXPECT_NE(std::string::npos, line.find(" Alpha BETA")) << line;
}

TEST_F(EndToEnd, AFailedLaunchShowsTheErrorBoxAndLeavesTheWindowOpen)
{
    SetDword(L"ExitOnCommand", 1);
    SetDword(L"LastOpenedPage", 1);
    CRunningTolvane tolvane(config.Path());
    ASSERT_TRUE(tolvane.Window());
    ASSERT_EQ(L"Missing", tolvane.VisiblePage());
    tolvane.ClickButton();
    HWND box = tolvane.program.WaitForWindow(L"#32770", L"JumpListError");
    ASSERT_TRUE(box);
    EXPECT_EQ(L"The specified file (C:\\windows\\no-such-program.exe) was not found.\nThe button \"Missing\" starts it.",
              CProcessDriver::MessageBoxText(box));
    // The box is modal to the window, so no second click can stack another behind it.
    EXPECT_EQ(tolvane.Window(), ::GetWindow(box, GW_OWNER));
    EXPECT_FALSE(::IsWindowEnabled(tolvane.Window()));
    CProcessDriver::CloseMessageBox(box);
    ::Sleep(300);
    EXPECT_TRUE(::IsWindow(tolvane.Window())) << "a failed launch never closes the window";
    EXPECT_TRUE(::IsWindowEnabled(tolvane.Window()));
    tolvane.PressQuit();
    EXPECT_EQ(2u, tolvane.program.WaitForExit());
}

TEST_F(EndToEnd, SectionsForOtherComputersAreLeftOut)
{
    const std::string here = Narrow(ComputerName());
    std::string lower = here;
    for (char& c : lower)
        c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
    CTempConfig filtered(
        "<Tolvane>"
        "<CommandPage name='Everywhere'><Separator name='a'/></CommandPage>"
        "<CommandPage name='Here' Computer='" + lower + "'><Separator name='b'/></CommandPage>"
        "<CommandPage name='Elsewhere' Computer='" + here + "-other'><Button name='x'/></CommandPage>"
        "</Tolvane>",
        L"tolvane-e2e-computer.xml");
    CRunningTolvane tolvane(filtered.Path());
    ASSERT_TRUE(tolvane.Window());
    EXPECT_EQ(1u, tolvane.Views().size());
    tolvane.ClickTab(1);
    EXPECT_EQ(L"b", tolvane.WaitForPage(L"b")) << "the page for this computer";
    tolvane.ClickTab(0);
    EXPECT_EQ(L"a", tolvane.WaitForPage(L"a"));
    EXPECT_EQ(2u, tolvane.Views().size());
    tolvane.ClickTab(2);  // no third tab: nothing happens
    ::Sleep(600);
    EXPECT_EQ(L"a", tolvane.VisiblePage());
    tolvane.PressQuit();
    EXPECT_EQ(2u, tolvane.program.WaitForExit());
}

// TOLVANE_DIR names Tolvane's own folder unless the environment already gives it, before the
// file is read (the button's path uses it) and for the programs it starts.
TEST_F(EndToEnd, TolvaneDirNamesTheProgramsFolderUnlessInherited)
{
    std::wstring folder = CProcessDriver::TestFolder();
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    CTempConfig portable(
        "<Tolvane><CommandPage name='Stick'>"
        "<Button name='Record' cmd='%TOLVANE_DIR%/record_args.exe Dir=%TOLVANE_DIR%'/>"
        "</CommandPage></Tolvane>",
        L"tolvane-e2e-portable.xml");
    struct
    {
        const char* name;
        bool set;
        std::wstring inherited;
        std::wstring expected;
    } const rows[] = {
        {"not set: the program's folder", false, L"", folder},
        {"empty counts as not set", true, L"", folder},
        {"inherited value kept", true, folder + L"\\.", folder + L"\\."},
    };
    SetDword(L"ExitOnCommand", 1);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ::DeleteFileW(RecordPath().c_str());
        ::SetEnvironmentVariableW(L"TOLVANE_DIR", row.set ? row.inherited.c_str() : nullptr);
        CRunningTolvane tolvane(portable.Path());
        ::SetEnvironmentVariableW(L"TOLVANE_DIR", nullptr);
        ASSERT_TRUE(tolvane.Window());
        ASSERT_EQ(L"Record", tolvane.VisiblePage()) << "the button's program was found through TOLVANE_DIR";
        tolvane.ClickButton();
        EXPECT_EQ(2u, tolvane.program.WaitForExit());
        std::string line;
        for (int i = 0; i < 100 && line.empty(); ++i)
        {
            ::Sleep(50);
            std::ifstream in(RecordPath().c_str());
            std::getline(in, line);
        }
        const std::string tail = " Dir=" + Narrow(row.expected);
        ASSERT_GE(line.size(), tail.size()) << line;
        EXPECT_EQ(tail, line.substr(line.size() - tail.size())) << line;
    }
}
