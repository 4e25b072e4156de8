// The quiet line at the foot of the page area, from outside as a user and a screen reader meet
// it in the real Tolvane.exe: what it says of buttons left out, the keyboard's way to it, and a
// file dropped on the window.
#include <windows.h>
#include <oleacc.h>
#include <shlobj.h>
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <vector>
#include "accessibility/AccessibleList.h"
#include "framework/ComObject.h"
#include "framework/Handles.h"
#include "res/resource.h"
#include "tests/app/ProcessDriver.h"
#include "tests/controls/HostWindow.h"
#include "tests/app/RemoteTabs.h"
#include "tests/Wait.h"

namespace
{
const wchar_t kKey[] = L"Software\\Quenby Works\\Tolvane";

// The page area's visible child window that carries this text, or null.
HWND LineSaying(HWND window, const wchar_t* text)
{
    const HWND line = ::FindWindowExW(::GetDlgItem(window, IDC_CONTENTS), nullptr, nullptr, text);
    return line && ::IsWindowVisible(line) ? line : nullptr;
}

// The same, once it shows.
HWND WaitForLine(HWND window, const wchar_t* text)
{
    HWND line = nullptr;
    PumpUntil([&] { return (line = LineSaying(window, text)) != nullptr; });
    return line;
}

std::wstring Take(BSTR text)
{
    std::wstring taken = text ? std::wstring(text, ::SysStringLen(text)) : L"<none>";
    ::SysFreeString(text);
    return taken;
}

// The line's text and its link's, as a screen reader reads them.
std::pair<std::wstring, std::wstring> ReadLine(HWND line, CComPtr<IAccessible>& object)
{
    if (FAILED(::AccessibleObjectFromWindow(line, OBJID_CLIENT, kIID_IAccessible, reinterpret_cast<void**>(&object))))
        return {L"<no object>", L""};
    BSTR text = nullptr;
    object->get_accName(Child(CHILDID_SELF), &text);
    std::wstring sentence = Take(text);
    text = nullptr;
    object->get_accName(Child(1), &text);
    return {sentence, Take(text)};
}

std::wstring ClipboardText()
{
    std::wstring text;
    if (!::OpenClipboard(nullptr))
        return text;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT))
    {
        if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data)))
        {
            text = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

// Drags files from a folder onto the window's page area and lets go there, as from Explorer:
// the shell's own data object for them, moved by the system's drag loop. Answers the effect
// the drop had, or DROPEFFECT_NONE.
class CDropSource final : public CComObject<IDropSource>
{
public:
    STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD) override
    {
        // A few rounds over the window, so that it hears the drag come in, then the drop.
        if (escape)
            return DRAGDROP_S_CANCEL;
        return ++m_rounds < 4 ? S_OK : DRAGDROP_S_DROP;
    }
    STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    int m_rounds = 0;
};

DWORD DragFilesOnto(HWND window, const std::wstring& folder, const std::vector<std::wstring>& names)
{
    CComPtr<IShellFolder> desktop;
    CComPtr<IShellFolder> parent;
    PIDLIST_ABSOLUTE folderList = nullptr;
    if (FAILED(::SHGetDesktopFolder(&desktop)) || FAILED(::SHParseDisplayName(folder.c_str(), nullptr, &folderList, 0, nullptr)) ||
        FAILED(desktop->BindToObject(folderList, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&parent))))
        return DROPEFFECT_NONE;
    ::CoTaskMemFree(folderList);
    std::vector<PITEMID_CHILD> children;
    for (const std::wstring& name : names)
    {
        PIDLIST_RELATIVE child = nullptr;
        if (SUCCEEDED(parent->ParseDisplayName(nullptr, nullptr, const_cast<wchar_t*>(name.c_str()), nullptr, &child, nullptr)))
            children.push_back(static_cast<PITEMID_CHILD>(child));
    }
    CComPtr<IDataObject> data;
    parent->GetUIObjectOf(nullptr, static_cast<UINT>(children.size()), const_cast<PCUITEMID_CHILD_ARRAY>(children.data()),
                          IID_IDataObject, nullptr, reinterpret_cast<void**>(&data));
    for (PITEMID_CHILD child : children)
        ::CoTaskMemFree(child);
    if (!data)
        return DROPEFFECT_NONE;
    RECT area{};
    const HWND pages = ::GetDlgItem(window, IDC_CONTENTS);
    ::GetWindowRect(pages, &area);
    ::SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    const CComPtr<CDropSource> source = MakeComObject<CDropSource>();
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT result = ::DoDragDrop(data, source.Get(), DROPEFFECT_COPY | DROPEFFECT_LINK | DROPEFFECT_MOVE, &effect);
    return result == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

struct WinEvent
{
    HWND window;
    LONG child;
};
std::vector<WinEvent> g_focus;

void CALLBACK OnFocus(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (object == OBJID_CLIENT)
        g_focus.push_back(WinEvent{window, child});
}
}

