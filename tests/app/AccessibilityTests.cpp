// The tab menu as a screen reader sees it from its own process: the real Tolvane.exe, read
// through the accessibility interface and its events.
#include <windows.h>
#include <oleacc.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "controls/TabAccessible.h"
#include "framework/Handles.h"
#include "framework/Window.h"
#include "res/resource.h"
#include "tests/app/ProcessDriver.h"

namespace
{
const wchar_t kKey[] = L"Software\\Quenby Works\\Tolvane";

// Page names beyond any ANSI code page, in the file as UTF-8; the last one lies outside the
// basic plane.
const std::wstring kNames[] = {L"\u0414\u043E\u043A\u0443\u043C\u0435\u043D\u0442\u044B",
                               L"\u0395\u03C1\u03B3\u03B1\u03BB\u03B5\u03AF\u03B1", L"\u5DE5\u5177",
                               L"Caf\u00E9 \U0001D11E"};

std::string Utf8(const std::wstring& text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], size, nullptr, nullptr);
    return utf8;
}

std::string Config()
{
    std::string xml = "<?xml version='1.0' encoding='utf-8'?><Tolvane>";
    for (const std::wstring& name : kNames)
        xml += "<CommandPage name='" + Utf8(name) + "'><Separator name='" + Utf8(name) +
               "'/><Button name='Notepad' cmd='notepad.exe'/></CommandPage>";
    return xml + "</Tolvane>";
}

VARIANT Child(LONG id)
{
    VARIANT child;
    ::VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// A text the object hands out, owned here.
std::wstring Take(BSTR text)
{
    std::wstring taken = text ? std::wstring(text, ::SysStringLen(text)) : L"<none>";
    ::SysFreeString(text);
    return taken;
}

LONG IntOf(HRESULT hr, const VARIANT& value)
{
    return SUCCEEDED(hr) && value.vt == VT_I4 ? value.lVal : -1;
}

struct WinEvent
{
    DWORD event;
    HWND window;
    LONG object;
    LONG child;
};
std::vector<WinEvent> g_events;

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    g_events.push_back(WinEvent{event, window, object, child});
}

void PumpFor(DWORD milliseconds)
{
    const DWORD start = ::GetTickCount();
    MSG msg;
    do
    {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
        ::Sleep(10);
    } while (::GetTickCount() - start < milliseconds);
}

bool Seen(DWORD event, HWND window, LONG child)
{
    for (const WinEvent& e : g_events)
        if (e.event == event && e.window == window && e.object == OBJID_CLIENT && e.child == child)
            return true;
    return false;
}

// The one visible page window's text: the name it carries.
std::wstring VisiblePageName(HWND container)
{
    std::wstring name = L"<none>";
    for (HWND view = ::GetWindow(container, GW_CHILD); view; view = ::GetWindow(view, GW_HWNDNEXT))
        if (::IsWindowVisible(view))
            name = CWindow(view).GetWindowText();
    return name;
}
}

