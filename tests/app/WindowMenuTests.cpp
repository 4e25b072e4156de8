// The window menu's commands of Tolvane's own, chosen as the menu chooses them: the command
// its item carries, sent to the window.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "app/MainDlg.h"
#include "app/Settings.h"
#include "framework/Dpi.h"
#include "framework/Handles.h"
#include "res/resource.h"
#include "tests/app/DialogRun.h"
#include "tests/app/ProcessDriver.h"
#include "tests/app/TestShell.h"
#include "tests/framework/ScreenDpi.h"
#include "tests/Wait.h"

namespace
{
const wchar_t kKey[] = L"Software\\Quenby Works\\Tolvane";

std::wstring ItemText(HWND list, int item)
{
    std::vector<wchar_t> text(4096);
    LVITEMW request{};
    request.pszText = text.data();
    request.cchTextMax = static_cast<int>(text.size());
    const LRESULT length = ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&request));
    return std::wstring(text.data(), static_cast<size_t>(length));
}

// The lines of a list as it shows them, each ending in CR LF.
std::wstring ListText(HWND list)
{
    std::wstring text;
    const int count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int item = 0; item < count; ++item)
        text += ItemText(list, item) + L"\r\n";
    return text;
}

std::wstring ClipboardText()
{
    std::wstring text;
    if (!::OpenClipboard(nullptr))
        return L"(the clipboard could not be opened)";
    if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT))
        if (const auto* characters = static_cast<const wchar_t*>(::GlobalLock(data)))
        {
            text = characters;
            ::GlobalUnlock(data);
        }
    ::CloseClipboard();
    return text;
}

// A key pressed on `window` with Ctrl held, as the list hears it.
void PressWithControl(HWND window, WORD key)
{
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    const BYTE before = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    ::SendMessageW(window, WM_KEYDOWN, key, 1);
    ::SendMessageW(window, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
    keys[VK_CONTROL] = before;
    ::SetKeyboardState(keys);
}

class WindowMenuTest : public ::testing::Test
{
protected:
    void Open(const std::string& xml, const wchar_t* name = L"tolvane-menu.xml")
    {
        // The window and the file before go first: a file of the same name would go with them.
        run.reset();
        document.reset();
        file.reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        GetSettings().WindowPlacement.clear();
        GetSettings().LastOpenedPage = 0;
        file = std::make_unique<CTempConfig>(xml, name);
        document = std::make_unique<CConfigSource>(file->Path());
        run = std::make_unique<CDialogRun>(*document);
        ASSERT_TRUE(run->created);
    }
    void TearDown() override
    {
        run.reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    }
    HWND Window() const { return run->dialog; }

    // Chooses the item and returns what the "What was left out" dialog shows: its summary and
    // its list, each line ending in CR LF; `inside` runs on the open dialog. The dialog is
    // closed again.
    std::pair<std::wstring, std::wstring> LeftOut(std::function<void(HWND)> inside = nullptr)
    {
        std::pair<std::wstring, std::wstring> shown;
        CInsideModalLoop read([&] {
            const HWND box = ThreadWindow(L"What was left out");
            if (!box)
                return false;
            EXPECT_EQ(Window(), ::GetWindow(box, GW_OWNER)) << "owned by the window";
            shown = {WindowText(::GetDlgItem(box, IDC_LEFTOUT_SUMMARY)), ListText(::GetDlgItem(box, IDC_LEFTOUT_LIST))};
            if (inside)
                inside(box);
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            return true;
        });
        const UINT command = MenuCommand(Window(), L"&What was left out...");
        EXPECT_NE(0u, command);
        ::SendMessageW(Window(), WM_SYSCOMMAND, command, 0);
        return shown;
    }

    std::unique_ptr<CTempConfig> file;
    std::unique_ptr<CConfigSource> document;
    std::unique_ptr<CDialogRun> run;
};
}

TEST_F(WindowMenuTest, WhatWasLeftOutListsEveryElementNoPageShowsWithItsLine)
{
    Open("<Tolvane>\n"
         "<CommandPage name='Tools'>\n"
         "  <Button name='Gone' cmd='C:/no/such/tool.exe'/>\n"
         "  <Button name='Notepad' cmd='C:/windows/notepad.exe'/>\n"
         "</CommandPage>\n"
         "<CommandPag name='Web'><Button name='Search' cmd='https://example.org/'/></CommandPag>\n"
         "</Tolvane>\n");
    const auto [summary, list] = LeftOut();
    EXPECT_NE(std::wstring::npos, summary.find(L"2 elements of " + file->Path() + L" are not shown"))
        << std::string(summary.begin(), summary.end());
    ASSERT_EQ(2u, document->Get().GetLeftOutElements().size());
    EXPECT_EQ(document->Get().GetLeftOutElements()[0].Text() + L"\r\n" + document->Get().GetLeftOutElements()[1].Text() + L"\r\n",
              list);
    EXPECT_NE(std::wstring::npos, list.find(L"line 3")) << "the missing program's line";
    EXPECT_NE(std::wstring::npos, list.find(L"line 6")) << "the button outside every page";
    EXPECT_TRUE(::IsWindowEnabled(Window())) << "the window works again once it is closed";
}

