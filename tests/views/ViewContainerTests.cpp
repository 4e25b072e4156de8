#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include "config/Config.h"
#include "controls/SimpleTabCtrl.h"
#include "res/resource.h"
#include "tests/framework/ScreenDpi.h"
#include "tests/views/PageFixture.h"
#include "tests/views/RectText.h"
#include "tests/views/TestAnimation.h"
#include "tests/Wait.h"
#include "views/ViewContainer.h"

namespace
{
// A configuration file for one test.
class TempConfig
{
public:
    // The stream is a temporary, so it is flushed and closed at the end of its statement and the
    // file is complete before a CConfig reads it. Binary mode keeps the bytes as given, which the
    // page name written in UTF-8 needs. Two objects alive at once need different names: with the
    // same name they would share one file, and the first to go would delete it.
    explicit TempConfig(const std::string& xml, const wchar_t* name = L"tolvane-container.xml")
    {
        wchar_t folder[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, folder);
        path = std::wstring(folder) + name;
        std::ofstream(path.c_str(), std::ios::binary) << xml;
    }
    ~TempConfig() { ::DeleteFileW(path.c_str()); }
    std::wstring path;
};

// Each page holds just a separator named after its index, so these pages need no program on the
// disk. A count of 0 gives a document without pages.
std::string Pages(int count)
{
    std::string xml = "<Tolvane>";
    for (int i = 0; i < count; ++i)
        xml += "<CommandPage name='Page " + std::to_string(i) + "'><Separator name='s" + std::to_string(i) + "'/></CommandPage>";
    return xml + "</Tolvane>";
}

// The window's rectangle in the client coordinates of `parent`. Passing two points makes
// MapWindowPoints treat the RECT as its top-left and bottom-right corners.
RECT RectIn(HWND window, HWND parent)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Refuses the k-th window made on this thread while it lives, as a system out of windows would.
class CRefuseWindow
{
public:
    explicit CRefuseWindow(int k)
    {
        // Set before the hook goes in, so that the first window made afterwards already counts.
        countdown = k;
        hook = ::SetWindowsHookExW(WH_CBT, &Hook, nullptr, ::GetCurrentThreadId());
    }
    ~CRefuseWindow() { ::UnhookWindowsHookEx(hook); }
    CRefuseWindow(const CRefuseWindow&) = delete;
    CRefuseWindow& operator=(const CRefuseWindow&) = delete;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        // Other hook codes leave the count alone, because the && stops before the decrement. With
        // k = 2 the first window takes the count to 1 and passes, the second takes it to 0 and is
        // refused by the nonzero result, and later ones go below zero and pass again. One object
        // therefore refuses one window.
        if (code == HCBT_CREATEWND && --countdown == 0)
            return 1;
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    // Static because a hook procedure gets no pointer to its object. Two of these objects alive
    // together would share the count, so use one at a time.
    static int countdown;
    HHOOK hook;
};
int CRefuseWindow::countdown = 0;

// A top-level window with the two placeholders of the main dialog, the tab menu on the first
// and the container built in place of the second.
class ContainerTest : public ::testing::Test
{
protected:
    // `refused`: the k-th window made while the container is created fails (the container
    // itself is the first).
    void Build(const std::string& xml, unsigned lastOpened, int refused = 0)
    {
        file.reset();  // the same path: the old file goes first
        file = std::make_unique<TempConfig>(xml);
        config = std::make_unique<CConfig>(file->path);
        parent = ::CreateWindowExW(0, L"STATIC", L"parent", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, 700, 500,
                                   nullptr, nullptr, nullptr, nullptr);
        ::CreateWindowExW(0, L"STATIC", L"{TabMenu}", WS_CHILD | SS_NOTIFY, 0, 0, 150, 400, parent,
                          reinterpret_cast<HMENU>(IDC_TABMENU), nullptr, nullptr);
        ::CreateWindowExW(0, L"STATIC", L"{Contents}", WS_CHILD | SS_NOTIFY, 160, 0, 500, 450, parent,
                          reinterpret_cast<HMENU>(IDC_CONTENTS), nullptr, nullptr);
        ::ShowWindow(parent, SW_SHOWNORMAL);
        TabEvents events;
        events.selectionChanging = [this](unsigned index) { return container->CanShowPage(index); };
        events.selectionChanged = [this](unsigned index) { container->SelectPage(index); };
        tabs = CSimpleTabCtrl::CreateVert(parent, IDC_TABMENU, std::move(events));
        switches.clear();
        container = std::make_unique<CViewContainer>(
            *config,
            [this](unsigned index) {
                // Told before the slide starts: the page is not in sight yet.
                const CView* view = container->GetView(index);
                switches.push_back(Switch{index, view && ::IsWindowVisible(*view)});
            },
            [this] { ++leftOutShown; });
        std::unique_ptr<CRefuseWindow> refuse;
        if (refused)
            refuse = std::make_unique<CRefuseWindow>(refused);
        created = container->CreateInPlace(*tabs, parent, IDC_CONTENTS, lastOpened);
    }
    void TearDown() override
    {
        if (parent)
            ::DestroyWindow(parent);
        parent = nullptr;
        container.reset();
        tabs.reset();
    }

