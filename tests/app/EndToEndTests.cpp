// The real Tolvane.exe under Wine, driven from outside with real messages, as a user would.
#include <gtest/gtest.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <oleacc.h>
#include "app/WindowPlacement.h"
#include "controls/TabAccessible.h"
#include "framework/Handles.h"
#include "framework/Window.h"
#include "res/resource.h"
#include "tests/app/ProcessDriver.h"
#include "tests/app/RemoteTabs.h"
#include "tests/Wait.h"

namespace
{
// Per-user key where the tests plant settings before a start and read what the program stored
// after it exits. The fixture deletes it around every test.
const wchar_t kKey[] = L"Software\\Quenby Works\\Tolvane";
// ClickTab works in client pixels with this and kFirstTabTop, with no DPI scaling.
const int kTabHeight = 40;
const int kFirstTabTop = 10;

// Each wchar_t is cut down to one char, so only text within the char range, such as plain ASCII
// paths, comes through unchanged.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Joined without a separator, so TestFolder has to end in a backslash. RecordPath relies on the
// same.
std::wstring HelperPath()
{
    return CProcessDriver::TestFolder() + L"record_args.exe";
}

// The helper learns this path through RECORD_ARGS_OUTPUT, which SetUp puts in the environment, and
// the tests then poll the file.
std::wstring RecordPath()
{
    return CProcessDriver::TestFolder() + L"e2e-record.txt";
}

std::wstring ComputerName()
{
    // Zeroed first, so a failed call yields an empty name rather than garbage.
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    ::GetComputerNameW(name, &size);
    return name;
}

// Three pages: a helper program that records its arguments, a missing program, a separator.
std::string ThreePages()
{
    // RemoveMissing is 0 because the failed-launch test has to find and click the button of the
    // program that does not exist.
    return "<Tolvane>"
           "<Config><Setting key='RemoveMissing' value='0'/></Config>"
           "<CommandPage name='One'><Button name='Record' cmd='" + Narrow(HelperPath()) + " Alpha BETA'/></CommandPage>"
           "<CommandPage name='Two'><Button name='Missing' cmd='C:/windows/no-such-program.exe'/></CommandPage>"
           "<CommandPage name='Three'><Separator name='Nothing here'/></CommandPage>"
           "</Tolvane>";
}

// Deletes the subkeys too, so the pages kept under LastOpenedPages go with the settings. The
// result is ignored because the key may not exist yet.
void ClearRegistry() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }

void SetDword(const wchar_t* name, DWORD value)
{
    HKEY key = nullptr;
    // Creates the key if it is gone, as it is right after ClearRegistry. A failed ASSERT leaves
    // only this helper, not the test that called it.
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    ::RegCloseKey(key);
}

DWORD GetDword(const wchar_t* name)
{
    // A value that is missing leaves 0xFFFFFFFF in place, a number no test here expects.
    DWORD value = 0xFFFFFFFF, size = sizeof(value);
    ::RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

// The size passed is in bytes and counts the terminating null: three characters make (3 + 1) * 2 =
// 8 bytes.
void SetString(const wchar_t* name, const std::wstring& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

// The temporary folder may be spelled with short 8.3 names, while the kept pages are looked up by
// long path. Both KeptPage and SetKeptPage go through here so that they name the same value.
std::wstring LongPath(const std::wstring& path)
{
    wchar_t full[MAX_PATH] = {};
    const DWORD length = ::GetLongPathNameW(path.c_str(), full, MAX_PATH);
    // Zero means failure, for instance when the file does not exist, and MAX_PATH or more means
    // the buffer was too small. Either way the path is used as given.
    return length > 0 && length < MAX_PATH ? full : path;
}

// The page a file other than the one beside the program was left on, or -1 when none is kept.
int KeptPage(const std::wstring& file)
{
    DWORD value = 0, size = sizeof(value);
    // Each value under this subkey is named by a configuration file's full path and holds a
    // zero-based page index.
    const std::wstring key = std::wstring(kKey) + L"\\LastOpenedPages";
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), LongPath(file).c_str(), RRF_RT_REG_DWORD, nullptr, &value,
                       &size) != ERROR_SUCCESS)
        return -1;
    return static_cast<int>(value);
}