// A list of any length opens at once: it asks for the lines it shows, and every one can be
// selected and copied.
TEST_F(WindowMenuTest, WhatWasLeftOutHoldsTensOfThousandsOfLinesInAListThatAsksForThem)
{
    constexpr int kLines = 20000;
    std::string xml = "<Tolvane>\n<CommandPag name='Web'>\n";
    for (int i = 0; i < kLines; ++i)
        xml += "<Button name='b" + std::to_string(i) + "' cmd='https://example.org/'/>\n";
    Open(xml + "</CommandPag>\n</Tolvane>\n");
    const std::vector<CLeftOutElement>& elements = document->Get().GetLeftOutElements();
    ASSERT_EQ(static_cast<size_t>(kLines), elements.size());
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    std::wstring copied, firstSelected;
    LONG_PTR style = 0;
    const auto [summary, list] = LeftOut([&](HWND box) {
        const HWND lines = ::GetDlgItem(box, IDC_LEFTOUT_LIST);
        style = ::GetWindowLongPtrW(lines, GWL_STYLE);
        ::SetFocus(lines);
        PressWithControl(lines, 'A');
        PressWithControl(lines, 'C');
        copied = ClipboardText();
    });
    EXPECT_TRUE(style & LVS_OWNERDATA) << "a list that asks for its lines";
    EXPECT_NE(std::wstring::npos, summary.find(L"20,000 elements of ")) << std::string(summary.begin(), summary.end());
    std::wstring expected;
    for (const CLeftOutElement& element : elements)
        expected += element.Text() + L"\r\n";
    EXPECT_TRUE(expected == list) << "every line, in the order of the file";
    EXPECT_EQ(expected.size(), copied.size());
    EXPECT_TRUE(expected == copied) << "Ctrl+A, Ctrl+C copies them all";
}

// Moved to a screen of another scale, the dialog scales as the main window does: its controls,
// their font and its smallest size, and back again to the pixel.
TEST_F(WindowMenuTest, WhatWasLeftOutScalesWithTheScreenItIsOn)
{
    Open("<Tolvane><CommandPage name='Tools'><Button name='Gone' cmd='C:/no/such/tool.exe'/></CommandPage></Tolvane>");
    // Each control keeps its distances to the edges of the window it is held to, scaled; it
    // stretches between edges it is held to on both sides.
    struct Control
    {
        int id;
        bool right, left;  // held to the right edge, and to the left too
        bool bottom, top;
    } const controls[] = {
        {IDC_LEFTOUT_SUMMARY, true, true, false, true},
        {IDC_LEFTOUT_LIST, true, true, true, true},
        {IDC_LEFTOUT_EDIT, false, true, true, false},
        {IDOK, true, false, true, false},
    };
    LeftOut([&](HWND box) {
        const UINT dpi = GetWindowDpi(box);
        // Distances to the client area's edges: left, top, right, bottom.
        const auto edges = [box](int id) {
            RECT rect{}, client{};
            ::GetWindowRect(::GetDlgItem(box, id), &rect);
            ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&rect), 2);
            ::GetClientRect(box, &client);
            return RECT{rect.left, rect.top, client.right - rect.right, client.bottom - rect.bottom};
        };
        const auto size = [box](int id) {
            RECT rect{};
            ::GetWindowRect(::GetDlgItem(box, id), &rect);
            return SIZE{rect.right - rect.left, rect.bottom - rect.top};
        };
        const auto fontHeight = [box](int id) {
            LOGFONTW font{};
            ::GetObjectW(reinterpret_cast<HFONT>(::SendDlgItemMessageW(box, id, WM_GETFONT, 0, 0)), sizeof(font), &font);
            return std::abs(font.lfHeight);
        };
        const auto minimum = [box] {
            MINMAXINFO info{};
            ::SendMessageW(box, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
            return info.ptMinTrackSize;
        };
        RECT window{};
        ::GetWindowRect(box, &window);
        std::vector<RECT> before;
        std::vector<SIZE> sizes;
        for (const Control& control : controls)
        {
            before.push_back(edges(control.id));
            sizes.push_back(size(control.id));
        }
        const LONG font = fontHeight(IDOK);
        const POINT smallest = minimum();
        CScreenDpi screen;
        for (const UINT to : {dpi * 2, dpi})
        {
            SCOPED_TRACE(to);
            const auto scaled = [&](LONG length) { return ::MulDiv(length, static_cast<int>(to), static_cast<int>(dpi)); };
            RECT suggested{window.left, window.top, window.left + scaled(window.right - window.left),
                           window.top + scaled(window.bottom - window.top)};
            screen.Set(box, to);
            ::SendMessageW(box, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
            for (size_t i = 0; i < std::size(controls); ++i)
            {
                const Control& control = controls[i];
                SCOPED_TRACE(control.id);
                const RECT now = edges(control.id);
                const SIZE sized = size(control.id);
                if (control.left)
                {
                    EXPECT_NEAR(scaled(before[i].left), now.left, 2) << "left";
                }
                if (control.right)
                {
                    EXPECT_NEAR(scaled(before[i].right), now.right, 2) << "right";
                }
                if (!control.left || !control.right)
                {
                    EXPECT_NEAR(scaled(sizes[i].cx), sized.cx, 2) << "width";
                }
                if (control.top)
                {
                    EXPECT_NEAR(scaled(before[i].top), now.top, 2) << "top";
                }
                if (control.bottom)
                {
                    EXPECT_NEAR(scaled(before[i].bottom), now.bottom, 2) << "bottom";
                }
                if (!control.top || !control.bottom)
                {
                    EXPECT_NEAR(scaled(sizes[i].cy), sized.cy, 2) << "height";
                }
                EXPECT_NEAR(scaled(font), fontHeight(control.id), 1) << "the font";
            }
            EXPECT_NEAR(scaled(smallest.x), minimum().x, 1) << "the smallest size";
            EXPECT_NEAR(scaled(smallest.y), minimum().y, 1) << "the smallest size";
        }
        for (size_t i = 0; i < std::size(controls); ++i)
        {
            const RECT now = edges(controls[i].id);
            EXPECT_TRUE(::EqualRect(&before[i], &now)) << "control " << controls[i].id << " back where it was";
        }
    });
}

