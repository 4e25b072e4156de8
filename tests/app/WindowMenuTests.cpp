// The window menu's commands of Tolvane's own, chosen as the menu chooses them: the command
// its item carries, sent to the window.
#include <windows.h>
#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "app/MainDlg.h"
#include "app/Settings.h"
#include "framework/Handles.h"
#include "res/resource.h"
#include "tests/app/DialogRun.h"
#include "tests/app/ProcessDriver.h"
#include "tests/Wait.h"

namespace
{
const wchar_t kKey[] = L"Software\\Quenby Works\\Tolvane";

class WindowMenuTest : public ::testing::Test
{
protected:
    void Open(const std::string& xml, const wchar_t* name = L"tolvane-menu.xml")
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        GetSettings().WindowPlacement.clear();
        GetSettings().LastOpenedPage = 0;
        run.reset();  // the window goes before the document it shows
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
    // its list; the dialog is closed again.
    std::pair<std::wstring, std::wstring> LeftOut()
    {
        std::pair<std::wstring, std::wstring> shown;
        CInsideModalLoop read([&] {
            const HWND box = ThreadWindow(L"What was left out");
            if (!box)
                return false;
            EXPECT_EQ(Window(), ::GetWindow(box, GW_OWNER)) << "owned by the window";
            shown = {WindowText(::GetDlgItem(box, IDC_LEFTOUT_SUMMARY)), WindowText(::GetDlgItem(box, IDC_LEFTOUT_LIST))};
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
    {
        SCOPED_TRACE("an editor for the type");
        const std::wstring record = CProcessDriver::TestFolder() + L"edit-record.txt";
        ::DeleteFileW(record.c_str());
        ::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", record.c_str());
        CEditorForType editor(L".tolvanetest", CProcessDriver::TestFolder() + L"record_args.exe");
        Open(kXml, L"tolvane-menu.tolvanetest");
        ::SendMessageW(Window(), WM_SYSCOMMAND, MenuCommand(Window(), L"&Edit configuration"), 0);
        std::string line;
        PumpUntil([&] {
            std::ifstream in(record.c_str());
            return std::getline(in, line) && !line.empty();
        }, kProcessWaitMs);
        ::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", nullptr);
        ::DeleteFileW(record.c_str());
        const std::wstring path = file->Path();
        EXPECT_NE(std::string::npos, line.find("\"" + std::string(path.begin(), path.end()) + "\"")) << line;
    }
    {
        SCOPED_TRACE("no editor for the type: Notepad");
        Open(kXml, L"tolvane-menu-notepad.xml");
        ::SendMessageW(Window(), WM_SYSCOMMAND, MenuCommand(Window(), L"&Edit configuration"), 0);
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