// Plants a page as if an earlier run had left it. The registry call creates the missing parent
// keys as well, so this works on an empty registry.
void SetKeptPage(const std::wstring& file, DWORD page)
{
    HKEY key = nullptr;
    const std::wstring path = std::wstring(kKey) + L"\\LastOpenedPages";
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    ::RegSetValueExW(key, LongPath(file).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&page), sizeof(page));
    ::RegCloseKey(key);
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
    explicit CRunningTolvane(const std::wstring& config) : CRunningTolvane(Quote(config), CProcessDriver::ProgramPath()) {}
    // A copy of the program elsewhere, with these arguments and current folder.
    CRunningTolvane(const std::wstring& arguments, const std::wstring& programPath,
                    const std::wstring& currentFolder = std::wstring())
        : program(arguments, programPath, currentFolder)
    {
        window = program.WaitForWindow(L"#32770", nullptr);
        // A file that loads whole shows no warning box first.
        if (window && !::GetDlgItem(window, IDC_CONTENTS))
        {
            const std::wstring text = CProcessDriver::MessageBoxText(window);
            ADD_FAILURE() << "warning box: " << std::string(text.begin(), text.end());
            CProcessDriver::CloseMessageBox(window);
            ::Sleep(500);
            window = program.WaitForWindow(L"#32770", nullptr);
        }
        if (window)
            ::WaitForInputIdle(program.ProcessHandle(), kProcessWaitMs);
    }

    HWND Window() const { return window; }
    HWND Container() const { return ::GetDlgItem(window, IDC_CONTENTS); }
    HWND TabMenu() const { return ::GetDlgItem(window, IDC_TABMENU); }

    std::vector<HWND> Views() const
    {
        // Hidden pages are included. As a page gets its window when it is first shown, the count
        // tells how many have been visited.
        std::vector<HWND> views;
        for (HWND child = ::GetWindow(Container(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            views.push_back(child);
        return views;
    }

    // The one visible page's window: its text is the page's name.
    HWND VisibleView() const
    {
        HWND shown = nullptr;
        for (HWND view : Views())
        {
            if (!::IsWindowVisible(view))
                continue;
            // Two pages in sight means a slide is under way, and the answer is then null, the same
            // as for none.
            if (shown)
                return nullptr;
            shown = view;
        }
        return shown;
    }
    std::wstring VisiblePage() const
    {
        const HWND view = VisibleView();
        // The text returned here matches no page name, so a comparison fails and prints the
        // reason.
        if (!view)
            return L"<not one visible page>";
        wchar_t text[128] = {};
        ::GetWindowTextW(view, text, 128);
        return text;
    }
    // The first button of the visible page, as a screen reader names it.
    std::wstring FirstButton() const
    {
        CComPtr<IAccessible> list;
        const HWND view = VisibleView();
        if (!view || FAILED(::AccessibleObjectFromWindow(view, OBJID_CLIENT, kIID_IAccessible,
                                                         reinterpret_cast<void**>(&list))))
            return L"<no list>";
        VARIANT first;
        ::VariantInit(&first);
        first.vt = VT_I4;
        // Accessible children are numbered from 1; 0 would mean the list itself.
        first.lVal = 1;
        BSTR name = nullptr;
        if (list->get_accName(first, &name) != S_OK)
            return L"<no button>";
        // The name is a string the caller owns, so it is copied out and then freed.
        std::wstring text(name, ::SysStringLen(name));
        ::SysFreeString(name);
        return text;
    }

    // While a search is on, what its page of buttons found is named ("Search: " and what was
    // typed); empty otherwise.
    std::wstring Searched() const
    {
        const HWND shown = VisibleView();
        const HWND results = shown ? ::GetWindow(shown, GW_CHILD) : nullptr;
        wchar_t text[128] = {};
        if (results && ::IsWindowVisible(results))
            ::GetWindowTextW(results, text, 128);
        return text;
    }
    // Types into the window as the keyboard would, then presses Enter on what has the keyboard.
    void TypeThenEnter(const std::wstring& typed) const
    {
        for (wchar_t c : typed)
            ::PostMessageW(window, WM_CHAR, c, 1);
        PumpUntil([&] { return Searched() == L"Search: " + typed; });
        GUITHREADINFO thread{};
        thread.cbSize = sizeof(thread);
        ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &thread);
        ::PostMessageW(thread.hwndFocus, WM_KEYDOWN, VK_RETURN, 1);
        ::PostMessageW(thread.hwndFocus, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001));
    }

    void ClickTab(int index) const
    {
        // Aims at the middle of the tab. For index 2 that is 10 + 40 * 2 + 20 = 110 pixels down.
        // The index is not checked against the number of tabs, which lets a test click below the
        // last one.
        const LPARAM point = MAKELPARAM(40, kFirstTabTop + kTabHeight * index + kTabHeight / 2);
        ::PostMessageW(TabMenu(), WM_MOUSEMOVE, 0, point);
        ::PostMessageW(TabMenu(), WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::PostMessageW(TabMenu(), WM_LBUTTONUP, 0, point);
    }

    // Waits until the slide has ended on the page named `caption`: it alone in sight, filling
    // the page area, as the last frame leaves it.
    std::wstring WaitForPage(const std::wstring& caption) const
    {
        // Checking the name alone would not do, as the page may still be moving. Its rectangle is
        // brought into the container's coordinates and must equal the whole page area. While no
        // single page is visible, VisiblePage gives its placeholder and the wait goes on.
        PumpUntil([&] {
            RECT area{}, page{};
            ::GetClientRect(Container(), &area);
            ::GetWindowRect(VisibleView(), &page);
            ::MapWindowPoints(nullptr, Container(), reinterpret_cast<POINT*>(&page), 2);
            return VisiblePage() == caption && ::EqualRect(&area, &page);
        });
        // Asked again after the wait, so that on a timeout the caller's comparison prints what is
        // really shown.
        return VisiblePage();
    }

    // Clicks the first button of the visible page: 15 pixels in, 5 down, 70 high.
    void ClickButton() const
    {
        // 40 is past the left edge at 15 and between the top at 5 and the bottom at 75, so the
        // point is inside the first button.
        const LPARAM point = MAKELPARAM(40, 40);
        if (const HWND view = VisibleView())
        {
            ::PostMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, point);
            ::PostMessageW(view, WM_LBUTTONUP, 0, point);
        }
    }

    bool AutoCloseChecked() const { return ::SendDlgItemMessageW(window, IDC_AUTOCLOSE, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    // Sent, not posted: the click has been handled when this returns, so the next line can rely on
    // the new state.
    void ToggleAutoClose() const { ::SendDlgItemMessageW(window, IDC_AUTOCLOSE, BM_CLICK, 0, 0); }
    // Posted to a child control so that the key passes through the program's message loop, as a
    // typed one does. A sent message would go straight to the window procedure and skip the loop.
    void PressEscape() const { ::PostMessageW(::GetDlgItem(window, IDC_AUTOCLOSE), WM_KEYDOWN, VK_ESCAPE, 0); }
    void PressCloseBox() const { ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }
    // Posted like the other ways of closing, so that the test does not wait inside a call to a
    // window that is going away.
    void PressQuit() const { ::PostMessageW(::GetDlgItem(window, IDCANCEL), BM_CLICK, 0, 0); }

    CProcessDriver program;

private:
    // Null when the main window never came up, so each test checks Window() before it uses
    // anything else.
    HWND window = nullptr;
};

// Every test starts with an empty registry, no record file and its own three-page configuration,
// and leaves no settings behind for the next one.
class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Done before any program starts, since the settings are read at startup. The environment
        // variable set below is inherited by the program and, through it, by the helper.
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
    // Declared outside the block because the second run is compared with it. The block makes sure
    // the first run is over before the second one starts.
    RECT moved{};
    {
        CRunningTolvane tolvane(config.Path());
        ASSERT_TRUE(tolvane.Window());
        EXPECT_EQ(1u, tolvane.Views().size()) << "a page is built when it is first shown";
        EXPECT_EQ(L"One", tolvane.VisiblePage()) << "first run shows the first page";
        EXPECT_EQ(L"Record", tolvane.FirstButton());
        EXPECT_FALSE(tolvane.AutoCloseChecked());

        tolvane.ClickTab(2);
        EXPECT_EQ(L"Three", tolvane.WaitForPage(L"Three"));
        // The first page's window is kept, only hidden, when the second one is built.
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

        // The window has already been moved and the box ticked, so this shows that neither is
        // written straight away.
        EXPECT_EQ(L"<none>", GetString(L"WindowPlacement")) << "nothing is stored before the window closes";
        tolvane.PressEscape();
        // 2 is IDCANCEL, the dialog's result. Escape, the close box, Quit and Auto Close are all
        // expected to end the program with it.
        EXPECT_EQ(2u, tolvane.program.WaitForExit());
    }
    // Zero-based, so 2 is page "Three".
    EXPECT_EQ(2, KeptPage(config.Path()));
    EXPECT_EQ(1u, GetDword(L"ExitOnCommand"));

    CRunningTolvane again(config.Path());
    ASSERT_TRUE(again.Window());
    EXPECT_EQ(L"Three", again.VisiblePage()) << "the page shown last";
    EXPECT_TRUE(again.AutoCloseChecked());
    RECT restored{};
    ::GetWindowRect(again.Window(), &restored);
    EXPECT_TRUE(::EqualRect(&moved, &restored)) << restored.left << "," << restored.top;
    again.PressCloseBox();
    EXPECT_EQ(2u, again.program.WaitForExit());
}

TEST_F(EndToEnd, AStoredPageOutOfRangeShowsTheFirstPage)
{
    // The file has three pages, 0 to 2, so 7 could only come from a longer earlier version of it.
    SetKeptPage(config.Path(), 7);
    CRunningTolvane tolvane(config.Path());
    ASSERT_TRUE(tolvane.Window());
    EXPECT_EQ(L"One", tolvane.VisiblePage());
    tolvane.ClickTab(1);
    EXPECT_EQ(L"Two", tolvane.WaitForPage(L"Two"));
    tolvane.PressQuit();
    EXPECT_EQ(2u, tolvane.program.WaitForExit());
    // The stale 7 is replaced by the page that was really shown at the end.
    EXPECT_EQ(1, KeptPage(config.Path()));
}

TEST_F(EndToEnd, AutoCloseEndsTheProgramAfterASuccessfulLaunch)
{
    SetDword(L"ExitOnCommand", 1);
    CRunningTolvane tolvane(config.Path());
    ASSERT_TRUE(tolvane.Window());
    ASSERT_TRUE(tolvane.AutoCloseChecked());
    tolvane.ClickButton();
    EXPECT_EQ(2u, tolvane.program.WaitForExit());
    // Closing after a launch must not clear the setting.
    EXPECT_EQ(1u, GetDword(L"ExitOnCommand"));

    // The helper got its arguments as written.
    std::string line;
    // Tolvane may exit before the helper has written anything, so the file is opened afresh on
    // each try until it has a first line.
    PumpUntil([&] {
        std::ifstream in(RecordPath().c_str());
        return std::getline(in, line) && !line.empty();
    }, kProcessWaitMs);
    EXPECT_NE(std::string::npos, line.find(" Alpha BETA")) << line;
}

TEST_F(EndToEnd, AFailedLaunchShowsTheErrorBoxAndLeavesTheWindowOpen)
{
    // With Auto Close on, a launch wrongly counted as successful would close the window, which is
    // what the end of this test looks for.
    SetDword(L"ExitOnCommand", 1);
    // Opens directly on "Two", whose only button starts the missing program.
    SetKeptPage(config.Path(), 1);
    CRunningTolvane tolvane(config.Path());
    ASSERT_TRUE(tolvane.Window());
    ASSERT_EQ(L"Two", tolvane.VisiblePage());
    tolvane.ClickButton();
    HWND box = tolvane.program.WaitForWindow(L"#32770", L"JumpListError");
    ASSERT_TRUE(box);
    // The configuration spells the path with forward slashes; the message is expected to show it
    // with backslashes.
    EXPECT_EQ(L"The specified file (C:\\windows\\no-such-program.exe) was not found.\nThe button \"Missing\" starts it.",
              CProcessDriver::MessageBoxText(box));
    // The box is modal to the window, so no second click can stack another behind it.
    EXPECT_EQ(tolvane.Window(), ::GetWindow(box, GW_OWNER));
    EXPECT_FALSE(::IsWindowEnabled(tolvane.Window()));
    CProcessDriver::CloseMessageBox(box);
    // The box closes in the other process in its own time, so the state is polled instead of read
    // once.
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(tolvane.Window()) != FALSE; }))
        << "the window is enabled again once the box is closed";
    ::Sleep(300);  // time for a close that should not come
    EXPECT_TRUE(::IsWindow(tolvane.Window())) << "a failed launch never closes the window";
    EXPECT_TRUE(::IsWindowEnabled(tolvane.Window()));
    tolvane.PressQuit();
    EXPECT_EQ(2u, tolvane.program.WaitForExit());
}

