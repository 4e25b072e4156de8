// Find by typing on the real main dialog: keys handed to the dialog's filter as the loop hands
// them out, the characters made from them by the system, what the user would see read back.
#include <windows.h>
#include <oleacc.h>
#include <gtest/gtest.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "app/MainDlg.h"
#include "app/Settings.h"
#include "commands/Launch.h"
#include "drawing/DrawingResources.h"
#include "controls/SimpleTabCtrl.h"
#include "controls/TabAccessible.h"
#include "framework/AppModule.h"
#include "framework/Dpi.h"
#include "framework/Handles.h"
#include "tests/framework/ScreenDpi.h"
#include "tests/app/ProcessDriver.h"
#include "tests/controls/Printed.h"
#include "views/SearchPage.h"
#include "views/View.h"

namespace
{
const wchar_t kKey[] = L"Software\\Quenby Works\\Tolvane";

// Three pages; the search must find buttons on the two that are not built at the start.
const char kXml[] =
    "<Tolvane>"
    "<Config><Item key='RemoveMissing' value='0'/></Config>"
    "<CommandPage name='System'>"
    "<Button name='Registry Editor' cmd='C:/windows/regedit.exe'/>"
    "<Separator name='Tools'/>"
    "<Button name='Notepad' cmd='C:/windows/notepad.exe'/>"
    "</CommandPage>"
    "<CommandPage name='Editors'>"
    "<Button name='Hosts' cmd='C:/windows/notepad.exe C:/windows/hosts'/>"
    "<Button name='Editor of the day' cmd='C:/Tools/ed.exe'/>"
    "</CommandPage>"
    "<CommandPage name='Caf\xC3\xA9'>"
    "<Button name='Men\xC3\xBC' cmd='https://example.org/menu'/>"
    "</CommandPage>"
    "</Tolvane>";

// What the shell was asked to start; a failure answers as a missing file does.
std::vector<std::wstring> g_started;
bool g_failStarts = false;

BOOL WINAPI RecordStart(SHELLEXECUTEINFOW* info)
{
    g_started.push_back(info->lpFile ? info->lpFile : L"");
    if (g_failStarts)
    {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(42);
    return TRUE;
}

class SearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        CSettings& settings = GetSettings();
        settings.LastOpenedPage = 0;
        settings.ExitOnCommand = 0;
        settings.WindowPlacement.clear();
        settings.UseCounts = CUseCounts();
        g_started.clear();
        g_failStarts = false;
        file = std::make_unique<CTempConfig>(kXml, L"tolvane-search.xml");
        document = std::make_unique<CConfigSource>(file->Path());
        g_module.AddMessageLoop(&loop);
        dialog = std::make_unique<CMainDlg>(*document);
        ASSERT_TRUE(dialog->Create(nullptr));
        dialog->ShowWindow(SW_SHOWNORMAL);
        ::UpdateWindow(*dialog);
        TakeActivationBack();
    }
    void TearDown() override
    {
        if (dialog && dialog->IsWindow())
            dialog->DestroyWindow();
        dialog.reset();
        g_module.RemoveMessageLoop();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    }

    // Other test programs on the desktop may take the activation; the dialog takes it back,
    // and with it its focus.
    void TakeActivationBack()
    {
        if (::GetActiveWindow() == *dialog && ::GetForegroundWindow() == *dialog)
            return;
        ::SetForegroundWindow(*dialog);
        ::SetActiveWindow(*dialog);
    }

