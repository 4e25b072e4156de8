// The tab menu and a page as a screen reader sees them from its own process: the real
// Tolvane.exe, read through the accessibility interface and its events.
#include <windows.h>
#include <oleacc.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include "controls/TabAccessible.h"
#include "framework/Handles.h"
#include "framework/Window.h"
#include "res/resource.h"
#include "tests/app/ProcessDriver.h"
#include "tests/app/RemoteTabs.h"
#include "tests/Wait.h"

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
            name = name == L"<none>" ? CWindow(view).GetWindowText() : L"<several>";
    return name;
}
}

TEST(Accessibility, AScreenReaderReadsAndSwitchesThePagesFromAnotherProcess)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    CTempConfig config(Config(), L"tolvane-accessible.xml");
    CProcessDriver program(Quote(config.Path()));
    const HWND window = program.WaitForWindow(L"#32770", L"tolvane-accessible.xml - Tolvane");
    ASSERT_TRUE(window);
    ::WaitForInputIdle(program.ProcessHandle(), kProcessWaitMs);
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
    EXPECT_TRUE(PumpUntil([&] {
        return VisiblePageName(container) == kNames[2] && Seen(EVENT_OBJECT_SELECTION, tabs, 3);
    })) << "the slide to the third page never ended, or readers never heard of it";
    EXPECT_EQ(kNames[2], VisiblePageName(container));
    EXPECT_TRUE(Seen(EVENT_OBJECT_SELECTION, tabs, 3)) << "the selection event names the third tab";
    EXPECT_TRUE(state(3) & STATE_SYSTEM_SELECTED);
    EXPECT_FALSE(state(1) & STATE_SYSTEM_SELECTED);
    EXPECT_EQ(3, IntOf(list->get_accSelection(&value), value));

    // The focus: on the list, the selected tab is the focused one.
    g_events.clear();
    EXPECT_EQ(S_OK, list->accSelect(SELFLAG_TAKEFOCUS, Child(CHILDID_SELF)));
    EXPECT_TRUE(PumpUntil([&] { return Seen(EVENT_OBJECT_FOCUS, tabs, 3); })) << "no focus event came";
    EXPECT_TRUE(state(3) & STATE_SYSTEM_FOCUSED);
    EXPECT_TRUE(state(CHILDID_SELF) & STATE_SYSTEM_FOCUSED);
    EXPECT_EQ(3, IntOf(list->get_accFocus(&value), value));
    EXPECT_TRUE(Seen(EVENT_OBJECT_FOCUS, tabs, 3)) << "the focus event names the selected tab";

    // The tab under the pointer is hot.
    ::PostMessageW(tabs, WM_MOUSEMOVE, 0, MAKELPARAM(20, 10 + 40 * 3 + 20));
    EXPECT_TRUE(PumpUntil([&] { return (state(4) & STATE_SYSTEM_HOTTRACKED) != 0; })) << "the fourth tab never got hot";
    EXPECT_FALSE(state(3) & STATE_SYSTEM_HOTTRACKED) << "the selected tab is never hot";
    ::UnhookWinEvent(hook);

    ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(2u, program.WaitForExit());
    EXPECT_TRUE(FAILED(list->get_accChildCount(&count))) << "the object outlives the program safely";
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
}