TEST_F(EndToEnd, ALaunchFromTheSearchEndsItAndAFailedOneKeepsIt)
{
    CRunningTolvane tolvane(config.Path());
    ASSERT_TRUE(tolvane.Window());
    ASSERT_FALSE(tolvane.AutoCloseChecked());
    tolvane.TypeThenEnter(L"rec");
    std::string line;
    EXPECT_TRUE(PumpUntil([&] {
        std::ifstream in(RecordPath().c_str());
        return std::getline(in, line) && !line.empty();
    }, kProcessWaitMs)) << "the button found was started";
    EXPECT_EQ(L"One", tolvane.WaitForPage(L"One")) << "the search ended on the page of before";
    EXPECT_EQ(L"", tolvane.Searched());

    // A start that fails keeps the search, so that another button found can be tried.
    tolvane.TypeThenEnter(L"miss");
    const HWND box = tolvane.program.WaitForWindow(L"#32770", L"JumpListError");
    ASSERT_TRUE(box);
    CProcessDriver::CloseMessageBox(box);
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(tolvane.Window()) != FALSE; }));
    ::Sleep(300);  // time for an end that should not come
    EXPECT_EQ(L"Search: miss", tolvane.Searched());
    tolvane.PressQuit();
    EXPECT_EQ(2u, tolvane.program.WaitForExit());
}