TEST_F(WindowMenuTest, WhatWasLeftOutOpensCentredOverTheWindowAndOnTheWorkArea)
{
    Open("<Tolvane><CommandPage name='Tools'><Button name='Gone' cmd='C:/no/such/tool.exe'/></CommandPage></Tolvane>");
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(Window(), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    RECT window{};
    ::GetWindowRect(Window(), &window);
    const LONG width = window.right - window.left;
    struct Case
    {
        const char* name;
        POINT corner;  // of the window
    } cases[] = {
        {"the window on the work area", {work.left + 30, work.top + 20}},
        {"the window mostly off the work area's left edge", {work.left - width + 60, work.top + 20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::SetWindowPos(Window(), nullptr, c.corner.x, c.corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::GetWindowRect(Window(), &window);
        LeftOut([&](HWND box) {
            RECT shown{};
            ::GetWindowRect(box, &shown);
            const LONG boxWidth = shown.right - shown.left, boxHeight = shown.bottom - shown.top;
            EXPECT_EQ(std::max(work.left, (window.left + window.right) / 2 - boxWidth / 2), shown.left);
            EXPECT_EQ((window.top + window.bottom) / 2 - boxHeight / 2, shown.top);
        });
    }
}

TEST_F(WindowMenuTest, WhatWasLeftOutSaysSoWhenNothingWas)
{
    Open("<Tolvane><CommandPage name='Tools'><Button name='Notepad' cmd='C:/windows/notepad.exe'/></CommandPage></Tolvane>");
    const auto [summary, list] = LeftOut();
    EXPECT_EQ(L"Nothing was left out: every entry of " + file->Path() + L" is shown.", summary);
    EXPECT_EQ(L"", list);
}

namespace
{
// A file type of the test's own whose "edit" verb runs the argument recorder, registered where
// Wine's shell looks, for as long as this lives.
class CEditorForType
{
public:
    CEditorForType(const wchar_t* extension, const std::wstring& editor) : m_extension(extension)
    {
        CRegKey type, command;
        type.Create(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + m_extension).c_str(), KEY_WRITE);
        const std::wstring progId = L"TolvaneTest" + m_extension;
        ::RegSetValueExW(type, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(progId.c_str()),
                         static_cast<DWORD>((progId.size() + 1) * sizeof(wchar_t)));
        command.Create(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + progId + L"\\shell\\edit\\command").c_str(), KEY_WRITE);
        const std::wstring line = L"\"" + editor + L"\" \"%1\"";
        ::RegSetValueExW(command, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(line.c_str()),
                         static_cast<DWORD>((line.size() + 1) * sizeof(wchar_t)));
    }
    ~CEditorForType()
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\TolvaneTest" + m_extension).c_str());
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + m_extension).c_str());
    }
    CEditorForType(const CEditorForType&) = delete;
    CEditorForType& operator=(const CEditorForType&) = delete;

private:
    std::wstring m_extension;
};