TEST(Accessibility, AScreenReaderReadsAndSwitchesThePagesFromAnotherProcess)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    CTempConfig config(Config(), L"tolvane-accessible.xml");
    CProcessDriver program(Quote(config.Path()));
    const HWND window = program.WaitForWindow(L"#32770", L"Tolvane");
    ASSERT_TRUE(window);
    ::WaitForInputIdle(program.ProcessHandle(), 5000);
    const HWND tabs = ::GetDlgItem(window, IDC_TABMENU);
    const HWND container = ::GetDlgItem(window, IDC_CONTENTS);

    CComPtr<IAccessible> list;
    ASSERT_EQ(S_OK, ::AccessibleObjectFromWindow(tabs, OBJID_CLIENT, kIID_IAccessible, reinterpret_cast<void**>(&list)));
    ASSERT_TRUE(list);
    VARIANT value;
    ::VariantInit(&value);
    BSTR text = nullptr;
    EXPECT_EQ(ROLE_SYSTEM_PAGETABLIST, IntOf(list->get_accRole(Child(CHILDID_SELF), &value), value));
    list->get_accName(Child(CHILDID_SELF), &text);
    EXPECT_EQ(L"Pages", Take(text)) << "not the placeholder's text";
    long count = 0;
    EXPECT_EQ(S_OK, list->get_accChildCount(&count));
    ASSERT_EQ(4, count);

    // Every tab: named after its page, a page tab, selectable, the first one selected.
    auto state = [&](LONG id) { return IntOf(list->get_accState(Child(id), &value), value); };
    for (LONG id = 1; id <= 4; ++id)
    {
        list->get_accName(Child(id), &text);
        EXPECT_EQ(kNames[id - 1], Take(text)) << "tab " << id;
        EXPECT_EQ(ROLE_SYSTEM_PAGETAB, IntOf(list->get_accRole(Child(id), &value), value)) << "tab " << id;
        EXPECT_TRUE(state(id) & STATE_SYSTEM_SELECTABLE) << "tab " << id;
        EXPECT_EQ(id == 1, (state(id) & STATE_SYSTEM_SELECTED) != 0) << "tab " << id;
        EXPECT_FALSE(state(id) & STATE_SYSTEM_FOCUSED) << "the focus is elsewhere";
        list->get_accDefaultAction(Child(id), &text);
        EXPECT_EQ(L"Switch", Take(text)) << "tab " << id;
    }
    EXPECT_EQ(kNames[0], VisiblePageName(container)) << "the page window carries its page's name";
    long left = 0, top = 0, width = 0, height = 0;
    EXPECT_EQ(S_OK, list->accLocation(&left, &top, &width, &height, Child(2)));
    POINT origin{0, 0};
    ::ClientToScreen(tabs, &origin);
    EXPECT_EQ(origin.x + 5, left);
    EXPECT_EQ(origin.y + 50, top) << "the second tab, 40 pixels below the first";
    EXPECT_EQ(40, height);
    VARIANT hit;
    ::VariantInit(&hit);
    EXPECT_EQ(3, IntOf(list->accHitTest(left + 10, top + 45, &hit), hit)) << "the third tab";
    EXPECT_EQ(E_INVALIDARG, list->get_accName(Child(5), &text)) << "no fifth tab";

    // The default action switches the page, as a click does, and readers hear of it.
    const HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_SELECTION, nullptr, OnWinEvent,
                                                 program.ProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_TRUE(hook);
    g_events.clear();
    EXPECT_EQ(S_OK, list->accDoDefaultAction(Child(3)));
    for (int i = 0; i < 100 && VisiblePageName(container) != kNames[2]; ++i)
        PumpFor(20);
    PumpFor(200);
    EXPECT_EQ(kNames[2], VisiblePageName(container));
    EXPECT_TRUE(Seen(EVENT_OBJECT_SELECTION, tabs, 3)) << "the selection event names the third tab";
    EXPECT_TRUE(state(3) & STATE_SYSTEM_SELECTED);
    EXPECT_FALSE(state(1) & STATE_SYSTEM_SELECTED);
    EXPECT_EQ(3, IntOf(list->get_accSelection(&value), value));

    // The focus: on the list, the selected tab is the focused one.
    g_events.clear();
    EXPECT_EQ(S_OK, list->accSelect(SELFLAG_TAKEFOCUS, Child(CHILDID_SELF)));
    PumpFor(200);
    EXPECT_TRUE(state(3) & STATE_SYSTEM_FOCUSED);
    EXPECT_TRUE(state(CHILDID_SELF) & STATE_SYSTEM_FOCUSED);
    EXPECT_EQ(3, IntOf(list->get_accFocus(&value), value));
    EXPECT_TRUE(Seen(EVENT_OBJECT_FOCUS, tabs, 3)) << "the focus event names the selected tab";

    // The tab under the pointer is hot.
    ::PostMessageW(tabs, WM_MOUSEMOVE, 0, MAKELPARAM(20, 10 + 40 * 3 + 20));
    PumpFor(200);
    EXPECT_TRUE(state(4) & STATE_SYSTEM_HOTTRACKED);
    EXPECT_FALSE(state(3) & STATE_SYSTEM_HOTTRACKED) << "the selected tab is never hot";
    ::UnhookWinEvent(hook);

    ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(2u, program.WaitForExit());
    EXPECT_TRUE(FAILED(list->get_accChildCount(&count))) << "the object outlives the program safely";
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
}