TEST_F(EndToEnd, SectionsForOtherComputersAreLeftOut)
{
    const std::string here = Narrow(ComputerName());
    // The page for this computer is given the name in lower case, to show that case does not
    // matter in the match.
    std::string lower = here;
    for (char& c : lower)
        c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
    // The third page's name starts with this computer's name and adds "-other", so a match on the
    // beginning alone would wrongly let it in.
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
    EXPECT_EQ(L"Here", tolvane.WaitForPage(L"Here")) << "the page for this computer";
    tolvane.ClickTab(0);
    EXPECT_EQ(L"Everywhere", tolvane.WaitForPage(L"Everywhere"));
    // Going back to the first page reuses its window, so the count stays at 2.
    EXPECT_EQ(2u, tolvane.Views().size());
    // Two tabs end at 10 + 2 * 40 = 90, and this click lands at 110. The pause after it gives an
    // unwanted slide time to show.
    tolvane.ClickTab(2);  // no third tab: nothing happens
    ::Sleep(600);
    EXPECT_EQ(L"Everywhere", tolvane.VisiblePage());
    tolvane.PressQuit();
    EXPECT_EQ(2u, tolvane.program.WaitForExit());
}

namespace
{
// A drive whose root holds a folder of the test's, for a program kept at a drive's root as on
// a USB stick. Under Wine the tests' fixture links the drive into the prefix and names it in
// TOLVANE_TEST_DRIVE; on Windows a free letter is substituted for the folder while this lives.
class CDriveRoot
{
public:
    CDriveRoot()
    {
        wchar_t given[8] = {};
        // The call returns the length without the null, so 2 means a letter and a colon. An unset
        // variable returns 0.
        if (::GetEnvironmentVariableW(L"TOLVANE_TEST_DRIVE", given, 8) == 2)
        {
            root = std::wstring(given) + L"\\";
            // Leaves the target empty, which tells the destructor that this drive is not its own
            // to remove.
            return;
        }
        wchar_t folder[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, folder);
        target = std::wstring(folder) + L"tolvane-drive";
        ::CreateDirectoryW(target.c_str(), nullptr);
        // Tries T down to M and stops at the first letter that could be had. If none can, the root
        // stays empty and the caller has to check for that.
        for (wchar_t letter = L'T'; letter >= L'M' && root.empty(); --letter)
        {
            const std::wstring drive{letter, L':'};
            // DRIVE_NO_ROOT_DIR means nothing is mounted at that letter, so no existing drive is
            // covered.
            if (::GetDriveTypeW((drive + L"\\").c_str()) == DRIVE_NO_ROOT_DIR &&
                ::DefineDosDeviceW(0, drive.c_str(), target.c_str()))
                root = drive + L"\\";
        }
    }
    ~CDriveRoot()
    {
        // Undoes only a definition made by the constructor. The first two characters of the root
        // are the drive without its backslash, the form in which it was defined.
        if (!target.empty() && !root.empty())
            ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, root.substr(0, 2).c_str(), target.c_str());
    }
    // A copy would remove the drive while the original still uses it.
    CDriveRoot(const CDriveRoot&) = delete;
    CDriveRoot& operator=(const CDriveRoot&) = delete;