namespace
{
// The visible page's window.
HWND VisiblePage(HWND container)
{
    for (HWND view = ::GetWindow(container, GW_CHILD); view; view = ::GetWindow(view, GW_HWNDNEXT))
        if (::IsWindowVisible(view))
            return view;
    return nullptr;
}

std::string ReadFile(const std::wstring& path)
{
    std::string text;
    if (FILE* file = _wfopen(path.c_str(), L"rb"))
    {
        char buffer[512];
        for (size_t read; (read = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
            text.append(buffer, read);
        std::fclose(file);
    }
    return text;
}
}

TEST(Accessibility, AScreenReaderReadsAndPressesAPagesButtonsFromAnotherProcess)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    const std::wstring record = CProcessDriver::TestFolder() + L"accessible-record.txt";
    ::DeleteFileW(record.c_str());
    ::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", record.c_str());
    const std::wstring helper = CProcessDriver::TestFolder() + L"record_args.exe";
    // Buttons around a separator and a space, one whose target is missing, and more than fit in
    // sight: 30 buttons and 2 separators, the last button the 32nd entry.
    std::string xml = "<Tolvane><Config><Setting key='RemoveMissing' value='0'/></Config><CommandPage name='Tools'>"
                      "<Button name='R&amp;D notes' cmd='" + std::string(helper.begin(), helper.end()) + " pressed'/>"
                      "<Separator name='More'/><Button name='Gone' cmd='C:/windows/no-such-tool.exe -q'/>"
                      "<Button name='Tool 3' cmd='notepad.exe'/><Space/>";
    for (int i = 4; i <= 30; ++i)
        xml += "<Button name='Tool " + std::to_string(i) + "' cmd='notepad.exe'/>";
    CTempConfig config(xml + "</CommandPage></Tolvane>", L"tolvane-accessible-page.xml");
    // Readers are told when the missing target is found, which is after the first paint.
    g_events.clear();
    const HWINEVENTHOOK stateHook = ::SetWinEventHook(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_STATECHANGE, nullptr,
                                                      OnWinEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_TRUE(stateHook);
    CProcessDriver program(Quote(config.Path()));
    const HWND window = program.WaitForWindow(L"#32770", L"tolvane-accessible-page.xml - Tolvane");
    ASSERT_TRUE(window);
    ::WaitForInputIdle(program.ProcessHandle(), kProcessWaitMs);
    const HWND page = VisiblePage(::GetDlgItem(window, IDC_CONTENTS));
    ASSERT_TRUE(page);

    CComPtr<IAccessible> list;
    ASSERT_EQ(S_OK, ::AccessibleObjectFromWindow(page, OBJID_CLIENT, kIID_IAccessible, reinterpret_cast<void**>(&list)));
    VARIANT value;
    ::VariantInit(&value);
    BSTR text = nullptr;
    auto name = [&](LONG id) {
        list->get_accName(Child(id), &text);
        return Take(text);
    };
    auto state = [&](LONG id) { return IntOf(list->get_accState(Child(id), &value), value); };
    EXPECT_EQ(ROLE_SYSTEM_LIST, IntOf(list->get_accRole(Child(CHILDID_SELF), &value), value));
    EXPECT_EQ(L"Tools", name(CHILDID_SELF));
    long count = 0;
    EXPECT_EQ(S_OK, list->get_accChildCount(&count));
    EXPECT_EQ(32, count) << "the buttons and the separators";

    // The entries in page order: a button named as written, the command as its description,
    // pressed by its default action; a separator a label of its caption, or a bare line.
    struct Entry { LONG id; const wchar_t* name; LONG role; const wchar_t* action; } entries[] = {
        {1, L"R&D notes", ROLE_SYSTEM_PUSHBUTTON, L"Press"},
        {2, L"More", ROLE_SYSTEM_STATICTEXT, L"<none>"},
        {3, L"Gone", ROLE_SYSTEM_PUSHBUTTON, L"Press"},
        {5, L"", ROLE_SYSTEM_SEPARATOR, L"<none>"},
        {32, L"Tool 30", ROLE_SYSTEM_PUSHBUTTON, L"Press"},
    };
    for (const Entry& entry : entries)
    {
        EXPECT_EQ(entry.name, name(entry.id)) << entry.id;
        EXPECT_EQ(entry.role, IntOf(list->get_accRole(Child(entry.id), &value), value)) << entry.id;
        list->get_accDefaultAction(Child(entry.id), &text);
        EXPECT_EQ(entry.action, Take(text)) << entry.id;
    }
    list->get_accDescription(Child(3), &text);
    EXPECT_EQ(L"C:\\windows\\no-such-tool.exe -q", Take(text));
    list->get_accDescription(Child(2), &text);
    EXPECT_EQ(L"<none>", Take(text)) << "a separator has no command";
    EXPECT_EQ(E_INVALIDARG, list->get_accName(Child(33), &text)) << "no 33rd entry";
    // The missing target is found once the page has been painted, and readers hear of it.
    EXPECT_TRUE(PumpUntil([&] { return Seen(EVENT_OBJECT_STATECHANGE, page, 3); }, kProcessWaitMs))
        << "no state change for the button whose target is missing";
    EXPECT_FALSE(Seen(EVENT_OBJECT_STATECHANGE, page, 4)) << "a target that is there changes no state";
    ::UnhookWinEvent(stateHook);

    struct Row { const char* name; LONG id; LONG set; LONG clear; } rows[] = {
        {"the first button has the keyboard as the window opens", 1,
         STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED, STATE_SYSTEM_OFFSCREEN | STATE_SYSTEM_UNAVAILABLE},
        {"a missing target", 3, STATE_SYSTEM_UNAVAILABLE, STATE_SYSTEM_FOCUSED},
        {"a caption is read, not pressed or focused", 2, STATE_SYSTEM_READONLY,
         STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_UNAVAILABLE},
        {"a bare line neither", 5, STATE_SYSTEM_READONLY, STATE_SYSTEM_FOCUSABLE},
        {"the last button lies below the page's bottom", 32, STATE_SYSTEM_OFFSCREEN, STATE_SYSTEM_FOCUSED},
    };
    for (const Row& row : rows)
    {
        const LONG flags = state(row.id);
        EXPECT_EQ(row.set, flags & row.set) << row.name;
        EXPECT_EQ(0, flags & row.clear) << row.name;
    }

    // Where the buttons are: 15 pixels in, 5 down, 70 high, one every 73 past the separator.
    long left = 0, top = 0, width = 0, height = 0;
    POINT origin{0, 0};
    ::ClientToScreen(page, &origin);
    EXPECT_EQ(S_OK, list->accLocation(&left, &top, &width, &height, Child(1)));
    EXPECT_EQ(origin.x + 15, left);
    EXPECT_EQ(origin.y + 5, top);
    EXPECT_EQ(70, height);
    EXPECT_EQ(S_OK, list->accLocation(&left, &top, &width, &height, Child(2)));
    EXPECT_EQ(origin.y + 78, top) << "the separator, right below the first button";
    EXPECT_GT(height, 5) << "as high as its caption";
    const long captionHeight = height;
    EXPECT_EQ(S_OK, list->accLocation(&left, &top, &width, &height, Child(3)));
    EXPECT_EQ(origin.y + 78 + captionHeight, top) << "below the separator";
    VARIANT hit;
    ::VariantInit(&hit);
    EXPECT_EQ(3, IntOf(list->accHitTest(left + 10, top + 10, &hit), hit));
    EXPECT_EQ(2, IntOf(list->accHitTest(left + 10, top - 2, &hit), hit)) << "on the separator";
    EXPECT_EQ(CHILDID_SELF, IntOf(list->accHitTest(left + 10, origin.y + 76, &hit), hit)) << "between entries";
    // A reader walks the entries in page order, separators included.
    struct Move { LONG direction; LONG from; LONG to; } moves[] = {
        {NAVDIR_NEXT, 1, 2}, {NAVDIR_DOWN, 2, 3}, {NAVDIR_NEXT, 4, 5}, {NAVDIR_PREVIOUS, 3, 2},
        {NAVDIR_FIRSTCHILD, CHILDID_SELF, 1}, {NAVDIR_LASTCHILD, CHILDID_SELF, 32}};
    for (const Move& m : moves)
        EXPECT_EQ(m.to, IntOf(list->accNavigate(m.direction, Child(m.from), &hit), hit)) << m.direction;

    // The focus moves: readers hear of it, and the button comes into sight.
    const HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, OnWinEvent,
                                                 program.ProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_TRUE(hook);
    g_events.clear();
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, list->accSelect(SELFLAG_TAKEFOCUS, Child(2))) << "a caption takes no focus";
    EXPECT_EQ(1, IntOf(list->get_accFocus(&value), value)) << "the focus stays where it was";
    EXPECT_EQ(S_OK, list->accSelect(SELFLAG_TAKEFOCUS, Child(32)));
    PumpUntil([&] { return Seen(EVENT_OBJECT_FOCUS, page, 32); });
    EXPECT_TRUE(Seen(EVENT_OBJECT_FOCUS, page, 32)) << "the focus event names the button's entry";
    EXPECT_TRUE(state(32) & STATE_SYSTEM_FOCUSED);
    EXPECT_FALSE(state(32) & STATE_SYSTEM_OFFSCREEN) << "scrolled into sight";
    EXPECT_FALSE(state(1) & STATE_SYSTEM_FOCUSED);
    EXPECT_EQ(32, IntOf(list->get_accFocus(&value), value));
    g_events.clear();
    ::PostMessageW(page, WM_KEYDOWN, VK_UP, 1);
    EXPECT_TRUE(PumpUntil([&] { return Seen(EVENT_OBJECT_FOCUS, page, 31); }))
        << "Up moves the focus, and readers hear of it";
    // The keyboard passes the separators by.
    EXPECT_EQ(S_OK, list->accSelect(SELFLAG_TAKEFOCUS, Child(1)));
    g_events.clear();
    ::PostMessageW(page, WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_TRUE(PumpUntil([&] { return Seen(EVENT_OBJECT_FOCUS, page, 3); })) << "Down goes past the caption";
    EXPECT_FALSE(Seen(EVENT_OBJECT_FOCUS, page, 2));
    ::UnhookWinEvent(hook);

    // Under the pointer: hot; held by the mouse: pressed, until it is let go elsewhere.
    EXPECT_EQ(S_OK, list->accLocation(&left, &top, &width, &height, Child(3)));
    POINT at{left + 20 - origin.x, top + 20 - origin.y};
    ::PostMessageW(page, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    EXPECT_TRUE(PumpUntil([&] { return (state(3) & STATE_SYSTEM_HOTTRACKED) != 0; })) << "never hot";
    ::PostMessageW(page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    EXPECT_TRUE(PumpUntil([&] { return (state(3) & STATE_SYSTEM_PRESSED) != 0; })) << "never pressed";
    ::PostMessageW(page, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y + 80));
    EXPECT_TRUE(PumpUntil([&] { return (state(3) & STATE_SYSTEM_PRESSED) == 0; })) << "still pressed once let go";

    // "Press" launches the button as a click does.
    EXPECT_EQ(S_OK, list->accDoDefaultAction(Child(1)));
    std::string recorded;
    PumpUntil([&] { return (recorded = ReadFile(record)).find("pressed") != std::string::npos; }, kProcessWaitMs);
    EXPECT_NE(std::string::npos, recorded.find("pressed")) << recorded;

    ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(2u, program.WaitForExit());
    EXPECT_TRUE(FAILED(list->get_accChildCount(&count))) << "the object outlives the program safely";
    ::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", nullptr);
    ::DeleteFileW(record.c_str());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
}

TEST(Accessibility, AScreenReaderHearsThatAReloadChangedThePage)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    const char* before = "<Tolvane><CommandPage name='Tools'><Separator name='Editors'/>"
                         "<Button name='Notepad' cmd='notepad.exe'/></CommandPage></Tolvane>";
    CTempConfig config(before, L"tolvane-accessible-reload.xml");
    CProcessDriver program(Quote(config.Path()));
    const HWND window = program.WaitForWindow(L"#32770", L"tolvane-accessible-reload.xml - Tolvane");
    ASSERT_TRUE(window);
    ::WaitForInputIdle(program.ProcessHandle(), kProcessWaitMs);
    const HWND container = ::GetDlgItem(window, IDC_CONTENTS);
    const HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_REORDER, EVENT_OBJECT_REORDER, nullptr, OnWinEvent,
                                                 program.ProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_TRUE(hook);
    g_events.clear();

    // The same page with a group more, read again on F5.
    std::ofstream(config.Path().c_str(), std::ios::binary | std::ios::trunc)
        << "<Tolvane><CommandPage name='Tools'><Separator name='Editors'/><Button name='Notepad' cmd='notepad.exe'/>"
           "<Separator name='Tools'/><Button name='Notes' cmd='notepad.exe'/></CommandPage></Tolvane>";
    ::PostMessageW(window, WM_KEYDOWN, VK_F5, 1);
    auto entries = [&] {
        std::vector<std::wstring> names;
        CComPtr<IAccessible> list;
        const HWND page = VisiblePage(container);
        long count = 0;
        if (!page || FAILED(::AccessibleObjectFromWindow(page, OBJID_CLIENT, kIID_IAccessible,
                                                         reinterpret_cast<void**>(&list))) ||
            FAILED(list->get_accChildCount(&count)))
            return names;
        for (LONG id = 1; id <= count; ++id)
        {
            BSTR text = nullptr;
            list->get_accName(Child(id), &text);
            names.push_back(Take(text));
        }
        return names;
    };
    const std::vector<std::wstring> expected = {L"Editors", L"Notepad", L"Tools", L"Notes"};
    EXPECT_TRUE(PumpUntil([&] { return entries() == expected; }, kProcessWaitMs))
        << "the new page never came: " << ::testing::PrintToString(entries());
    EXPECT_TRUE(PumpUntil([&] { return Seen(EVENT_OBJECT_REORDER, container, CHILDID_SELF); }))
        << "readers were not told that the page area holds other pages";
    ::UnhookWinEvent(hook);

    ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(2u, program.WaitForExit());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
}