// A visible window of another process of that class whose title holds `part`, or null.
HWND OtherWindow(const wchar_t* className, const std::wstring& part)
{
    struct Search { const wchar_t* className; const std::wstring* part; HWND found; } search{className, &part, nullptr};
    ::EnumWindows([](HWND window, LPARAM data) {
        auto& s = *reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        ::GetClassNameW(window, name, 64);
        if (::IsWindowVisible(window) && lstrcmpiW(name, s.className) == 0 && WindowText(window).find(*s.part) != std::wstring::npos)
        {
            s.found = window;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
}

TEST_F(WindowMenuTest, EditConfigurationOpensTheFileInTheEditorForItsTypeOrNotepad)
{
    const char kXml[] = "<Tolvane><CommandPage name='Tools'><Separator name='a'/></CommandPage></Tolvane>";
    // The menu's item, its key, and the link of the line a drop shows all open the file.
    struct Way
    {
        const char* name;
        std::function<void(HWND)> ask;
    } ways[] = {
        {"the window menu", [](HWND window) {
             ::SendMessageW(window, WM_SYSCOMMAND, MenuCommand(window, L"&Edit configuration\tCtrl+E"), 0);
         }},
        {"Ctrl+E", [this](HWND window) {
             BYTE keys[256] = {};
             ::GetKeyboardState(keys);
             keys[VK_CONTROL] = 0x80;
             ::SetKeyboardState(keys);
             MSG key{window, WM_KEYDOWN, 'E', 1, 0, {0, 0}};
             EXPECT_TRUE(run->dialog.PreTranslateMessage(&key)) << "the key is taken";
             keys[VK_CONTROL] = 0;
             ::SetKeyboardState(keys);
         }},
        {"the link of the line a drop shows", [this](HWND window) {
             // From a program that drops as older file managers do.
             const HGLOBAL drop = DropOf({CProcessDriver::TestFolder() + L"record_args.exe"});
             ::SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
             const CNoticeLine& line = run->dialog.GetViewContainer().GetNotice();
             ASSERT_TRUE(line.IsShown());
             EXPECT_EQ(L"Edit configuration (Ctrl+E)", line.GetLink());
             const RECT link = line.LinkRect();
             const LPARAM at = MAKELPARAM((link.left + link.right) / 2, (link.top + link.bottom) / 2);
             ::SendMessageW(line, WM_LBUTTONDOWN, MK_LBUTTON, at);
             ::SendMessageW(line, WM_LBUTTONUP, 0, at);
         }},
    };
    const std::wstring record = CProcessDriver::TestFolder() + L"edit-record.txt";
    ::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", record.c_str());
    CEditorForType editor(L".tolvanetest", CProcessDriver::TestFolder() + L"record_args.exe");
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.name);
        ::DeleteFileW(record.c_str());
        Open(kXml, L"tolvane-menu.tolvanetest");
        way.ask(Window());
        std::string line;
        RunLoopUntil(*run, [&] {
            std::ifstream in(record.c_str());
            return std::getline(in, line) && !line.empty();
        }, kProcessWaitMs);
        const std::wstring path = file->Path();
        EXPECT_NE(std::string::npos, line.find("\"" + std::string(path.begin(), path.end()) + "\"")) << line;
    }
    ::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", nullptr);
    ::DeleteFileW(record.c_str());
    {
        SCOPED_TRACE("no editor for the type: Notepad");
        Open(kXml, L"tolvane-menu-notepad.xml");
        ::SendMessageW(Window(), WM_SYSCOMMAND, MenuCommand(Window(), L"&Edit configuration\tCtrl+E"), 0);
        HWND notepad = nullptr;
        PumpUntil([&] { return (notepad = OtherWindow(L"Notepad", L"tolvane-menu-notepad")) != nullptr; }, kProcessWaitMs);
        ASSERT_TRUE(notepad) << "Notepad never opened";
        DWORD processId = 0;
        ::GetWindowThreadProcessId(notepad, &processId);
        CHandle process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
        ::PostMessageW(notepad, WM_CLOSE, 0, 0);
        EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(process, 10000)) << "Notepad closed again";
    }
}