    // "T:\", or empty when no drive could be had.
    std::wstring root;

private:
    std::wstring target;
};

// The helper's two lines: its command line and its current folder.
std::vector<std::string> RecordedLines(const std::wstring& record = RecordPath())
{
    std::vector<std::string> lines;
    PumpUntil([&] {
        lines.clear();
        std::ifstream in(record.c_str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines.size() >= 2;
    }, kProcessWaitMs);
    lines.resize(2);
    return lines;
}
}

// TOLVANE_DIR names Tolvane's own folder unless the environment already gives it, before the
// file is read (the button's path uses it) and for the programs it starts; at a drive's root
// it keeps the root's backslash, so that a start folder on it is the root.
TEST_F(EndToEnd, TolvaneDirNamesTheProgramsFolderUnlessInherited)
{
    std::wstring folder = CProcessDriver::TestFolder();
    // The variable is expected without a trailing backslash, except at a drive's root.
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    // The variable is used three times: to find the helper, as an argument the helper records, and
    // as the start folder.
    CTempConfig portable(
        "<Tolvane><CommandPage name='Stick'>"
        "<Button name='Record' cmd='%TOLVANE_DIR%/record_args.exe Dir=%TOLVANE_DIR%' dir='%TOLVANE_DIR%'/>"
        "</CommandPage></Tolvane>",
        L"tolvane-e2e-portable.xml");

    // The program and its helper at the root of a drive, started from a folder on that drive.
    CDriveRoot drive;
    const std::wstring atRoot = drive.root + L"Tolvane.exe";
    const std::wstring elsewhere = drive.root + L"elsewhere";
    // Without a drive the two paths above are bare file names, and the row that uses them is
    // skipped below.
    if (!drive.root.empty())
    {
        EXPECT_TRUE(::CopyFileW(CProcessDriver::ProgramPath().c_str(), atRoot.c_str(), FALSE));
        EXPECT_TRUE(::CopyFileW(HelperPath().c_str(), (drive.root + L"record_args.exe").c_str(), FALSE));
        ::CreateDirectoryW(elsewhere.c_str(), nullptr);
    }
    else
    {
        // Not fatal, so the rows that need no drive still run.
        ADD_FAILURE() << "no drive to put the program at its root";
    }

    struct
    {
        const char* name;
        std::wstring program;
        std::wstring currentFolder;
        // Tells a variable that is not there from one that is there but empty; the inherited text
        // alone could not.
        bool set;
        std::wstring inherited;
        std::wstring expected;
        // Separate from the expected value because the folder the helper reports is normalised: a
        // variable ending in "\." still gives the plain folder. That odd spelling also shows that
        // an inherited value is kept and not recomputed.
        std::wstring startFolder;
    } const rows[] = {
        {"not set: the program's folder", CProcessDriver::ProgramPath(), L"", false, L"", folder, folder},
        {"empty counts as not set", CProcessDriver::ProgramPath(), L"", true, L"", folder, folder},
        {"inherited value kept", CProcessDriver::ProgramPath(), L"", true, folder + L"\\.", folder + L"\\.", folder},
        {"at a drive's root: the root itself", atRoot, elsewhere, false, L"", drive.root, drive.root},
    };
    // Makes each launch end the program, so every row finishes with the wait for its exit.
    SetDword(L"ExitOnCommand", 1);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Only the drive row can be empty here, when no drive was found.
        if (row.expected.empty())
            continue;
        ::DeleteFileW(RecordPath().c_str());
        ::SetEnvironmentVariableW(L"TOLVANE_DIR", row.set ? row.inherited.c_str() : nullptr);
        // A child gets its copy of the environment when it is created, so the variable is set just
        // before this and removed straight after, and the next row starts without it.
        CRunningTolvane tolvane(Quote(portable.Path()), row.program, row.currentFolder);
        ::SetEnvironmentVariableW(L"TOLVANE_DIR", nullptr);
        ASSERT_TRUE(tolvane.Window());
        ASSERT_EQ(L"Record", tolvane.FirstButton()) << "the button's program was found through TOLVANE_DIR";
        tolvane.ClickButton();
        EXPECT_EQ(2u, tolvane.program.WaitForExit());
        const std::vector<std::string> lines = RecordedLines();
        // Only the end of the line is compared, because the command line starts with the helper's
        // own path, which differs between rows.
        const std::string tail = " Dir=" + Narrow(row.expected);
        // Stops here if the line is too short, since the subtraction below would wrap around.
        ASSERT_GE(lines[0].size(), tail.size()) << lines[0];
        EXPECT_EQ(tail, lines[0].substr(lines[0].size() - tail.size())) << lines[0];
        EXPECT_EQ(Narrow(row.startFolder), lines[1]) << "the start folder";
    }
    // The drive is still defined at this point, because its object is destroyed only when the test
    // returns.
    if (!drive.root.empty())
    {
        ::DeleteFileW(atRoot.c_str());
        ::DeleteFileW((drive.root + L"record_args.exe").c_str());
        ::RemoveDirectoryW(elsewhere.c_str());
    }
}