    // Messages as the loop hands them out: the dialog's filter first. False once it has quit,
    // with the exit code kept.
    bool Pump(DWORD milliseconds = 0)
    {
        const DWORD start = ::GetTickCount();
        MSG msg;
        do
        {
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            {
                if (msg.message == WM_QUIT)
                {
                    exitCode = static_cast<int>(msg.wParam);
                    return false;
                }
                if (dialog->IsWindow() && dialog->PreTranslateMessage(&msg))
                    continue;
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            if (milliseconds)
                ::Sleep(5);
        } while (::GetTickCount() - start < milliseconds);
        return true;
    }

    // Where a key goes: the focused window, or, while another test program holds the
    // activation, the window that would have the focus. The activation is taken back only where
    // the focus matters (a search starts from it and ends on it): taking it from others at every
    // key would close their menus.
    HWND Target()
    {
        const HWND focus = ::GetFocus();
        if (focus && ::IsChild(*dialog, focus))
            return focus;
        if (Container().IsSearching())
            return *Search().GetResults();
        CView* page = Container().GetCurrentView();
        return page ? page->m_hWnd : dialog->m_hWnd;
    }

    // Pumps until `done` holds, as long as a busy machine may take; false if it never does.
    template <class Done>
    bool PumpUntil(Done done, DWORD timeoutMs = 10000)
    {
        const DWORD start = ::GetTickCount();
        while (!done())
        {
            if (::GetTickCount() - start > timeoutMs)
                return false;
            Pump(10);
        }
        return true;
    }
    // The slide, if one ran, is over: the current page fills the area, in sight or not.
    bool SlideOver()
    {
        return !Container().GetCurrentView() || InPlace(Container().GetCurrent());
    }

    // A key pressed and released, the modifiers held meanwhile. Posted messages carry no
    // modifiers: the thread's keyboard state does.
    void Press(WORD vk, bool control = false, bool shift = false)
    {
        // Keys that may end a search, which gives the keyboard back.
        if (Container().IsSearching() && (vk == VK_ESCAPE || vk == VK_BACK || control))
            TakeActivationBack();
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = control ? 0x80 : 0;
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(keys);
        const HWND to = Target();
        ::PostMessageW(to, WM_KEYDOWN, vk, 1);
        ::PostMessageW(to, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
        Pump();
        keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
    }

    // Each character as its key where the keyboard has one without modifiers, else as the
    // character a dead key or an input method hands over.
    void Type(const std::wstring& text)
    {
        for (wchar_t c : text)
        {
            if (!Container().IsSearching())
                TakeActivationBack();
            const SHORT key = ::VkKeyScanW(c);
            if (key != -1 && HIBYTE(key) == 0)
            {
                Press(LOBYTE(key));
            }
            else
            {
                ::PostMessageW(Target(), WM_CHAR, c, 1);
                Pump();
            }
        }
    }

    const CSearchPage& Search() { return dialog->GetViewContainer().GetSearch(); }
    CViewContainer& Container() { return dialog->GetViewContainer(); }
    CSimpleTabCtrlVert& Tabs() { return static_cast<CSimpleTabCtrlVert&>(*dialog->GetTabMenu()); }

    // The found buttons as "name (page)", in the order shown.
    std::wstring Found()
    {
        std::wstring found;
        const CView* results = Search().GetResults();
        for (size_t i = 0; results && Container().IsSearching() && i < results->GetButtonCount(); ++i)
        {
            if (!found.empty())
                found += L", ";
            const std::wstring* origin = results->GetButtonOrigin(i);
            found += std::wstring(results->GetButtonItem(i).Name()) + L" (" + (origin ? *origin : L"?") + L")";
        }
        return found;
    }

    // The windows of the page area in sight: the search's, or pages by number.
    std::wstring InSight()
    {
        std::wstring shown;
        if (Search().IsWindow() && Search().IsWindowVisible())
            shown += L"search ";
        for (unsigned i = 0; i < Container().GetPageCount(); ++i)
            if (Container().GetView(i) && ::IsWindowVisible(*Container().GetView(i)))
                shown += L"page " + std::to_wstring(i) + L" ";
        return shown;
    }

    // Whether page `index` fills the page area.
    bool InPlace(unsigned index)
    {
        RECT rect{};
        ::GetWindowRect(*Container().GetView(index), &rect);
        ::MapWindowPoints(nullptr, Container(), reinterpret_cast<POINT*>(&rect), 2);
        RECT area{};
        Container().GetClientRect(&area);
        return ::EqualRect(&rect, &area) != FALSE;
    }

    void ClickTab(unsigned index)
    {
        const RECT rect = Tabs().GetDrawnRect(index);
        const LPARAM point = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        ::PostMessageW(Tabs().GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::PostMessageW(Tabs().GetHwnd(), WM_LBUTTONUP, 0, point);
        Pump();
    }

    CMessageLoop loop;
    int exitCode = -1;  // none yet
    std::unique_ptr<CTempConfig> file;
    std::unique_ptr<CConfigSource> document;
    std::unique_ptr<CMainDlg> dialog;
};

std::wstring AccessibleName(IAccessible* accessible, LONG child)
{
    VARIANT id{};
    id.vt = VT_I4;
    id.lVal = child;
    BSTR text = nullptr;
    if (accessible->get_accName(id, &text) != S_OK)
        return L"(none)";
    std::wstring name(text, ::SysStringLen(text));
    ::SysFreeString(text);
    return name;
}
}

TEST_F(SearchTest, TypingFindsButtonsOfEveryPageOnAPageOfTheirOwn)
{
    const CShellExecuteScope shell(&RecordStart);
    ASSERT_EQ(nullptr, Container().GetView(1)) << "pages not shown yet are not built";
    Type(L"ed");
    EXPECT_TRUE(Container().IsSearching());
    EXPECT_EQ(L"Registry Editor (System), Editor of the day (Editors)", Found());
    EXPECT_EQ(L"search ", InSight());
    EXPECT_EQ(nullptr, Container().GetView(1)) << "found without building the page";

    // Capitals, and the space bar types a blank; the first found button has the keyboard.
    Press(VK_ESCAPE);
    Type(L"REG ED");
    EXPECT_EQ(L"REG ED", Search().GetText());
    EXPECT_EQ(L"Registry Editor (System)", Found());
    CView* results = Search().GetResults();
    EXPECT_FALSE(results->IsPressed(0)) << "the blank pressed nothing";
    EXPECT_TRUE(g_started.empty());
    TakeActivationBack();
    EXPECT_EQ(results->m_hWnd, ::GetFocus());
    EXPECT_EQ(0u, results->GetFocusedButton());

    // Screen readers hear what was searched, and each found button with its page.
    CComPtr<IAccessible> accessible;
    ASSERT_EQ(S_OK, ::AccessibleObjectFromWindow(*results, static_cast<DWORD>(OBJID_CLIENT), kIID_IAccessible,
                                                 reinterpret_cast<void**>(&accessible)));
    EXPECT_EQ(L"Search: REG ED", AccessibleName(accessible.Get(), CHILDID_SELF));
    long children = 0;
    EXPECT_EQ(S_OK, accessible->get_accChildCount(&children));
    EXPECT_EQ(1, children);
    EXPECT_EQ(L"Registry Editor", AccessibleName(accessible.Get(), 1));

    // Accents and case on either side, then what only a command holds, after the names.
    struct Case
    {
        const char* name;
        const wchar_t* typed;
        const wchar_t* found;
    } cases[] = {
        {"a plain letter finds the accent", L"menu", L"Men\u00FC (Caf\u00E9)"},
        {"an accent typed finds the plain letter", L"H\u00D4STS", L"Hosts (Editors)"},
        {"names first, then commands", L"notepad", L"Notepad (System), Hosts (Editors)"},
    };
    for (const Case& c : cases)
    {
        Press(VK_ESCAPE);
        Type(c.typed);
        EXPECT_EQ(c.found, Found()) << c.name;
    }
}

TEST_F(SearchTest, EnterLaunchesTheFirstFoundEndingTheSearchAndAutoCloseAppliesAsToAClick)
{
    const CShellExecuteScope shell(&RecordStart);
    TakeActivationBack();
    CView* first = Container().GetView(0);
    first->SetFocusedButton(1);
    ::SetFocus(*first);
    Type(L"notepad");
    Press(VK_DOWN);
    Press(VK_RETURN);
    ASSERT_EQ(1u, g_started.size());
    EXPECT_EQ(L"C:\\windows\\notepad.exe", g_started[0]) << "the second found: Down moved the focus";
    // The next visit starts clean: the search is over, the page of before back, the keyboard on it.
    EXPECT_FALSE(Container().IsSearching()) << "a launch ends the search";
    EXPECT_EQ(L"page 0 ", InSight());
    TakeActivationBack();
    EXPECT_EQ(first->m_hWnd, ::GetFocus());
    EXPECT_EQ(1u, first->GetFocusedButton());
    Pump(50);
    EXPECT_EQ(-1, exitCode) << "without Auto Close the window stays";

    ::SendDlgItemMessageW(*dialog, IDC_AUTOCLOSE, BM_SETCHECK, BST_CHECKED, 0);
    Type(L"regedit");
    Press(VK_RETURN);
    ASSERT_EQ(2u, g_started.size());
    EXPECT_EQ(L"C:\\windows\\regedit.exe", g_started[1]);
    Pump(100);
    EXPECT_EQ(2, exitCode) << "the launch closed the window";
    EXPECT_FALSE(dialog->IsWindow());
}

TEST_F(SearchTest, EscapeBackspaceAndTabsEndTheSearchAndBringThePageBack)
{
    const CShellExecuteScope shell(&RecordStart);
    TakeActivationBack();
    CView* first = Container().GetView(0);
    first->SetFocusedButton(1);
    ::SetFocus(*first);

    struct Step
    {
        const char* name;
        const wchar_t* typed;  // then the key, if any
        WORD key;
        bool control;
        const wchar_t* text;  // the search's, after it; null: none on
        unsigned page;        // the page chosen
        const wchar_t* inSight;
    } steps[] = {
        {"a letter starts a search", L"n", 0, false, L"n", 0, L"search "},
        {"Escape ends it", L"", VK_ESCAPE, false, nullptr, 0, L"page 0 "},
        {"the space bar alone presses the button, as before", L"", VK_SPACE, false, nullptr, 0, L"page 0 "},
        {"Ctrl with a letter adds nothing", L"no", 'A', true, L"no", 0, L"search "},
        {"Backspace edits", L"", VK_BACK, false, L"n", 0, L"search "},
        {"Backspace past the first character ends it", L"", VK_BACK, false, nullptr, 0, L"page 0 "},
        {"Ctrl+Tab chooses the next tab, ending the search", L"e", VK_TAB, true, nullptr, 1, L"page 1 "},
        {"Down moves in the found buttons", L"e", VK_DOWN, false, L"e", 1, L"search "},
        {"Ctrl+PgUp chooses the previous tab", L"", VK_PRIOR, true, nullptr, 0, L"page 0 "},
    };
    for (const Step& step : steps)
    {
        Type(step.typed);
        if (step.key)
            Press(step.key, step.control);
        EXPECT_EQ(step.text != nullptr, Container().IsSearching()) << step.name;
        EXPECT_EQ(step.text ? step.text : L"", Search().GetText()) << step.name;
        EXPECT_EQ(step.page, Container().GetCurrent()) << step.name;
        EXPECT_EQ(step.page, Tabs().GetSelected()) << step.name;
        EXPECT_EQ(step.inSight, InSight()) << step.name;
        EXPECT_TRUE(PumpUntil([&] { return SlideOver(); })) << step.name;
    }
    ASSERT_EQ(1u, g_started.size()) << "only the space bar pressed a button";
    EXPECT_EQ(L"C:\\windows\\notepad.exe", g_started[0]);
    TakeActivationBack();
    EXPECT_EQ(first->m_hWnd, ::GetFocus()) << "the keyboard came back to the page";
    EXPECT_EQ(1u, first->GetFocusedButton()) << "on the button it was on";

    // On Auto Close the space bar ticks it, and Enter does what it does without a search: nothing.
    Type(L"e");
    const HWND autoClose = dialog->GetDlgItem(IDC_AUTOCLOSE);
    TakeActivationBack();
    ::SetFocus(autoClose);
    Type(L" x");
    EXPECT_EQ(L"ex", Search().GetText()) << "the blank is not typed";
    EXPECT_EQ(BST_CHECKED, ::SendMessageW(autoClose, BM_GETCHECK, 0, 0)) << "Space ticked Auto Close";
    ::SetFocus(autoClose);
    Press(VK_RETURN);
    Pump(50);
    EXPECT_EQ(1u, g_started.size()) << "Enter on Auto Close starts nothing";
    EXPECT_EQ(-1, exitCode);
    EXPECT_TRUE(Container().IsSearching());
    ::SendMessageW(autoClose, BM_SETCHECK, BST_UNCHECKED, 0);
    Press(VK_ESCAPE);

    // A click on the tab of the page shown ends the search too, and one on another tab shows it.
    Type(L"e");
    ClickTab(0);
    EXPECT_FALSE(Container().IsSearching());
    EXPECT_EQ(L"page 0 ", InSight());
    Type(L"e");
    ClickTab(2);
    EXPECT_FALSE(Container().IsSearching());
    EXPECT_EQ(2u, Container().GetCurrent());
    EXPECT_TRUE(PumpUntil([&] { return SlideOver(); }));
    EXPECT_EQ(L"page 2 ", InSight());

    // Escape with no search on closes the window, as before.
    Press(VK_ESCAPE);
    Pump(100);
    EXPECT_EQ(2, exitCode);
    EXPECT_FALSE(dialog->IsWindow());
}

TEST_F(SearchTest, WhatWasTypedStaysInSightAndItsEndShowsWhenLong)
{
    Type(L"e");
    const CDrawingResources& resources = CDrawingResources::Instance();
    RECT results{};
    ::GetWindowRect(*Search().GetResults(), &results);
    ::MapWindowPoints(nullptr, Search(), reinterpret_cast<POINT*>(&results), 2);
    ASSERT_GT(results.top, 0) << "the found buttons lie below the line of what was typed";
    RECT client{};
    Search().GetClientRect(&client);
    auto header = [&] { return Printed(Search(), client.right, results.top); };
    EXPECT_TRUE(header().Contains(RECT{0, 0, client.right, results.top}, resources.pageTextColor));

    // A thousand characters: the last one typed is what shows, before the count.
    Type(std::wstring(998, L'm'));
    ASSERT_EQ(999u, Search().GetText().size());
    const Printed plain = header();
    Type(L"W");
    EXPECT_EQ(1000u, Search().GetText().size());
    EXPECT_EQ(L"", Found()) << "nothing has it";
    EXPECT_NE(plain.pixels, header().pixels) << "the last character is in sight";
    EXPECT_EQ(L"search ", InSight());
    Type(std::wstring(CSearchPage::kLongestText, L'x'));
    EXPECT_EQ(CSearchPage::kLongestText, Search().GetText().size()) << "a longer text is not taken";
    Press(VK_ESCAPE);

    // A character outside the basic plane is two halves: both fit, or neither is taken.
    const std::wstring clef = L"𝄞";
    struct Case { const char* name; size_t before; std::wstring kept; } const cases[] = {
        {"room for both halves", CSearchPage::kLongestText - 2, clef},
        {"room for one half only", CSearchPage::kLongestText - 1, L""},
    };
    for (const Case& c : cases)
    {
        Type(std::wstring(c.before, L'x'));
        Type(clef);
        EXPECT_EQ(std::wstring(c.before, L'x') + c.kept, Search().GetText()) << c.name;
        Press(VK_ESCAPE);
    }
    EXPECT_EQ(L"page 0 ", InSight());
}

TEST_F(SearchTest, NothingFoundLeavesEnterHarmless)
{
    const CShellExecuteScope shell(&RecordStart);
    Type(L"\u2603qz");
    EXPECT_TRUE(Container().IsSearching());
    EXPECT_EQ(L"", Found());
    TakeActivationBack();
    EXPECT_EQ(Search().GetResults()->m_hWnd, ::GetFocus()) << "not a page out of sight";
    Press(VK_RETURN);
    Press(VK_SPACE);
    Pump(50);
    EXPECT_EQ(-1, exitCode) << "Enter neither quits";
    EXPECT_TRUE(g_started.empty()) << "nor launches";
    EXPECT_EQ(L"\u2603qz ", Search().GetText());
}

TEST_F(SearchTest, TypingDuringASlideHidesItAndEscapeShowsWhereItWent)
{
    // Started and ended while the slide runs, and started while it runs and ended after it.
    struct Case
    {
        const char* name;
        unsigned tab;
        bool afterTheSlide;  // Escape once the slide has ended out of sight
    } cases[] = {
        {"ended within the slide", 1, false},
        {"ended after it", 2, true},
    };
    for (const Case& c : cases)
    {
        const unsigned from = Container().GetCurrent();
        ClickTab(c.tab);
        ASSERT_FALSE(InPlace(c.tab)) << c.name << ": the slide is under way";
        Type(L"e");
        EXPECT_EQ(L"search ", InSight()) << c.name;
        if (c.afterTheSlide)
        {
            EXPECT_TRUE(PumpUntil([&] { return SlideOver(); })) << c.name;
        }
        EXPECT_EQ(L"search ", InSight()) << c.name << ": the slide goes on out of sight";
        Press(VK_ESCAPE);
        EXPECT_TRUE(PumpUntil([&] { return SlideOver(); })) << c.name;
        EXPECT_EQ(L"page " + std::to_wstring(c.tab) + L" ", InSight()) << c.name << ", from page " << from;
    }
}

TEST_F(SearchTest, KeysWhileALaunchErrorBoxIsOpenGoToTheBox)
{
    const CShellExecuteScope shell(&RecordStart);
    g_failStarts = true;
    Type(L"notepad");
    const std::wstring found = Found();

    // While the box waits, keys go where the user's would: to the box, which Escape closes.
    static HWND s_dialog = nullptr;
    static bool s_sawBox = false;
    s_dialog = *dialog;
    s_sawBox = false;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        const HWND box = ::FindWindowW(L"#32770", L"JumpListError");
        if (!box || ::GetWindow(box, GW_OWNER) != s_dialog)
            return;
        s_sawBox = true;
        EXPECT_FALSE(::IsWindowEnabled(s_dialog));
        const HWND focus = ::GetFocus() && ::IsChild(box, ::GetFocus()) ? ::GetFocus() : box;
        for (wchar_t c : std::wstring(L"xy"))
            ::PostMessageW(focus, WM_CHAR, c, 1);
        ::PostMessageW(focus, WM_KEYDOWN, VK_BACK, 1);
        ::PostMessageW(focus, WM_CHAR, L'\b', 1);
        ::PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    Press(VK_RETURN);  // returns once the box is closed
    ::KillTimer(nullptr, timer);
    EXPECT_TRUE(s_sawBox);
    EXPECT_EQ(1u, g_started.size());
    EXPECT_TRUE(dialog->IsWindow()) << "the window stays after a failure";
    EXPECT_TRUE(Container().IsSearching());
    EXPECT_EQ(L"notepad", Search().GetText()) << "nothing typed into the box reached the search";
    EXPECT_EQ(found, Found());

    // The search goes on as before.
    Type(L" hosts");
    EXPECT_EQ(L"Hosts (Editors)", Found());
    Press(VK_ESCAPE);
    EXPECT_FALSE(Container().IsSearching());
    Pump(50);
    EXPECT_EQ(-1, exitCode) << "Escape ended the search, not the window";
}

TEST_F(SearchTest, AChangeOfDpiReachesTheSearchMadeBeforeOrAfterIt)
{
    const UINT own = GetWindowDpi(*dialog);
    const UINT other = own == 144 ? 96 : 144;
    CScreenDpi screen;
    const auto changeTo = [&](UINT dpi) {
        RECT window{};
        dialog->GetWindowRect(&window);
        screen.Set(*dialog, dpi);
        dialog->SendMessage(WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&window));
    };
    const auto resultsTop = [&] {
        RECT results{};
        ::GetWindowRect(*Search().GetResults(), &results);
        POINT corner{results.left, results.top};
        ::ScreenToClient(Search(), &corner);
        return corner.y;
    };
    // Changed before the search's window is made: it is made at the new DPI.
    changeTo(other);
    Type(L"e");
    EXPECT_EQ(other, Search().GetResults()->GetDpi());
    const LONG otherTop = resultsTop();
    // Changed while it is shown, back to the window's own.
    changeTo(own);
    EXPECT_EQ(own, Search().GetResults()->GetDpi());
    EXPECT_EQ(::MulDiv(otherTop, static_cast<int>(own), static_cast<int>(other)), resultsTop())
        << "the line of what was typed scales with the rest";
}

TEST_F(SearchTest, AFileReadAgainIsSearchedAgainAndTheSearchStays)
{
    Type(L"notepad");
    ASSERT_EQ(L"Notepad (System), Hosts (Editors)", Found());
    std::ofstream(file->Path().c_str(), std::ios::binary | std::ios::trunc)
        << "<Tolvane><CommandPage name='Other'>"
           "<Button name='Notepad++' cmd='https://example.org/notepad'/></CommandPage></Tolvane>";
    Press(VK_F5);
    document->OnIdle();  // as the loop does once its queue is empty
    EXPECT_TRUE(Container().IsSearching());
    EXPECT_EQ(L"notepad", Search().GetText());
    EXPECT_EQ(L"Notepad++ (Other)", Found()) << "found in the file read again";
    EXPECT_EQ(L"search ", InSight()) << "in front of the pages made again";
    TakeActivationBack();
    EXPECT_EQ(Search().GetResults()->m_hWnd, ::GetFocus());
    Press(VK_ESCAPE);
    EXPECT_EQ(L"page 0 ", InSight());
    EXPECT_EQ(L"Other", Container().GetCurrentView()->GetName());
}

TEST_F(SearchTest, AFileReadAgainWhoseShownPageHasNoButtonsLeavesTheKeyboardOnTheFound)
{
    const CShellExecuteScope shell(&RecordStart);
    Type(L"notepad");
    // The page shown stays, and has nothing to press now: the keyboard is not the page's to move.
    std::ofstream(file->Path().c_str(), std::ios::binary | std::ios::trunc)
        << "<Tolvane><Config><Item key='RemoveMissing' value='0'/></Config>"
           "<CommandPage name='System'><Separator name='Nothing yet'/></CommandPage>"
           "<CommandPage name='Editors'><Button name='Notepad' cmd='C:/windows/notepad.exe'/></CommandPage></Tolvane>";
    Press(VK_F5);
    document->OnIdle();
    ASSERT_EQ(L"Notepad (Editors)", Found());
    TakeActivationBack();
    EXPECT_EQ(Search().GetResults()->m_hWnd, ::GetFocus());
    Press(VK_RETURN);
    ASSERT_EQ(1u, g_started.size()) << "Enter starts the first found";
    EXPECT_EQ(L"C:\\windows\\notepad.exe", g_started[0]);
}

TEST_F(SearchTest, TheButtonsStartedMostComeFirstUnlessTheFileKeepsItsOrder)
{
    const CShellExecuteScope shell(&RecordStart);
    const std::wstring inFileOrder = L"Registry Editor (System), Notepad (System), Editor of the day (Editors), "
                                     L"Men\u00FC (Caf\u00E9), Hosts (Editors)";
    Type(L"e");
    ASSERT_EQ(inFileOrder, Found()) << "names, then commands, in the order of the file";
    Press(VK_DOWN);
    Press(VK_RETURN);
    ASSERT_EQ(1u, g_started.size());
    Type(L"e");
    EXPECT_EQ(L"Notepad (System), Registry Editor (System), Editor of the day (Editors), Men\u00FC (Caf\u00E9), "
              L"Hosts (Editors)",
              Found())
        << "the button started comes first among the names";
    Press(VK_ESCAPE);

    // The same file read again, now asking for its own order: found as written, and starts are
    // not counted.
    std::string xml = kXml;
    const std::string config = "<Config>";
    xml.insert(xml.find(config) + config.size(), "<Item key='FindOrder' value='file'/>");
    std::ofstream(file->Path().c_str(), std::ios::binary | std::ios::trunc) << xml;
    Press(VK_F5);
    document->OnIdle();
    const uint64_t notepad = CUseCounts::KeyOf(L"Notepad", L"C:\\windows\\notepad.exe");
    const double counted = GetSettings().UseCounts.RankOf(notepad);
    ASSERT_GT(counted, 0);
    Type(L"e");
    EXPECT_EQ(inFileOrder, Found());
    Press(VK_DOWN);
    Press(VK_RETURN);
    ASSERT_EQ(2u, g_started.size());
    EXPECT_EQ(counted, GetSettings().UseCounts.RankOf(notepad)) << "not counted";
}

TEST_F(SearchTest, TheIdleWindowFoldsTheShownFileForTheFirstKey)
{
    // Idle passes as the window's loop gives them: one, then another after each message.
    const auto idleUntilQuiet = [&] {
        for (int passes = 0; passes < 1000; ++passes)
        {
            dialog->OnIdle();
            MSG msg;
            if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
                return;
            Pump();
        }
    };
    std::string many = "<Tolvane><Config><Item key='RemoveMissing' value='0'/></Config><CommandPage name='Many'>";
    for (int i = 0; i < 9000; ++i)
        many += "<Button name='Tool " + std::to_string(i) + "' cmd='https://example.org/" + std::to_string(i) + "'/>";
    many += "</CommandPage></Tolvane>";
    std::ofstream(file->Path().c_str(), std::ios::binary | std::ios::trunc) << many;
    Press(VK_F5);
    document->OnIdle();
    idleUntilQuiet();
    EXPECT_FALSE(Container().PrepareSearch()) << "the idle passes folded all 9,000, a slice each";

    // Read again while a slice of a file remains: what was folded goes with the file.
    std::ofstream(file->Path().c_str(), std::ios::binary | std::ios::trunc) << many;
    Press(VK_F5);
    document->OnIdle();
    ASSERT_TRUE(Container().PrepareSearch()) << "more than a slice";
    std::ofstream(file->Path().c_str(), std::ios::binary | std::ios::trunc) << kXml;
    Press(VK_F5);
    document->OnIdle();
    idleUntilQuiet();
    Type(L"tool 8999");
    EXPECT_EQ(L"", Found()) << "nothing of the file before";
    Press(VK_ESCAPE);
    Type(L"notepad");
    EXPECT_EQ(L"Notepad (System), Hosts (Editors)", Found());
}

TEST_F(SearchTest, BackspaceKeepsTheKeyboardOnTheSameButtonsAndGivesTheFirstOfOthers)
{
    Type(L"edi");
    ASSERT_EQ(L"Registry Editor (System), Editor of the day (Editors)", Found());
    Press(VK_DOWN);
    CView& results = *Search().GetResults();
    struct Step
    {
        const char* name;
        const wchar_t* text;  // after Backspace
        size_t focused;
    } const steps[] = {
        {"the same buttons found: the keyboard stays on the second", L"ed", 1},
        {"other buttons found: the first of them", L"e", 0},
    };
    for (const Step& step : steps)
    {
        Press(VK_BACK);
        EXPECT_EQ(step.text, Search().GetText()) << step.name;
        EXPECT_EQ(step.focused, results.GetFocusedButton()) << step.name;
        TakeActivationBack();
        EXPECT_EQ(results.m_hWnd, ::GetFocus()) << step.name;
    }
    // Elsewhere (Auto Close), the keyboard stays there when what is found changes.
    const HWND autoClose = dialog->GetDlgItem(IDC_AUTOCLOSE);
    ::SetFocus(autoClose);
    Type(L"d");
    Press(VK_BACK);
    TakeActivationBack();
    EXPECT_EQ(autoClose, ::GetFocus());
    EXPECT_EQ(L"e", Search().GetText());
}

TEST_F(SearchTest, EnterOrRightOnTheTabMenuGoesOnToTheButtonsFound)
{
    Type(L"e");
    for (const WORD key : {VK_RETURN, VK_RIGHT})
    {
        TakeActivationBack();
        ::SetFocus(Tabs().GetHwnd());
        Press(key);
        TakeActivationBack();
        EXPECT_EQ(Search().GetResults()->m_hWnd, ::GetFocus()) << key;
        EXPECT_TRUE(Container().IsSearching()) << key;
        EXPECT_EQ(0u, Tabs().GetSelected()) << key << ": the tab stays";
    }
}