TEST(PageArea, TheLineOfMissingButtonsIsReachedByTabAndByScreenReadersAndOpensWhatWasLeftOut)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    CTempConfig config("<Tolvane><CommandPage name='Tools'><Button name='Notepad' cmd='notepad.exe'/>"
                       "<Button name='Gone' cmd='C:/no/such/gone.exe'/><Button name='Also gone' cmd='C:/no/such/x.txt'/>"
                       "</CommandPage></Tolvane>",
                       L"tolvane-quiet-line.xml");
    CProcessDriver program(Quote(config.Path()));
    const HWND window = program.WaitForWindow(L"#32770", L"tolvane-quiet-line.xml - Tolvane");
    ASSERT_TRUE(window);
    ::WaitForInputIdle(program.ProcessHandle(), kProcessWaitMs);
    const wchar_t kSentence[] = L"2 buttons of this page are not shown: their files are missing";
    const HWND line = WaitForLine(window, kSentence);
    ASSERT_TRUE(line) << "no quiet line";
    CComPtr<IAccessible> object;
    EXPECT_EQ((std::pair<std::wstring, std::wstring>{kSentence, L"What was left out..."}), ReadLine(line, object));
    VARIANT role;
    ::VariantInit(&role);
    EXPECT_EQ(S_OK, object->get_accRole(Child(1), &role));
    EXPECT_EQ(ROLE_SYSTEM_LINK, role.lVal);

    // Tab goes from the page's first button to the link; Enter there opens the list.
    const HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, OnFocus,
                                                 program.ProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_TRUE(hook);
    g_focus.clear();
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &thread);
    ::PostMessageW(thread.hwndFocus, WM_KEYDOWN, VK_TAB, 1);
    EXPECT_TRUE(PumpUntil([&] {
        for (const WinEvent& e : g_focus)
            if (e.window == line && e.child == 1)
                return true;
        return false;
    })) << "Tab never reached the link";
    ::UnhookWinEvent(hook);
    const auto opened = [&] {
        const HWND leftOut = program.WaitForWindow(L"#32770", L"What was left out", kProcessWaitMs);
        if (!leftOut)
            return false;
        ::PostMessageW(leftOut, WM_COMMAND, IDOK, 0);
        PumpUntil([&] { return !::IsWindowVisible(leftOut); });
        return true;
    };
    ::PostMessageW(line, WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_TRUE(opened()) << "Enter on the link";
    // A reader's default action does the same.
    EXPECT_EQ(S_OK, object->accDoDefaultAction(Child(1)));
    EXPECT_TRUE(opened()) << "the link's default action";

    ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(2u, program.WaitForExit());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
}

TEST(PageArea, AFileDroppedOnTheWindowPutsItsButtonOnTheClipboardAndTheLineSaysSo)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    CTempConfig config("<Tolvane><CommandPage name='Tools'><Button name='Notepad' cmd='notepad.exe'/></CommandPage></Tolvane>",
                       L"tolvane-drop.xml");
    const std::wstring dropped = CProcessDriver::TestFolder() + L"record_args.exe";
    CProcessDriver program(Quote(config.Path()));
    const HWND window = program.WaitForWindow(L"#32770", L"tolvane-drop.xml - Tolvane");
    ASSERT_TRUE(window);
    ::WaitForInputIdle(program.ProcessHandle(), kProcessWaitMs);
    if (::OpenClipboard(nullptr))
    {
        ::EmptyClipboard();
        ::CloseClipboard();
    }
    // The system's drag loop needs OLE on this thread.
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    const auto uninitialize = ScopeExit([] { ::OleUninitialize(); });

    // Dragged from another program, which the user clicks first; then a link: the files stay
    // where they are.
    CHostWindow other;
    other.Create(nullptr, RECT{0, 0, 40, 40}, L"drag source", WS_POPUP | WS_VISIBLE);
    ::SetForegroundWindow(other);
    ::SetActiveWindow(other);
    PumpUntil([&] { return ::GetForegroundWindow() == static_cast<HWND>(other); });
    const std::wstring folder = CProcessDriver::TestFolder();
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_LINK), DragFilesOnto(window, folder.substr(0, folder.size() - 1), {L"record_args.exe"}));
    const std::wstring expected = L"<Button name=\"record_args\" cmd=\"" + dropped + L"\"/>";
    EXPECT_TRUE(PumpUntil([&] { return ClipboardText() == expected; }, kProcessWaitMs))
        << "the clipboard holds: " << std::string(ClipboardText().begin(), ClipboardText().end());
    const wchar_t kSaid[] = L"The button for \"record_args\" is on the clipboard, ready to paste into a page";
    const HWND line = WaitForLine(window, kSaid);
    ASSERT_TRUE(line) << "the line does not say so";
    CComPtr<IAccessible> object;
    EXPECT_EQ((std::pair<std::wstring, std::wstring>{kSaid, L"Edit configuration (Ctrl+E)"}), ReadLine(line, object));

    // Two at once: a line for each.
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_LINK),
              DragFilesOnto(window, folder.substr(0, folder.size() - 1), {L"record_args.exe", L"Tolvane.exe"}));
    EXPECT_TRUE(WaitForLine(window, L"The buttons for 2 files are on the clipboard, ready to paste into a page"));
    EXPECT_EQ(expected + L"\r\n<Button name=\"Tolvane\" cmd=\"" + folder + L"Tolvane.exe\"/>", ClipboardText());

    other.DestroyWindow();
    ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(2u, program.WaitForExit());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
}