// A relative command or start folder is found from Tolvane's current folder, which a shortcut's
// "Start in" sets, whatever the start folder: the program that starts is the one whose check
// found it there.
TEST_F(EndToEnd, RelativePathsAreFoundFromTheCurrentFolder)
{
    const std::wstring base = CProcessDriver::TestFolder() + L"tolvane-e2e-relative";
    const std::wstring current = base + L"\\current";
    const std::wstring elsewhere = base + L"\\elsewhere";
    for (const std::wstring& folder : {base, current, current + L"\\sub", current + L"\\start", elsewhere,
                                       elsewhere + L"\\sub"})
        ::CreateDirectoryW(folder.c_str(), nullptr);
    // A copy of the helper in each: it records beside itself which of them ran.
    const std::wstring ours = current + L"\\sub\\record_args.exe";
    const std::wstring theirs = elsewhere + L"\\sub\\record_args.exe";
    ASSERT_TRUE(::CopyFileW(HelperPath().c_str(), ours.c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(HelperPath().c_str(), theirs.c_str(), FALSE));
    ::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", nullptr);
    SetDword(L"ExitOnCommand", 1);

    struct Row
    {
        const char* name;
        std::string dir;
        std::wstring startFolder;
    } const rows[] = {
        {"a program in a relative folder, started elsewhere", Narrow(elsewhere), elsewhere},
        {"a relative start folder", "start", current + L"\\start"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        for (const std::wstring& record : {ours + L".txt", theirs + L".txt"})
            ::DeleteFileW(record.c_str());
        CTempConfig relative("<Tolvane><CommandPage name='Here'><Button name='Record' cmd='sub/record_args.exe' dir='" +
                                 row.dir + "'/></CommandPage></Tolvane>",
                             L"tolvane-e2e-relative.xml");
        CRunningTolvane tolvane(Quote(relative.Path()), CProcessDriver::ProgramPath(), current);
        ASSERT_TRUE(tolvane.Window());
        ASSERT_EQ(L"Record", tolvane.FirstButton()) << "found from the current folder";
        tolvane.ClickButton();
        EXPECT_EQ(2u, tolvane.program.WaitForExit());
        EXPECT_EQ(Narrow(row.startFolder), RecordedLines(ours + L".txt")[1])
            << "the program of the current folder ran, in its start folder";
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW((theirs + L".txt").c_str())) << "and not the other";
    }
    for (const std::wstring& file : {ours, theirs, ours + L".txt", theirs + L".txt"})
        ::DeleteFileW(file.c_str());
    for (const std::wstring& folder : {current + L"\\sub", current + L"\\start", current, elsewhere + L"\\sub", elsewhere, base})
        ::RemoveDirectoryW(folder.c_str());
}

// Each configuration file opens on the page it was left on, or its first; the file beside the
// program keeps its page in "LastOpenedPage" as it always has, however its path is spelled.
// The window of any other file is titled after it.
TEST_F(EndToEnd, EachFileOpensOnItsOwnLastPage)
{
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const CProgramCopy copy(std::wstring(temp) + L"tolvane-e2e-own", ThreePages());
    ASSERT_TRUE(copy.Made());
    const std::wstring other = config.Path();

    struct Step
    {
        const char* name;
        std::wstring arguments;
        std::wstring currentFolder;
        int opens;
        int choose;  // -1: none
        DWORD besideKept;
        int otherKept;
        const wchar_t* title;
    } const steps[] = {
        {"the file beside the program", L"", L"", 0, 2, 2, -1, L"Tolvane"},
        {"another file opens on its own first page", Quote(other), L"", 0, 1, 2, 1, L"tolvane-e2e.xml - Tolvane"},
        {"and again on the page it was left on", Quote(other), L"", 1, -1, 2, 1, L"tolvane-e2e.xml - Tolvane"},
        {"the file beside, named from its folder", L"Tolvane.xml", copy.Folder(), 2, 0, 0, 1, L"Tolvane"},
        {"the other back on its first page keeps nothing", Quote(other), L"", 1, 0, 0, -1, L"tolvane-e2e.xml - Tolvane"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        CRunningTolvane tolvane(step.arguments, copy.Program(), step.currentFolder);
        ASSERT_TRUE(tolvane.Window());
        EXPECT_EQ(step.title, CWindow(tolvane.Window()).GetWindowText());
        CRemoteTabs tabs(tolvane.Window());
        ASSERT_TRUE(tabs.Connected());
        EXPECT_EQ(step.opens, tabs.Selected());
        if (step.choose >= 0)
        {
            EXPECT_TRUE(tabs.Choose(step.choose));
        }
        tolvane.PressQuit();
        EXPECT_EQ(2u, tolvane.program.WaitForExit());
        EXPECT_EQ(step.besideKept, GetDword(L"LastOpenedPage"));
        EXPECT_EQ(step.otherKept, KeptPage(other));
    }
}

// A stored placement that would leave the caption out of reach opens the window centred, as
// the window stands once it is shown; one on the screen is applied.
TEST_F(EndToEnd, AStoredPlacementOutOfReachOpensCentredOnceShown)
{
    const auto shownAt = [&](const std::wstring& stored) {
        // Each call is a first run apart from the placement it is given; an empty text stores
        // none.
        ClearRegistry();
        if (!stored.empty())
            SetString(L"WindowPlacement", stored);
        CRunningTolvane tolvane(config.Path());
        RECT shown{};
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the empty rectangle is returned below.
        EXPECT_TRUE(tolvane.Window());
        if (!tolvane.Window())
            return shown;
        ::Sleep(300);  // the window manager's moves, if any, are done
        EXPECT_TRUE(::IsWindowVisible(tolvane.Window()));
        ::GetWindowRect(tolvane.Window(), &shown);
        tolvane.PressQuit();
        EXPECT_EQ(2u, tolvane.program.WaitForExit());
        return shown;
    };
    // With nothing stored the window opens centred. This rectangle is what the unreachable cases
    // must give, and its size is used to build the others.
    const RECT centred = shownAt(L"");
    const LONG width = centred.right - centred.left, height = centred.bottom - centred.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
    const RECT& m = monitor.rcMonitor;
    // The stored text has left, right, top, bottom, not the order of a RECT, so the arguments
    // follow the text.
    const auto text = [](LONG left, LONG right, LONG top, LONG bottom) {
        return L"1,0,-1,-1,-1,-1," + std::to_wstring(left) + L"," + std::to_wstring(right) + L"," +
               std::to_wstring(top) + L"," + std::to_wstring(bottom);
    };
    const RECT onScreen{m.left + 20, m.top + 30, m.left + 20 + width, m.top + 30 + height};
    // Stored in work-area coordinates, shown in screen ones.
    RECT onScreenShown = onScreen;
    ::OffsetRect(&onScreenShown, monitor.rcWork.left - m.left, monitor.rcWork.top - m.top);

    // The extremes would overflow a 32-bit width. On a screen 1920 wide, the third case starts at
    // 1919 and leaves one column in sight, too little to count as reachable.
    struct Case { const char* name; std::wstring stored; RECT expected; } cases[] = {
        {"the 32-bit extremes", L"1,0,-1,-1,-1,-1,-2147483648,2147483647,-2147483648,2147483647", centred},
        {"from -30000 to 1 both ways", L"1,0,-1,-1,-1,-1,-30000,1,-30000,1", centred},
        {"one pixel over the right edge", text(m.right - 1, m.right - 1 + width, m.top + 50, m.top + 50 + height), centred},
        {"the caption above the screen", text(m.left + 50, m.left + 50 + width, m.top - 300, m.top - 300 + height), centred},
        {"well on the screen", text(onScreen.left, onScreen.right, onScreen.top, onScreen.bottom), onScreenShown},
    };
    const std::vector<MonitorArea> monitors = GetMonitorAreas();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RECT shown = shownAt(c.stored);
        EXPECT_TRUE(::EqualRect(&c.expected, &shown))
            << shown.left << "," << shown.top << "," << shown.right << "," << shown.bottom;
        // Holds for the centred results too: whatever was stored, the caption must end up where it
        // can be grabbed.
        EXPECT_TRUE(CaptionIsReachable(shown, ::GetSystemMetrics(SM_CYCAPTION), monitors));
    }
}

// The place of the window is one for every file: the window of a second file, and of a third,
// opens a caption's band down and right of the one open, as Windows cascades.
TEST_F(EndToEnd, TheWindowsOfTwoFilesDoNotOpenOnTopOfEachOther)
{
    const CTempConfig second(ThreePages(), L"tolvane-e2e-second.xml");
    const CTempConfig third(ThreePages(), L"tolvane-e2e-third.xml");
    const int step = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFRAME);
    CRunningTolvane first(config.Path());
    ASSERT_TRUE(first.Window());
    ::Sleep(300);  // the window manager's moves, if any, are done
    RECT firstPlace{};
    ::GetWindowRect(first.Window(), &firstPlace);
    const RECT expected[] = {{firstPlace.left + step, firstPlace.top + step}, {firstPlace.left + 2 * step, firstPlace.top + 2 * step}};
    std::vector<std::unique_ptr<CRunningTolvane>> later;
    for (const CTempConfig* file : {&second, &third})
    {
        SCOPED_TRACE(Narrow(file->Path()));
        later.push_back(std::make_unique<CRunningTolvane>(file->Path()));
        ASSERT_TRUE(later.back()->Window());
        ::Sleep(300);
        RECT place{};
        ::GetWindowRect(later.back()->Window(), &place);
        const RECT& wanted = expected[later.size() - 1];
        EXPECT_EQ(wanted.left, place.left);
        EXPECT_EQ(wanted.top, place.top);
        EXPECT_EQ(firstPlace.right - firstPlace.left, place.right - place.left) << "the size stays";
    }
    for (auto& tolvane : later)
    {
        tolvane->PressQuit();
        EXPECT_EQ(2u, tolvane->program.WaitForExit());
    }
    first.PressQuit();
    EXPECT_EQ(2u, first.program.WaitForExit());
}

