#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include "app/Settings.h"
#include "config/Config.h"
#include "controls/SimpleTabCtrl.h"
#include "res/resource.h"
#include "views/View.h"
#include "views/ViewContainer.h"

namespace
{
// A configuration file for one test.
class TempConfig
{
public:
    explicit TempConfig(const std::string& xml)
    {
        wchar_t folder[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, folder);
        path = std::wstring(folder) + L"tolvane-container.xml";
        std::ofstream(path.c_str(), std::ios::binary) << xml;
    }
    ~TempConfig() { ::DeleteFileW(path.c_str()); }
    std::wstring path;
};

std::string Pages(int count)
{
    std::string xml = "<Tolvane>";
    for (int i = 0; i < count; ++i)
        xml += "<CommandPage name='Page " + std::to_string(i) + "'><Separator name='s" + std::to_string(i) + "'/></CommandPage>";
    return xml + "</Tolvane>";
}

void Pump(DWORD milliseconds)
{
    const DWORD start = ::GetTickCount();
    MSG msg;
    do
    {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(5);
    } while (::GetTickCount() - start < milliseconds);
}

RECT RectIn(HWND window, HWND parent)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A top-level window with the two placeholders of the main dialog, the tab menu on the first
// and the container built in place of the second.
class ContainerTest : public ::testing::Test
{
protected:
    void Build(const std::string& xml, unsigned lastOpened)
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
        tabs = CSimpleTabCtrl::CreateVert(parent, IDC_TABMENU, [this](unsigned index) {
            container->SelectPage(index);
            return true;
        });
        GetSettings().LastOpenedPage = lastOpened;
        container = std::make_unique<CViewContainer>(*config);
        created = container->CreateInPlace(*tabs, parent, IDC_CONTENTS);
    }
    void TearDown() override
    {
        if (parent)
            ::DestroyWindow(parent);
        parent = nullptr;
        container.reset();
        tabs.reset();
        GetSettings().LastOpenedPage = 0;
    }

    const std::vector<TabItem>& Tabs() const { return static_cast<CSimpleTabCtrlVert&>(*tabs).GetItems(); }

    std::vector<bool> Visible() const
    {
        std::vector<bool> visible;
        for (const auto& view : container->GetViews())
            visible.push_back(::IsWindowVisible(*view) != FALSE);
        return visible;
    }

    std::unique_ptr<TempConfig> file;
    std::unique_ptr<CConfig> config;
    HWND parent = nullptr;
    std::unique_ptr<CSimpleTabCtrl> tabs;
    std::unique_ptr<CViewContainer> container;
    bool created = false;
};
}

TEST_F(ContainerTest, ReplacesThePlaceholderAndShowsTheLastOpenedPage)
{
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
        EXPECT_EQ(160, rect.left);
        EXPECT_EQ(500, rect.right - rect.left);

        ASSERT_EQ(3u, container->GetViews().size()) << c.name;
        ASSERT_EQ(3u, Tabs().size()) << c.name;
        EXPECT_EQ(L"Page 1 ", Tabs()[1].text);
        std::vector<bool> expected(3, false);
        expected[c.shown] = true;
        EXPECT_EQ(expected, Visible()) << c.name;
        for (size_t i = 0; i < Tabs().size(); ++i)
            EXPECT_EQ(i == c.shown, Tabs()[i].state == TabItemState::Selected) << c.name << " tab " << i;
        RECT client{};
        ::GetClientRect(window, &client);
        for (const auto& view : container->GetViews())
        {
            const RECT placed = RectIn(*view, window);
            EXPECT_TRUE(::EqualRect(&client, &placed)) << c.name << ": every view fills the area";
        }
        TearDown();
    }
}