    // The downcast is unchecked. It rests on Build making the control with CreateVert.
    const std::vector<TabItem>& Tabs() const { return static_cast<CSimpleTabCtrlVert&>(*tabs).GetItems(); }

    // Per page: whether its view is shown; a page without a view is not.
    std::vector<bool> Visible() const
    {
        std::vector<bool> visible;
        for (unsigned i = 0; i < container->GetPageCount(); ++i)
            visible.push_back(container->GetView(i) && ::IsWindowVisible(*container->GetView(i)) != FALSE);
        return visible;
    }

    // Per page: whether its view exists.
    std::vector<bool> Built() const
    {
        std::vector<bool> built;
        for (unsigned i = 0; i < container->GetPageCount(); ++i)
            built.push_back(container->GetView(i) != nullptr);
        return built;
    }

    // The container's child windows but its quiet line and its note on a file without pages:
    // its views as the system sees them.
    size_t ChildWindows() const
    {
        size_t count = 0;
        for (HWND child = ::GetWindow(*container, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            count += child != container->GetNotice().m_hWnd && child != container->GetNoPagesNote().m_hWnd;
        return count;
    }

    // A click on a tab, as the user makes it.
    void ClickTab(unsigned index)
    {
        HWND tabMenu = ::GetDlgItem(parent, IDC_TABMENU);
        // In the middle of the tab, wherever the DPI puts it.
        const RECT tab = static_cast<CSimpleTabCtrlVert&>(*tabs).GetDrawnRect(index);
        const LPARAM point = MAKELPARAM(40, (tab.top + tab.bottom) / 2);
        ::SendMessageW(tabMenu, WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::SendMessageW(tabMenu, WM_LBUTTONUP, 0, point);
    }

    unsigned SelectedTab() const
    {
        const size_t selected = static_cast<CSimpleTabCtrlVert&>(*tabs).GetSelected();
        // The control's own "none" is mapped to a value that no page index in these tests takes,
        // so it can be compared as an unsigned page number.
        return selected == CSimpleTabCtrlVert::kNone ? kNoTab : static_cast<unsigned>(selected);
    }

    static constexpr unsigned kNoTab = 0xFFFFFFFF;

    std::unique_ptr<TempConfig> file;
    std::unique_ptr<CConfig> config;
    HWND parent = nullptr;
    std::unique_ptr<CSimpleTabCtrl> tabs;
    std::unique_ptr<CViewContainer> container;
    // The switches the container reported, and whether the page was in sight by then.
    struct Switch
    {
        unsigned page;
        bool visible;
        // Needed to compare whole lists of switches, which checks their number and order as well
        // as their contents.
        bool operator==(const Switch& other) const { return page == other.page && visible == other.visible; }
    };
    std::vector<Switch> switches;
    int leftOutShown = 0;  // times the quiet line's link was followed
    bool created = false;
};

// What the quiet line says, or "" while it is out of sight.
std::wstring LineText(const CViewContainer& container)
{
    return container.GetNotice().IsShown() ? container.GetNotice().GetSentence() : std::wstring();
}

void Type(CViewContainer& container, const wchar_t* text)
{
    for (const wchar_t* c = text; *c; ++c)
    {
        const MSG msg{container, WM_CHAR, static_cast<WPARAM>(*c), 1, 0, {0, 0}};
        container.PreTranslate(msg);
    }
}
}

TEST_F(ContainerTest, ReplacesThePlaceholderListsEveryPageAndBuildsOnlyTheLastOpenedOne)
{
    // Three pages have the indexes 0 to 2, so 3 is the first stored value out of range.
    // Out-of-range values fall back to page 0 instead of the nearest page.
    struct Case { const char* name; unsigned stored; unsigned shown; } cases[] = {
        {"stored page exists", 2, 2},
        {"stored page past the end", 3, 0},
        {"far past the end", 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases)
    {
        Build(Pages(3), c.stored);
        ASSERT_TRUE(created) << c.name;
        HWND window = ::GetDlgItem(parent, IDC_CONTENTS);
        EXPECT_EQ(container->m_hWnd, window) << "the container takes the placeholder's identifier";
        wchar_t text[32] = {};
        ::GetWindowTextW(window, text, 32);
        EXPECT_STREQ(L"Container", text);
        const RECT rect = RectIn(window, parent);
        // Position and width are those of the {Contents} placeholder in Build.
        EXPECT_EQ(160, rect.left);
        EXPECT_EQ(500, rect.right - rect.left);

        ASSERT_EQ(3u, Tabs().size()) << c.name << ": every page has its tab from the start";
        // The tab's text is the page name with a blank added. The page's own window has the name
        // without it, as the test of page names shows.
        EXPECT_EQ(L"Page 1 ", Tabs()[1].text);
        std::vector<bool> expected(3, false);
        expected[c.shown] = true;
        EXPECT_EQ(expected, Built()) << c.name << ": only the shown page is built";
        EXPECT_EQ(expected, Visible()) << c.name;
        EXPECT_EQ(1u, ChildWindows()) << c.name;
        EXPECT_EQ(c.shown, SelectedTab()) << c.name;
        RECT client{};
        ::GetClientRect(window, &client);
        const RECT placed = RectIn(*container->GetView(c.shown), window);
        EXPECT_TRUE(::EqualRect(&client, &placed)) << c.name << ": the view fills the area";
        // The next round calls Build again, which would otherwise replace the configuration under
        // a living container and lose the handle of the old parent.
        TearDown();
    }
}

TEST_F(ContainerTest, APageIsBuiltWhenFirstChosenOverTheAreaAsItIsThen)
{
    // Without animation the switch is complete when ClickTab returns, so the geometry can be read
    // without pumping messages.
    NoAnimation none;
    Build("<Tolvane><Config><Setting key='RemoveMissing' value='0'/></Config>"
          "<CommandPage name='A'><Space/></CommandPage>"
          "<CommandPage name='B'><Separator name='Tools'/><Button name='X' cmd='C:\\no\\x.exe'/></CommandPage>"
          "</Tolvane>", 0);
    ASSERT_TRUE(created);
    ASSERT_FALSE(container->GetView(1));

    // Resized before the first visit: the new page comes at the new size.
    ::MoveWindow(*container, 160, 0, 420, 300, TRUE);
    ClickTab(1);
    CView* view = container->GetView(1);
    ASSERT_TRUE(view) << "built by the click";
    EXPECT_EQ(1u, SelectedTab());
    EXPECT_EQ((std::vector<bool>{false, true}), Visible());
    EXPECT_EQ((RECT{0, 0, 420, 300}), RectIn(*view, *container));
    // Separators are not counted as buttons, so index 0 is the button X although the separator
    // stands before it.
    const RECT button = view->GetButtonRect(0);
    EXPECT_EQ(15, button.left);
    // 420 - 30 = 390 wide from 15, so the button ends at 405 and leaves 15 on the right too. A
    // layout for the old width of 500 would give 470.
    EXPECT_EQ(420 - 30, button.right - button.left) << "laid out for the area it was built in";
    EXPECT_EQ((std::vector<Switch>{{1, false}}), switches) << "reported before it comes into sight";

    // Back and forth: the pages built stay, one window each, and are not built again.
    ClickTab(0);
    ClickTab(1);
    EXPECT_EQ(view, container->GetView(1));
    EXPECT_EQ(2u, ChildWindows()) << "two pages, no more";
}

TEST_F(ContainerTest, SwitchingReportsThePageAndSlidesInFromTheRightSide)
{
    // No animation service is put in place here, so the slides run in real time and their frames
    // arrive while PumpUntil handles messages.
    Build(Pages(3), 0);
    ASSERT_TRUE(created);
    // Choosing the shown page succeeds, yet it must not report a switch.
    EXPECT_TRUE(container->SelectPage(0));
    EXPECT_TRUE(switches.empty()) << "the shown page again changes nothing";

    struct Case { const char* name; unsigned to; bool fromBelow; } cases[] = {
        {"a tab further down: the new page comes from below", 2, true},
        {"a tab further up: from above", 0, false},
    };
    for (const Case& c : cases)
    {
        switches.clear();
        container->SelectPage(c.to);
        EXPECT_EQ((std::vector<Switch>{{c.to, false}}), switches) << c.name << ": reported before the slide";
        // The first frame gives the parked page its width back.
        HWND view = *container->GetView(c.to);
        RECT incoming = RectIn(view, *container);
        // Until its first frame the incoming page has no width, so a nonzero width marks the start
        // of the slide. Its top then tells the side it comes from.
        EXPECT_TRUE(PumpUntil([&] {
            incoming = RectIn(view, *container);
            return incoming.right - incoming.left != 0;
        })) << c.name << ": no first frame";
        if (c.fromBelow)
            EXPECT_GT(incoming.top, 0) << c.name;
        else
            EXPECT_LT(incoming.top, 0) << c.name;
        // The last frame puts the page in place, and the one it covered is hidden.
        std::vector<bool> expected(3, false);
        expected[c.to] = true;
        // The result is not checked: on a timeout the expectations below fail and print the actual
        // state.
        PumpUntil([&] { return RectIn(view, *container).top == 0 && Visible() == expected; });
        EXPECT_EQ(expected, Visible()) << c.name;
        EXPECT_EQ(0, RectIn(*container->GetView(c.to), *container).top) << c.name;
    }
}

TEST_F(ContainerTest, EachPageKeepsItsScrollAndFocusAcrossSlides)
{
    std::string xml = "<Tolvane><CommandPage name='Long'>";
    for (int i = 0; i < 120; ++i)
        xml += "<Button name='Notepad " + std::to_string(i) + "' cmd='C:/windows/notepad.exe'/>";
    xml += "</CommandPage><CommandPage name='Short'><Button name='Only' cmd='C:/windows/notepad.exe'/></CommandPage></Tolvane>";
    Build(xml, 0);
    ASSERT_TRUE(created);
    CView& longPage = *container->GetView(0);
    // A slide is over when the incoming page is at the top and the other one is hidden. Waiting
    // for the position alone could stop before the old page is hidden.
    auto settle = [&](CView& incoming, bool longShown) {
        PumpUntil([&] {
            return RectIn(incoming, *container).top == 0 && Visible() == std::vector<bool>{longShown, !longShown};
        });
    };
    ASSERT_TRUE(longPage.TakeFocus());
    longPage.SetFocusedButton(70);
    const int scrolled = longPage.GetScrollPosition();
    // Button 70 starts at 5 + 70 * 73 = 5115 and the area is 450 high, so its top edge comes into
    // view only past 5115 - 450 = 4665. The bound of 4000 leaves room.
    ASSERT_GT(scrolled, 4000) << "the focused button was scrolled into view";

    container->SelectPage(1);
    ASSERT_TRUE(container->GetView(1));
    CView& shortPage = *container->GetView(1);
    EXPECT_EQ(shortPage.m_hWnd, ::GetFocus()) << "the focus goes with the page";
    settle(shortPage, false);
    EXPECT_EQ(0, shortPage.GetScrollPosition());
    EXPECT_EQ(scrolled, longPage.GetScrollPosition()) << "hidden, it keeps its place";

    // Other test programs on the same display may have taken the activation meanwhile.
    ::SetForegroundWindow(parent);
    // The short page must have the focus again, or the switch below would have none to hand on to
    // the long page.
    shortPage.TakeFocus();
    container->SelectPage(0);
    EXPECT_EQ(longPage.m_hWnd, ::GetFocus());
    EXPECT_EQ(70u, longPage.GetFocusedButton()) << "back to the button it had";
    settle(longPage, true);
    EXPECT_EQ(scrolled, longPage.GetScrollPosition());
    // Button rectangles are in client coordinates, with the scroll position already subtracted.
    // The first button is at 5 and each further one 73 lower.
    EXPECT_EQ(5 + 70 * 73 - scrolled, longPage.GetButtonRect(70).top) << "the page slid in as it was left";
    EXPECT_EQ((std::vector<bool>{true, false}), Visible());
}

TEST_F(ContainerTest, ADpiReachesEveryPageBuiltAndBuiltLater)
{
    NoAnimation none;
    Build("<Tolvane><Config><Setting key='RemoveMissing' value='0'/></Config>"
          "<CommandPage name='A'><Button name='X' cmd='C:\\no\\x.exe'/></CommandPage>"
          "<CommandPage name='B'><Button name='Y' cmd='C:\\no\\y.exe'/></CommandPage></Tolvane>", 0);
    ASSERT_TRUE(created);
    CScreenDpi screen;
    screen.Move(parent, 144);
    EXPECT_EQ(105, container->GetView(0)->GetButtonRect(0).bottom - container->GetView(0)->GetButtonRect(0).top);
    ClickTab(1);
    ASSERT_TRUE(container->GetView(1));
    EXPECT_EQ(144u, container->GetView(1)->GetDpi()) << "built at the DPI the window has now";
    EXPECT_EQ(105, container->GetView(1)->GetButtonRect(0).bottom - container->GetView(1)->GetButtonRect(0).top);
}

TEST_F(ContainerTest, ResizingResizesEveryBuiltViewShownOrHidden)
{
    NoAnimation none;
    Build(Pages(3), 1);
    ASSERT_TRUE(created);
    // Visiting page 0 and returning leaves two built views, 1 shown and 0 hidden. Page 2 is never
    // visited and has no view, so the loop below must leave it out.
    container->SelectPage(0);
    container->SelectPage(1);
    ::MoveWindow(*container, 160, 0, 420, 300, TRUE);
    for (unsigned i : {0u, 1u})
        EXPECT_EQ((RECT{0, 0, 420, 300}), RectIn(*container->GetView(i), *container)) << "view " << i;
    EXPECT_EQ((std::vector<bool>{false, true, false}), Visible());
}

TEST_F(ContainerTest, ResizedDuringASlideThePageFillsTheNewAreaOnceItEnds)
{
    ManualAnimation animation;
    // Gives the manual clock its starting time before anything animates. The tests then step it
    // forward from here.
    animation.frames->Step(10.0);
    Build(Pages(2), 0);
    ASSERT_TRUE(created);
    struct Case { const char* name; unsigned to; double resizeAt; RECT area; } cases[] = {
        {"enlarged in the middle of a slide down the tabs", 1, 0.12, {0, 0, 480, 440}},
        {"made smaller before the first frame, back up", 0, 0.0, {0, 0, 300, 200}},
    };
    double now = 10.0;
    for (const Case& c : cases)
    {
        container->SelectPage(c.to);
        // In the first case this is a frame at 10.12, inside the slide, and the resize follows it.
        // In the second the clock stays at 11.0, where the previous round left it, so the resize
        // comes before any time has passed in the slide.
        animation.frames->Step(now + c.resizeAt);
        ::MoveWindow(*container, 160, 0, c.area.right, c.area.bottom, TRUE);
        // The first step reaches 0.2 seconds after the switch and the second goes well past it, so
        // the slide must have ended whichever frame it took as its start.
        animation.frames->Step(now + 0.2);
        animation.frames->Step(now + 0.4);
        EXPECT_FALSE(animation.frames->IsRunning()) << c.name;
        EXPECT_EQ(c.area, RectIn(*container->GetView(c.to), *container)) << c.name;
        std::vector<bool> expected(2, false);
        expected[c.to] = true;
        EXPECT_EQ(expected, Visible()) << c.name;
        // Starts the next case a full second later, clear of the frames stepped in this one.
        now += 1.0;
        animation.frames->Step(now);
    }
}

namespace
{
// The second page has two buttons around a separator, so a button count of 2 shows that the whole
// page was built after an earlier refusal. RemoveMissing is 0 because the buttons name programs
// that are not expected to exist.
const char kTwoPages[] = "<Tolvane><Config><Setting key='RemoveMissing' value='0'/></Config>"
                         "<CommandPage name='A'><Space/></CommandPage>"
                         "<CommandPage name='B'><Button name='X' cmd='C:\\no\\x.exe'/><Separator name='S'/>"
                         "<Button name='Y' cmd='C:\\no\\y.exe'/></CommandPage></Tolvane>";
}

TEST_F(ContainerTest, AWindowThatCannotBeCreatedStopsThatPageCleanly)
{
    NoAnimation none;
    Build(kTwoPages, 0);
    ASSERT_TRUE(created);
    {
        // The container exists already, so the first window made by the click is the page's own.
        // The block ends the refusal before the second click.
        CRefuseWindow refuse(1);
        ClickTab(1);
    }
    EXPECT_FALSE(container->GetView(1)) << "no page without its window";
    EXPECT_TRUE(switches.empty()) << "no switch to report";
    EXPECT_EQ(1u, ChildWindows());
    EXPECT_EQ(0u, SelectedTab()) << "the tab stays where it was";
    EXPECT_EQ(0u, container->GetCurrent());
    EXPECT_EQ((std::vector<bool>{true, false}), Visible());

    // Once windows can be made again, the same click builds the page.
    ClickTab(1);
    ASSERT_TRUE(container->GetView(1));
    EXPECT_EQ(2u, container->GetView(1)->GetButtonCount());
    EXPECT_EQ(1u, SelectedTab());
    TearDown();

    // The start page: an empty area, no tab selected, and the window carries on; chosen again,
    // it is built and shown.
    Build(kTwoPages, 1, 2);
    // The container's window is the first and passes; the start page's is the second and is
    // refused. That failure must not make CreateInPlace fail.
    EXPECT_TRUE(created);
    EXPECT_EQ(0u, ChildWindows());
    EXPECT_EQ(kNoTab, SelectedTab());
    // Page 1 was already the one asked for at the start. The shortcut for choosing the shown page
    // again must not apply while that page has no view.
    ClickTab(1);
    ASSERT_TRUE(container->GetView(1));
    EXPECT_EQ(1u, SelectedTab());
    EXPECT_EQ((std::vector<bool>{false, true}), Visible()) << "the page is in sight";
    EXPECT_EQ((RECT{0, 0, 500, 450}), RectIn(*container->GetView(1), *container));
}
TEST_F(ContainerTest, NoPagesNoTabsAndNothingFails)
{
    // The stored index 4 is out of range, and there is no page 0 to fall back to either.
    Build("<Tolvane/>", 4);
    EXPECT_TRUE(created);
    EXPECT_EQ(0u, container->GetPageCount());
    EXPECT_EQ(0u, ChildWindows());
    EXPECT_TRUE(Tabs().empty());
}

TEST_F(ContainerTest, WithoutPlaceholderNothingIsCreated)
{
    Build(Pages(1), 0);
    CViewContainer second(*config, nullptr);
    // The parent has no child with the identifier 4242. The switch callback can be null because no
    // page is ever shown, and the page count stays 0 although the configuration has one page.
    EXPECT_FALSE(second.CreateInPlace(*tabs, parent, 4242, 0));
    EXPECT_EQ(0u, second.GetPageCount());
}

TEST_F(ContainerTest, PageNamesReachTabAndPageWindowWhole)
{
    NoAnimation none;
    // None of these fit a Western ANSI code page. The last one lies outside the basic plane and is
    // written as UTF-8: Wine's reader cuts a character reference past U+FFFF to 16 bits.
    struct Case { const char* name; const char* xml; std::wstring text; } cases[] = {
        {"Cyrillic", "&#x414;&#x43E;&#x43A;&#x443;&#x43C;&#x435;&#x43D;&#x442;&#x44B;", L"\u0414\u043E\u043A\u0443\u043C\u0435\u043D\u0442\u044B"},
        {"Greek", "&#x395;&#x3C1;&#x3B3;&#x3B1;&#x3BB;&#x3B5;&#x3AF;&#x3B1;", L"\u0395\u03C1\u03B3\u03B1\u03BB\u03B5\u03AF\u03B1"},
        {"CJK", "&#x5DE5;&#x5177;", L"\u5DE5\u5177"},
        {"outside the basic plane", "Caf\xC3\xA9 \xF0\x9D\x84\x9E", L"Caf\u00E9 \U0001D11E"},
    };
    // There is no XML declaration, so the document is read as UTF-8. The character references are
    // plain ASCII; the last name relies on the encoding.
    std::string xml = "<Tolvane>";
    for (const Case& c : cases)
        xml += std::string("<CommandPage name='") + c.xml + "'><Space/></CommandPage>";
    Build(xml + "</Tolvane>", 0);
    ASSERT_TRUE(created);
    ASSERT_EQ(std::size(cases), Tabs().size());
    for (unsigned i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(cases[i].text + L" ", Tabs()[i].text) << cases[i].name;
        // Builds the page so that it has a window to ask. For index 0 it is the shown page again,
        // which also returns true.
        ASSERT_TRUE(container->SelectPage(i));
        EXPECT_EQ(cases[i].text, CWindow(*container->GetView(i)).GetWindowText()) << cases[i].name << ": the page window";
    }
}

namespace
{
// A page of `buttons` buttons named `name`.
std::string LongPage(const std::string& name, int buttons)
{
    // The name goes into the XML unescaped, so it must not contain a quote, an ampersand or an
    // angle bracket.
    std::string xml = "<CommandPage name='" + name + "'>";
    for (int i = 0; i < buttons; ++i)
        xml += "<Button name='" + name + " " + std::to_string(i) + "' cmd='C:/windows/notepad.exe'/>";
    return xml + "</CommandPage>";
}
}

TEST_F(ContainerTest, AReloadKeepsTheShownPageOfThatNameAsTheUserLeftIt)
{
    NoAnimation none;
    Build("<Tolvane>" + LongPage("Tools", 50) + LongPage("Long", 60) + LongPage("Gone", 1) + "</Tolvane>", 1);
    ASSERT_TRUE(created);
    CView& before = *container->GetView(1);
    ASSERT_TRUE(before.TakeFocus());
    before.SetFocusedButton(40);
    // Copied out because the reload puts new views in place of the old ones. `before` must not be
    // used after it.
    const int scrolled = before.GetScrollPosition();
    ASSERT_GT(scrolled, 0);
    // The first page is left scrolled too, without the keyboard.
    container->SelectPage(0);
    container->GetView(0)->SetScrollPosition(500);
    container->SelectPage(1);
    // Drops the two switches made while preparing, so that what remains comes from the reload.
    switches.clear();

    // The file read again: pages in another order, one written in other letters, one gone.
    auto file2 = std::make_unique<TempConfig>(
        "<Tolvane>" + LongPage("New", 2) + LongPage("LONG", 60) + LongPage("tools", 50) + "</Tolvane>",
        L"tolvane-container-2.xml");
    auto config2 = std::make_unique<CConfig>(file2->path);
    // Pages are matched by name without regard to case. "Long" is at index 1 before and after, so
    // the move is really tested by "Tools", which goes from 0 to 2 as "tools" and must bring its
    // scroll position along.
    container->Reload(*config2, *tabs);
    // The document read first may go now.
    config.reset();
    file.reset();

    ASSERT_EQ(3u, Tabs().size()) << "the tabs are the new file's";
    EXPECT_EQ(L"New ", Tabs()[0].text);
    EXPECT_EQ(L"LONG ", Tabs()[1].text);
    EXPECT_EQ(1u, SelectedTab()) << "the page shown stays shown, under its new place";
    EXPECT_EQ(1u, container->GetCurrent());
    // Here the page is already in sight when it is reported, unlike in a switch by tab, where the
    // flag is false.
    EXPECT_EQ((std::vector<Switch>{{1, true}}), switches) << "and is reported where it is now";
    CView* shown = container->GetView(1);
    ASSERT_TRUE(shown);
    EXPECT_EQ(L"LONG", shown->GetName());
    EXPECT_EQ(scrolled, shown->GetScrollPosition()) << "scrolled as it was";
    EXPECT_EQ(40u, shown->GetFocusedButton());
    EXPECT_EQ(shown->m_hWnd, ::GetFocus()) << "the keyboard stays on the page";
    EXPECT_EQ((std::vector<bool>{false, true, false}), Visible());
    EXPECT_EQ(1u, ChildWindows()) << "the old pages are gone";
    EXPECT_FALSE(container->GetView(2)) << "other pages are built again when shown";
    // The pixels are dropped; painting is the point. The first configuration has been freed, so a
    // page still using its entries would read freed memory here.
    CPixels::Of(*shown);  // painted from the new document

    ::SetFocus(::GetDlgItem(parent, IDC_TABMENU));  // a page taking the keyboard shows its focused button
    ClickTab(2);
    ASSERT_TRUE(container->GetView(2));
    EXPECT_EQ(500, container->GetView(2)->GetScrollPosition()) << "built again as it was left";
    EXPECT_EQ(L"tools", container->GetView(2)->GetName());
}

TEST_F(ContainerTest, AReloadLeavesAPageScrolledByTheWheelWhereItWasWithTheKeyboardOnIt)
{
    NoAnimation none;
    const std::string xml = "<Tolvane>" + LongPage("Long", 60) + "</Tolvane>";
    Build(xml, 0);
    ASSERT_TRUE(created);
    CView& before = *container->GetView(0);
    ASSERT_TRUE(before.TakeFocus());
    ASSERT_EQ(0u, before.GetFocusedButton());
    // Read on with the wheel, the focused button out of sight above.
    ::SendMessageW(before, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-5 * WHEEL_DELTA)), 0);
    const int scrolled = before.GetScrollPosition();
    ASSERT_LT(before.GetButtonRect(0).bottom, 0);

    auto file2 = std::make_unique<TempConfig>(xml, L"tolvane-container-2.xml");
    auto config2 = std::make_unique<CConfig>(file2->path);
    container->Reload(*config2, *tabs);
    CView* shown = container->GetView(0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->m_hWnd, ::GetFocus()) << "the keyboard stays on the page";
    EXPECT_EQ(0u, shown->GetFocusedButton());
    EXPECT_EQ(scrolled, shown->GetScrollPosition()) << "not scrolled back to the focused button";
}

TEST_F(ContainerTest, AReloadWithoutTheShownPageShowsTheFirstAndOneWithoutPagesShowsNone)
{
    Build("<Tolvane>" + LongPage("A", 3) + LongPage("B", 3) + "</Tolvane>", 1);
    ASSERT_TRUE(created);
    // The rounds build on each other: each reload starts from the pages the one before it left. In
    // the first, B was shown and is gone, so the first page C is shown, even though A is still
    // there.
    struct Case { const char* name; std::string xml; size_t tabs; unsigned shown; } cases[] = {
        {"the page is gone: the first", "<Tolvane>" + LongPage("C", 2) + LongPage("A", 3) + "</Tolvane>", 2, 0},
        {"no pages at all", "<Tolvane/>", 0, 0},
        {"pages again", "<Tolvane>" + LongPage("D", 1) + "</Tolvane>", 1, 0},
    };
    const wchar_t* names[] = {L"tolvane-container-a.xml", L"tolvane-container-b.xml", L"tolvane-container-c.xml"};
    // Both lists keep their objects to the end of the test, since the container still uses the
    // last configuration until the next reload has replaced it.
    std::vector<std::unique_ptr<TempConfig>> files;
    std::vector<std::unique_ptr<CConfig>> configs;
    for (const Case& c : cases)
    {
        // The size is read before the new element is added, so the rounds take names 0, 1 and 2.
        files.push_back(std::make_unique<TempConfig>(c.xml, names[files.size()]));
        configs.push_back(std::make_unique<CConfig>(files.back()->path));
        container->Reload(*configs.back(), *tabs);
        EXPECT_EQ(c.tabs, Tabs().size()) << c.name;
        EXPECT_EQ(c.shown, container->GetCurrent()) << c.name;
        // Without pages the current index is still 0, so the absence of child windows is what
        // shows that the area is empty.
        EXPECT_EQ(c.tabs ? 1u : 0u, ChildWindows()) << c.name;
        if (c.tabs)
        {
            EXPECT_EQ(c.shown, SelectedTab()) << c.name;
            ASSERT_TRUE(container->GetView(c.shown)) << c.name;
            EXPECT_TRUE(::IsWindowVisible(*container->GetView(c.shown))) << c.name;
        }
    }
}

TEST_F(ContainerTest, AReloadDuringASlideEndsWithTheShownPageOnTheArea)
{
    ManualAnimation animation;
    animation.frames->Step(10.0);
    Build(Pages(3), 0);
    ASSERT_TRUE(created);
    container->SelectPage(2);
    animation.frames->Step(10.1);  // half way
    auto file2 = std::make_unique<TempConfig>(Pages(3), L"tolvane-container-2.xml");
    auto config2 = std::make_unique<CConfig>(file2->path);
    container->Reload(*config2, *tabs);
    // The slide began with views of this document. Once it is gone, the frames stepped below must
    // not reach those views or their entries any more.
    config.reset();
    animation.frames->Step(10.2);
    animation.frames->Step(10.5);
    EXPECT_EQ(2u, container->GetCurrent());
    EXPECT_EQ((std::vector<bool>{false, false, true}), Visible());
    RECT area{};
    ::GetClientRect(*container, &area);
    // Compares the whole rectangle, so a page left at its half-way offset or without its width
    // would fail.
    EXPECT_EQ(area, RectIn(*container->GetView(2), *container)) << "the page fills the area";
}

TEST_F(ContainerTest, TheQuietLineSaysWhatThePageShownLeavesOutThroughSwitchesSearchesAndReloads)
{
    const std::string page0 = "<CommandPage name='Two gone'><Button name='Notepad' cmd='notepad.exe'/>"
                              "<Button name='Missing one' cmd='C:/no/such/one.exe'/>"
                              "<Button name='Missing two' cmd='C:/no/such/two.exe -x'/></CommandPage>";
    const std::string pages12 = "<CommandPage name='Whole'><Button name='Notepad' cmd='notepad.exe'/></CommandPage>"
                                "<CommandPage name='One gone'><Separator name='s'/>"
                                "<Button name='Gone three' cmd='C:/no/such/three.txt'/></CommandPage>";
    Build("<Tolvane>" + page0 + pages12 + "</Tolvane>", 0);
    ASSERT_TRUE(created);
    const std::wstring two = L"2 buttons of this page are not shown: their files are missing";
    const std::wstring one = L"1 button of this page is not shown: its file is missing";
    // The area above the line holds the pages, and the search, whole.
    auto fitted = [&](HWND window) {
        RECT client{};
        ::GetClientRect(*container, &client);
        const RECT area = RectIn(window, *container);
        const bool line = container->GetNotice().IsShown();
        const RECT under = line ? RectIn(container->GetNotice(), *container) : RECT{0, client.bottom, 0, client.bottom};
        return area.top == 0 && area.bottom == under.top && under.bottom == client.bottom && area.right == client.right;
    };
    struct Step
    {
        const char* name;
        std::function<void()> act;
        std::wstring line;
    } steps[] = {
        {"the page shown at start", [] {}, two},
        {"a page without missing buttons", [&] { ClickTab(1); }, L""},
        {"one missing button", [&] { ClickTab(2); }, one},
        {"a search: those it would find", [&] { Type(*container, L"miss"); },
         L"2 buttons that match are not shown: their files are missing"},
        {"a search's further letters", [&] { Type(*container, L"ing t"); },
         L"1 button that matches is not shown: its file is missing"},
        {"nothing missing matches", [&] { Type(*container, L"z"); }, L""},
        {"the search ends: the page's again", [&] { container->EndSearch(); }, one},
        {"a notice from outside", [&] { container->ShowNotice(L"Copied", L"Edit", nullptr); }, L"Copied"},
        {"the next switch brings the page's back", [&] { ClickTab(0); }, two},
    };
    for (const Step& step : steps)
    {
        step.act();
        EXPECT_EQ(step.line, LineText(*container)) << step.name;
        const HWND shown = container->IsSearching() ? static_cast<HWND>(container->GetSearch())
                                                    : static_cast<HWND>(*container->GetCurrentView());
        PumpUntil([&] { return fitted(shown); });
        EXPECT_TRUE(fitted(shown)) << step.name << ": " << RectIn(shown, *container);
    }
    EXPECT_EQ(L"What was left out...", container->GetNotice().GetLink());

    // The link opens what was left out.
    const RECT link = container->GetNotice().LinkRect();
    const LPARAM at = MAKELPARAM((link.left + link.right) / 2, (link.top + link.bottom) / 2);
    ::SendMessageW(container->GetNotice(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(container->GetNotice(), WM_LBUTTONUP, 0, at);
    PumpUntil([&] { return leftOutShown > 0; });
    EXPECT_EQ(1, leftOutShown);

    // Read again with the targets of the first page found: nothing to say there any more.
    TempConfig again("<Tolvane><CommandPage name='Two gone'><Button name='Notepad' cmd='notepad.exe'/></CommandPage>" +
                         pages12 + "</Tolvane>",
                     L"tolvane-container-again.xml");
    CConfig reloaded(again.path);
    container->Reload(reloaded, *tabs);
    EXPECT_EQ(L"", LineText(*container)) << "after the reload";
    EXPECT_TRUE(fitted(*container->GetCurrentView())) << "the page fills the area again";
}

TEST_F(ContainerTest, AFileWithoutPagesShowsWhatIsMissingAndALineThatMakesAPage)
{
    struct Case
    {
        const char* name;
        std::string xml;
        bool otherComputer;
    } cases[] = {
        {"an empty file", "", false},
        {"a declaration alone", "<?xml version='1.0' encoding='utf-8'?>", false},
        {"a byte order mark alone", "\xEF\xBB\xBF", false},
        {"sections only", "<Tolvane><Config/><Defines/></Tolvane>", false},
        {"a page for another computer only",
         "<Tolvane><CommandPage name='Build' Computer='NOT-THIS-ONE'><Button name='a' cmd='b.exe'/></CommandPage></Tolvane>",
         true},
    };
    for (const Case& c : cases)
    {
        TearDown();
        Build(c.xml, 0);
        ASSERT_TRUE(created) << c.name;
        const CNoPagesNote& note = container->GetNoPagesNote();
        ASSERT_TRUE(note.m_hWnd) << c.name;
        EXPECT_TRUE(::IsWindowVisible(note)) << c.name;
        ASSERT_GE(note.GetParagraphs().size(), 3u) << c.name;
        const std::wstring heading = c.otherComputer
                                         ? L"tolvane-container.xml has no pages for this computer, " + config->GetComputerName() + L"."
                                         : std::wstring(L"tolvane-container.xml has no pages.");
        EXPECT_EQ(heading, note.GetParagraphs()[0]) << c.name;
        EXPECT_EQ(c.otherComputer ? L"1 element of the file is not shown" : L"", LineText(*container)) << c.name;

        // The example makes a page, as a whole file and inside the file as it is.
        const std::wstring example = note.GetParagraphs()[2];
        const std::string line(example.begin(), example.end());
        std::string inside = c.xml;
        const size_t end = inside.rfind("</Tolvane>");
        inside = end == std::string::npos ? inside + line : inside.insert(end, line);
        for (const std::string& xml : {line, inside})
        {
            TempConfig written(xml, L"tolvane-container-example.xml");
            CConfig read(written.path);
            ASSERT_EQ(1u, read.GetPages().size()) << c.name << ": " << xml;
            EXPECT_EQ(L"Tools", read.GetPages()[0].m_name);
            ASSERT_EQ(1u, read.GetPages()[0].m_items.size());
            EXPECT_EQ(L"Notepad", read.GetPages()[0].m_items[0].Name());
        }
    }

    // Read again with a page, the note goes and the page takes the area.
    TempConfig withPage("<Tolvane><CommandPage name='Tools'><Separator name='a'/></CommandPage></Tolvane>",
                        L"tolvane-container-page.xml");
    CConfig reloaded(withPage.path);
    container->Reload(reloaded, *tabs);
    EXPECT_FALSE(::IsWindowVisible(container->GetNoPagesNote()));
    ASSERT_TRUE(container->GetCurrentView());
    EXPECT_TRUE(::IsWindowVisible(*container->GetCurrentView()));
}