// The running program reads its file again when an editor saves it, and when F5 is pressed.
TEST_F(EndToEnd, ASavedFileIsShownWithoutQuitting)
{
    CRunningTolvane tolvane(config.Path());
    ASSERT_TRUE(tolvane.Window());
    CRemoteTabs tabs(tolvane.Window());
    ASSERT_EQ((std::vector<std::wstring>{L"One", L"Two", L"Three"}), tabs.Names());
    // Written beside the real file and then moved over it, so the program never sees a
    // half-written one. The unnamed stream closes at the end of its statement, before the move.
    const std::wstring saving = config.Path() + L".saving~";
    std::ofstream(saving.c_str(), std::ios::binary)
        << "<Tolvane><CommandPage name='Saved'><Separator name='a'/></CommandPage></Tolvane>";
    ASSERT_TRUE(::MoveFileExW(saving.c_str(), config.Path().c_str(), MOVEFILE_REPLACE_EXISTING));
    // Waits up to 250 * 20 ms, five seconds, for the program to notice the change by itself; no
    // key is pressed.
    for (int i = 0; i < 250 && tabs.Names() != std::vector<std::wstring>{L"Saved"}; ++i)
        ::Sleep(20);
    // Asked once more so that a timeout prints the names still shown.
    EXPECT_EQ((std::vector<std::wstring>{L"Saved"}), tabs.Names());
    tolvane.PressQuit();
    EXPECT_EQ(2u, tolvane.program.WaitForExit());
}