TEST_F(ContainerTest, SwitchingStoresThePageAndSlidesInFromTheRightSide)
{
    Build(Pages(3), 0);
    ASSERT_TRUE(created);
    GetSettings().LastOpenedPage = 0;
    container->SelectPage(0);
    EXPECT_EQ(0u, GetSettings().LastOpenedPage) << "the shown page again changes nothing";

    struct Case { const char* name; unsigned to; bool fromBelow; } cases[] = {
        {"a tab further down: the new page comes from below", 2, true},
        {"a tab further up: from above", 0, false},
    };
    for (const Case& c : cases)
    {
        container->SelectPage(c.to);
        EXPECT_EQ(c.to, GetSettings().LastOpenedPage) << c.name << ": stored before the slide";
        // The first frame gives the parked page its width back.
        HWND view = *container->GetViews()[c.to];
        RECT incoming = RectIn(view, *container);
        for (int i = 0; i < 400 && incoming.right - incoming.left == 0; ++i)
        {
            Pump(1);
            incoming = RectIn(view, *container);
        }
        if (c.fromBelow)
            EXPECT_GT(incoming.top, 0) << c.name;
        else
            EXPECT_LT(incoming.top, 0) << c.name;
        for (int i = 0; i < 300 && RectIn(view, *container).top != 0; ++i)
            Pump(10);
        Pump(50);
        std::vector<bool> expected(3, false);
        expected[c.to] = true;
        EXPECT_EQ(expected, Visible()) << c.name;
        EXPECT_EQ(0, RectIn(*container->GetViews()[c.to], *container).top) << c.name;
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
    CView& longPage = *container->GetViews()[0];
    CView& shortPage = *container->GetViews()[1];
    auto settle = [&](CView& incoming) {
        for (int i = 0; i < 300 && (RectIn(incoming, *container).top != 0 || Visible() != std::vector<bool>{&incoming == &longPage, &incoming == &shortPage}); ++i)
            Pump(10);
    };
    ::SetFocus(longPage.GetDlgItem(40070));
    const int scrolled = longPage.GetScrollPosition();
    ASSERT_GT(scrolled, 4000) << "the focused button was scrolled into view";

    container->SelectPage(1);
    EXPECT_EQ(shortPage.GetDlgItem(40000), ::GetFocus()) << "the focus goes with the page";
    settle(shortPage);
    EXPECT_EQ(0, shortPage.GetScrollPosition());
    EXPECT_EQ(scrolled, longPage.GetScrollPosition()) << "hidden, it keeps its place";

    container->SelectPage(0);
    EXPECT_EQ(longPage.GetDlgItem(40070), ::GetFocus()) << "back to the button it had";
    settle(longPage);
    EXPECT_EQ(scrolled, longPage.GetScrollPosition());
    const RECT button = RectIn(longPage.GetDlgItem(40070), longPage);
    EXPECT_EQ(5 + 70 * 73 - scrolled, button.top) << "the page slid in as it was left";
    EXPECT_EQ((std::vector<bool>{true, false}), Visible());
}

TEST_F(ContainerTest, ResizingResizesEveryViewShownOrHidden)
{
    Build(Pages(3), 1);
    ASSERT_TRUE(created);
    ::MoveWindow(*container, 160, 0, 420, 300, TRUE);
    for (const auto& view : container->GetViews())
    {
        const RECT placed = RectIn(*view, *container);
        EXPECT_EQ(0, placed.left);
        EXPECT_EQ(0, placed.top);
        EXPECT_EQ(420, placed.right);
        EXPECT_EQ(300, placed.bottom);
    }
    EXPECT_EQ((std::vector<bool>{false, true, false}), Visible());
}

TEST_F(ContainerTest, NoPagesNoTabsAndNothingFails)
{
    Build("<Tolvane/>", 4);
    EXPECT_TRUE(created);
    EXPECT_TRUE(container->GetViews().empty());
    EXPECT_TRUE(Tabs().empty());
}

TEST_F(ContainerTest, WithoutPlaceholderNothingIsCreated)
{
    Build(Pages(1), 0);
    CViewContainer second(*config);
    EXPECT_FALSE(second.CreateInPlace(*tabs, parent, 4242));
    EXPECT_TRUE(second.GetViews().empty());
}

TEST_F(ContainerTest, PageNamesReachTabAndPageWindowWhole)
{
    // None of these fit a Western ANSI code page. The last one lies outside the basic plane and is
    // written as UTF-8: Wine's reader cuts a character reference past U+FFFF to 16 bits.
    struct Case { const char* name; const char* xml; std::wstring text; } cases[] = {
        {"Cyrillic", "&#x414;&#x43E;&#x43A;&#x443;&#x43C;&#x435;&#x43D;&#x442;&#x44B;", L"\u0414\u043E\u043A\u0443\u043C\u0435\u043D\u0442\u044B"},
        {"Greek", "&#x395;&#x3C1;&#x3B3;&#x3B1;&#x3BB;&#x3B5;&#x3AF;&#x3B1;", L"\u0395\u03C1\u03B3\u03B1\u03BB\u03B5\u03AF\u03B1"},
        {"CJK", "&#x5DE5;&#x5177;", L"\u5DE5\u5177"},
        {"outside the basic plane", "Caf\xC3\xA9 \xF0\x9D\x84\x9E", L"Caf\u00E9 \U0001D11E"},
    };
    std::string xml = "<Tolvane>";
    for (const Case& c : cases)
        xml += std::string("<CommandPage name='") + c.xml + "'><Space/></CommandPage>";
    Build(xml + "</Tolvane>", 0);
    ASSERT_TRUE(created);
    ASSERT_EQ(std::size(cases), Tabs().size());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(cases[i].text + L" ", Tabs()[i].text) << cases[i].name;
        EXPECT_EQ(cases[i].text, CWindow(*container->GetViews()[i]).GetWindowText()) << cases[i].name << ": the page window";
    }
}
