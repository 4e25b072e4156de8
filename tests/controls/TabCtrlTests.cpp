#include <windows.h>
#include <oleacc.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "drawing/DrawingResources.h"
#include "controls/SimpleTabCtrl.h"
#include "controls/TabAccessible.h"
#include "framework/Dpi.h"
#include "tests/framework/ScreenDpi.h"
#include "framework/Handles.h"
#include "framework/PendingException.h"
#include "framework/WindowImpl.h"
#include "tests/drawing/HighContrast.h"
#include "tests/controls/HostWindow.h"
#include "tests/controls/Printed.h"
#include "tests/controls/WrittenNames.h"

namespace
{
const UINT kPlaceholderId = 1000;
const int kControlWidth = 150;
const int kControlHeight = 200;

// A top-level window with a hidden notify static as placeholder 1000, as the main dialog has.
struct Host
{
    CHostWindow window;
    HWND placeholder = nullptr;

    explicit Host(bool withPlaceholder = true)
    {
        RECT rect{0, 0, 400, 300};
        window.Create(nullptr, rect, L"tabs", WS_POPUP | WS_VISIBLE);
        if (withPlaceholder)
            placeholder = ::CreateWindowExW(0, L"STATIC", L"{TabMenu}", WS_CHILD | SS_NOTIFY, 0, 0, kControlWidth,
                                            kControlHeight, window, reinterpret_cast<HMENU>(kPlaceholderId),
                                            nullptr, nullptr);
    }
    ~Host() { window.DestroyWindow(); }
};

// The control over a host, whose owner records what it is told: the changes it is asked for
// (answering `answer`), those made, and the selected tab chosen again.
struct Tabs
{
    Host host;
    std::vector<unsigned> calls;
    std::vector<unsigned> changed;
    std::vector<unsigned> again;
    int entered = 0;
    bool answer = true;
    std::unique_ptr<CSimpleTabCtrl> control;

    explicit Tabs(std::vector<const wchar_t*> texts = {L"Alpha", L"Beta", L"Gamma"})
    {
        TabEvents events;
        events.selectionChanging = [this](unsigned index) {
            calls.push_back(index);
            return answer;
        };
        events.selectionChanged = [this](unsigned index) { changed.push_back(index); };
        events.chosenAgain = [this](unsigned index) { again.push_back(index); };
        events.entered = [this] { ++entered; };
        control = CSimpleTabCtrl::CreateVert(host.window, kPlaceholderId, std::move(events));
        for (const wchar_t* text : texts)
            control->AddItem(text);
    }
    CSimpleTabCtrlVert& Vert() { return static_cast<CSimpleTabCtrlVert&>(*control); }
    HWND Window() { return Vert().GetHwnd(); }
    void Move(int x, int y) { ::SendMessageW(Window(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
    void Click(int x, int y) { ::SendMessageW(Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
    bool HasCapture() { return ::GetCapture() == Window(); }

    // One letter per tab: N normal, H hot, S selected.
    std::string States()
    {
        std::string states;
        for (size_t k = 0; k < Vert().GetItems().size(); ++k)
            states += "NHS"[static_cast<int>(Vert().StateOf(k))];
        return states;
    }
};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Where and how a tab's text is drawn: inset 6 on the left and 3 on the right, as written.
const UINT kTabTextFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
RECT TextRect(const TabItem& item)
{
    return RECT{item.rect.left + 6, item.rect.top, item.rect.right - 3, item.rect.bottom};
}

// The text the tooltip holds, or nothing when it has no tool.
std::wstring TipText(HWND tip)
{
    if (!tip || ::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0) == 0)
        return L"";
    std::wstring buffer(4096, L'\0');
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.lpszText = &buffer[0];
    if (!::SendMessageW(tip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool)))
        return L"";
    // Windows copies the text into the buffer; Wine hands back its own copy.
    return tool.lpszText ? std::wstring(tool.lpszText) : std::wstring();
}
}

TEST(TabCtrl, TakesOverThePlaceholderAndShowsIt)
{
    Tabs tabs(std::vector<const wchar_t*>{});
    EXPECT_EQ(tabs.host.placeholder, tabs.Window());
    EXPECT_TRUE(::IsWindowVisible(tabs.Window()));
    RECT client{};
    ::GetClientRect(tabs.Window(), &client);
    EXPECT_EQ(kControlWidth, client.right);
    EXPECT_EQ(kControlHeight, client.bottom);
}

TEST(TabCtrl, TabsAreStackedFromTheTopAndTheFirstIsSelected)
{
    struct Case { const char* name; std::vector<const wchar_t*> texts; } cases[] = {
        {"one tab", {L"Alpha"}},
        {"three tabs", {L"Alpha", L"Beta", L"Gamma"}},
        {"more tabs than fit: rectangles go on below the control", {L"a", L"b", L"c", L"d", L"e", L"f"}},
    };
    for (const Case& c : cases)
    {
        Tabs tabs(c.texts);
        const std::vector<TabItem>& items = tabs.Vert().GetItems();
        ASSERT_EQ(c.texts.size(), items.size()) << c.name;
        for (size_t k = 0; k < items.size(); ++k)
        {
            const LONG top = 10 + 40 * static_cast<LONG>(k);
            EXPECT_TRUE(SameRect(RECT{5, top, kControlWidth, top + 40}, items[k].rect)) << c.name << " tab " << k;
            EXPECT_EQ(k == 0 ? TabItemState::Selected : TabItemState::Normal, tabs.Vert().StateOf(k)) << c.name;
        }
    }
}

TEST(TabCtrl, TextsGetOneTrailingSpace)
{
    struct Case { const char* name; const wchar_t* text; std::wstring expected; } cases[] = {
        {"plain text", L"Tools", L"Tools "},
        {"empty text", L"", L" "},
        {"absent text shows as an empty tab", nullptr, L" "},
    };
    for (const Case& c : cases)
    {
        Tabs tabs(std::vector<const wchar_t*>{});
        tabs.control->AddItem(c.text);
        EXPECT_EQ(c.expected, tabs.Vert().GetItems().at(0).text) << c.name;
    }
}

TEST(TabCtrl, RectanglesStayAsAddedWhenTheControlIsResized)
{
    Tabs tabs({L"Alpha"});
    ::MoveWindow(tabs.Window(), 0, 0, 90, 400, TRUE);
    tabs.control->AddItem(L"Beta");
    const std::vector<TabItem>& items = tabs.Vert().GetItems();
    EXPECT_TRUE(SameRect(RECT{5, 10, kControlWidth, 50}, items[0].rect));
    EXPECT_TRUE(SameRect(RECT{5, 50, 90, 90}, items[1].rect));
}

TEST(TabCtrl, HitTestIncludesTopAndLeftEdgesOnly)
{
    // Tab 0 is selected and never turns hot, so a hit on tab 1 or 2 shows as that tab hot.
    struct Case { const char* name; int x, y; const char* states; } cases[] = {
        {"top left corner of tab 1", 5, 50, "SHN"},
        {"last row of tab 1", 5, 89, "SHN"},
        {"first row of tab 2 is not tab 1", 5, 90, "SNH"},
        {"last column inside the control", kControlWidth - 1, 60, "SHN"},
        {"the right edge belongs to no tab", kControlWidth, 60, "SNN"},
        {"the 5-pixel strip left of the tabs", 4, 60, "SNN"},
        {"below the last tab", 20, 130, "SNN"},
        {"the selected tab", 20, 49, "SNN"},
        {"above the first tab", 20, 9, "SNN"},
    };
    for (const Case& c : cases)
    {
        Tabs tabs;
        tabs.Move(c.x, c.y);
        EXPECT_EQ(c.states, tabs.States()) << c.name;
        EXPECT_EQ(std::string(c.states).find('H') != std::string::npos, tabs.HasCapture()) << c.name;
    }
}

TEST(TabCtrl, MouseSequenceTracksHotTabCaptureAndSelection)
{
    enum Action { Move, Click, TakeMouse };
    struct Step { const char* name; Action action; int x, y; bool answer; std::vector<unsigned> calls; const char* states; bool capture; std::vector<unsigned> again; } steps[] = {
        {"over tab 1: hot, capture taken", Move, 20, 70, true, {}, "SHN", true, {}},
        {"another window takes the mouse (Alt+Space): nothing hot", TakeMouse, 0, 0, true, {}, "SNN", false, {}},
        {"over tab 1 again", Move, 20, 70, true, {}, "SHN", true, {}},
        {"over tab 2: hot moves", Move, 20, 110, true, {}, "SNH", true, {}},
        {"outside, negative coordinates: nothing hot, capture released", Move, -10, -20, true, {}, "SNN", false, {}},
        {"over the selected tab: nothing hot", Move, 20, 30, true, {}, "SNN", false, {}},
        {"click on the selected tab: no callback, chosen again", Click, 20, 30, true, {}, "SNN", false, {0}},
        {"click on the strip: no callback", Click, 2, 70, true, {}, "SNN", false, {}},
        {"click below the last tab: no callback", Click, 20, 200, true, {}, "SNN", false, {}},
        {"back over tab 1", Move, 20, 70, true, {}, "SHN", true, {}},
        {"click refused: nothing changes", Click, 20, 70, false, {1}, "SHN", true, {}},
        {"click accepted: tab 1 selected, hot cleared, capture released", Click, 20, 70, true, {1}, "NSN", false, {}},
        {"over the old selected tab: hot again", Move, 20, 30, true, {}, "HSN", true, {}},
        {"click accepted on tab 0", Click, 20, 30, true, {0}, "SNN", false, {}},
    };
    Tabs tabs;
    for (const Step& s : steps)
    {
        tabs.calls.clear();
        tabs.changed.clear();
        tabs.again.clear();
        tabs.answer = s.answer;
        if (s.action == Move)
            tabs.Move(s.x, s.y);
        else if (s.action == Click)
            tabs.Click(s.x, s.y);
        else
        {
            ::SetCapture(tabs.host.window);
            ::ReleaseCapture();
        }
        EXPECT_EQ(s.calls, tabs.calls) << s.name;
        EXPECT_EQ(s.answer ? s.calls : std::vector<unsigned>{}, tabs.changed) << s.name << ": told once it is made";
        EXPECT_EQ(s.again, tabs.again) << s.name;
        EXPECT_EQ(s.states, tabs.States()) << s.name;
        EXPECT_EQ(s.capture, tabs.HasCapture()) << s.name;
    }
}

TEST(TabCtrl, SelectItemDoesNotAskTheCallback)
{
    struct Case { const char* name; unsigned index; const char* states; bool capture; } cases[] = {
        {"another tab: the hot tab stays hot", 1, "NSH", true},
        {"past the last tab: none selected", 5, "NNH", true},
        {"the hot tab itself: selected, capture released", 2, "NNS", false},
    };
    for (const Case& c : cases)
    {
        Tabs tabs;
        tabs.Move(20, 110);
        ASSERT_EQ("SNH", tabs.States());
        tabs.control->SelectItem(c.index);
        EXPECT_TRUE(tabs.calls.empty()) << c.name;
        EXPECT_EQ(c.states, tabs.States()) << c.name;
        EXPECT_EQ(c.capture, tabs.HasCapture()) << c.name;
    }
}

TEST(TabCtrl, EmptyCallbackFailsTheClickWithoutChangingState)
{
    Host host;
    auto control = CSimpleTabCtrl::CreateVert(host.window, kPlaceholderId, TabEvents{});
    control->AddItem(L"Alpha");
    control->AddItem(L"Beta");
    auto& vert = static_cast<CSimpleTabCtrlVert&>(*control);
    ::SendMessageW(vert.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 70));
    EXPECT_THROW(PendingException::RethrowIfAny(), std::bad_function_call);
    EXPECT_EQ(TabItemState::Selected, vert.StateOf(0));
    EXPECT_EQ(TabItemState::Normal, vert.StateOf(1));
}

TEST(TabCtrl, WithoutPlaceholderThereIsNoWindowAndNothingFails)
{
    struct Case { const char* name; bool hostWindow; } cases[] = {
        {"parent without child 1000", true},
        {"no parent at all", false},
    };
    for (const Case& c : cases)
    {
        Host host(false);
        TabEvents events;
        events.selectionChanging = [](unsigned) { return true; };
        auto control = CSimpleTabCtrl::CreateVert(c.hostWindow ? host.window.m_hWnd : nullptr, kPlaceholderId,
                                                  std::move(events));
        control->AddItem(L"Alpha");
        control->AddItem(L"Beta");
        control->SelectItem(1);
        auto& vert = static_cast<CSimpleTabCtrlVert&>(*control);
        EXPECT_EQ(nullptr, vert.GetHwnd()) << c.name;
        EXPECT_EQ(TabItemState::Selected, vert.StateOf(1)) << c.name;
    }
}

TEST(TabCtrl, DestroyingTheControlBeforeItsWindowHandsTheWindowBack)
{
    Tabs tabs;
    HWND window = tabs.Window();
    tabs.control.reset();
    ::SetWindowTextW(window, L"still a static");
    wchar_t text[32]{};
    ::GetWindowTextW(window, text, 32);
    EXPECT_STREQ(L"still a static", text);
    EXPECT_FALSE(PendingException::Any());
}

TEST(TabCtrl, PrintsTabsInTheirColours)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    const COLORREF back = RGB(101, 128, 146), hot = RGB(121, 148, 176), page = RGB(251, 251, 252);
    ASSERT_EQ(back, resources.tab.backColor);
    ASSERT_EQ(hot, resources.tab.hotBackColor);
    ASSERT_EQ(page, resources.pageBackColor);

    Tabs tabs;
    tabs.Move(20, 110);
    ASSERT_EQ("SNH", tabs.States());
    const Printed printed(tabs.Window(), kControlWidth, kControlHeight);

    struct Case { const char* name; int x, y; COLORREF expected; } cases[] = {
        {"control background above the tabs", 100, 5, back},
        {"the 5-pixel strip", 2, 30, back},
        {"selected tab", kControlWidth - 2, 15, page},
        {"normal tab", kControlWidth - 2, 55, back},
        {"hot tab", kControlWidth - 2, 95, hot},
        {"below the last tab", 100, 180, back},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, printed.At(c.x, c.y)) << c.name << std::hex << " got " << printed.At(c.x, c.y);

    struct TextCase { const char* name; RECT textArea; COLORREF text; COLORREF background; } texts[] = {
        {"selected tab: black text", {11, 10, kControlWidth - 3, 50}, RGB(0, 0, 0), page},
        {"normal tab: white text", {11, 50, kControlWidth - 3, 90}, RGB(255, 255, 255), back},
        {"hot tab: white text", {11, 90, kControlWidth - 3, 130}, RGB(255, 255, 255), hot},
    };
    for (const TextCase& t : texts)
    {
        EXPECT_TRUE(printed.Contains(t.textArea, t.text)) << t.name;
        // Nothing but background in the 6-pixel inset on the left.
        RECT inset{5, t.textArea.top, 11, t.textArea.bottom};
        EXPECT_FALSE(printed.Contains(inset, t.text)) << t.name;
    }
}

TEST(TabCtrl, PrintsTabsInTheSystemsColoursInHighContrast)
{
    CHighContrastOn highContrast;
    Tabs tabs;
    tabs.Move(20, 110);
    ASSERT_EQ("SNH", tabs.States());
    const Printed printed(tabs.Window(), kControlWidth, kControlHeight);
    struct Case { const char* name; RECT area; int text, back; } const cases[] = {
        {"selected tab: highlighted", {11, 10, kControlWidth - 3, 50}, COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT},
        {"normal tab", {11, 50, kControlWidth - 3, 90}, COLOR_BTNTEXT, COLOR_BTNFACE},
        {"hot tab: the hot text colour", {11, 90, kControlWidth - 3, 130}, COLOR_HOTLIGHT, COLOR_BTNFACE},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(::GetSysColor(c.back), printed.At(c.area.right, c.area.top + 2)) << c.name;
        EXPECT_TRUE(printed.Contains(c.area, ::GetSysColor(c.text))) << c.name;
    }
    EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), printed.At(100, 5)) << "the column";
}

TEST(TabCtrl, PrintsEachTabTextInItsFont)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    Tabs tabs;  // Alpha selected, Beta normal
    const Printed printed(tabs.Window(), kControlWidth, kControlHeight);

    // The text as it would look in one font, drawn where the control draws it.
    auto drawn = [&](const TabItem& item, HFONT font, COLORREF text, COLORREF back) {
        return DrawnText(kControlWidth, kControlHeight, font, item.text, TextRect(item), kTabTextFormat, text, back);
    };
    const HFONT upright = resources.FontsAt(kBaseDpi).selectedTab, italic = resources.FontsAt(kBaseDpi).tab;
    struct Case { const char* name; size_t index; HFONT font, other; COLORREF text, back; } cases[] = {
        {"selected tab: upright", 0, upright, italic, RGB(0, 0, 0), resources.pageBackColor},
        {"normal tab: italic", 1, italic, upright, RGB(255, 255, 255), resources.tab.backColor},
    };
    for (const Case& c : cases)
    {
        const TabItem& item = tabs.Vert().GetItems()[c.index];
        const std::vector<bool> seen = printed.Mask(item.rect, c.text);
        const std::vector<bool> expected = drawn(item, c.font, c.text, c.back).Mask(item.rect, c.text);
        const std::vector<bool> other = drawn(item, c.other, c.text, c.back).Mask(item.rect, c.text);
        ASSERT_NE(expected, other) << c.name << ": the two fonts look different";
        EXPECT_EQ(expected, seen) << c.name;
    }
}

TEST(TabCtrl, NamesAreDrawnAsWritten)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    struct Look { const char* name; size_t index; HFONT font; COLORREF text, back; } const looks[] = {
        {"selected tab", 0, resources.FontsAt(kBaseDpi).selectedTab, resources.tab.selectedTextColor, resources.pageBackColor},
        {"normal tab", 1, resources.FontsAt(kBaseDpi).tab, resources.tab.activeTextColor, resources.tab.backColor},
    };
    for (const WrittenName& name : kWrittenNames)
    {
        Tabs tabs({name.text, name.text});
        const Printed printed(tabs.Window(), kControlWidth, kControlHeight);
        for (const Look& look : looks)
        {
            const TabItem& item = tabs.Vert().GetItems()[look.index];
            const Printed expected = DrawnText(kControlWidth, kControlHeight, look.font, item.text, TextRect(item),
                                               kTabTextFormat, look.text, look.back);
            EXPECT_EQ(expected.Mask(item.rect, look.text), printed.Mask(item.rect, look.text))
                << name.why << ", " << look.name;
        }
    }
}

TEST(TabCtrl, ACutNameEndsInAnEllipsisAndTheTooltipShowsItWhole)
{
    const std::wstring cut = L"A page name far too long for its tab";
    Tabs tabs({L"Alpha", cut.c_str(), L"Gamma", std::wstring(100000, L'x').c_str()});
    CSimpleTabCtrlVert& vert = tabs.Vert();
    EXPECT_TRUE(vert.NameFits(0));
    EXPECT_FALSE(vert.NameFits(1));

    const CDrawingResources& resources = CDrawingResources::Instance();
    const TabItem& item = vert.GetItems()[1];
    const COLORREF white = resources.tab.activeTextColor, back = resources.tab.backColor;
    const Printed printed(tabs.Window(), kControlWidth, kControlHeight);
    const auto drawn = [&](UINT format) {
        return DrawnText(kControlWidth, kControlHeight, resources.FontsAt(kBaseDpi).tab, item.text, TextRect(item), format, white, back)
            .Mask(item.rect, white);
    };
    ASSERT_NE(drawn(kTabTextFormat), drawn(kTabTextFormat | DT_END_ELLIPSIS));
    EXPECT_EQ(drawn(kTabTextFormat | DT_END_ELLIPSIS), printed.Mask(item.rect, white)) << "ends in an ellipsis";

    struct Step { const char* name; std::function<void()> act; std::wstring tip; } const steps[] = {
        {"over the cut name", [&] { tabs.Move(20, 70); }, cut},
        {"over a name that fits", [&] { tabs.Move(20, 110); }, L""},
        {"back over the cut name", [&] { tabs.Move(20, 75); }, cut},
        {"outside the control", [&] { tabs.Move(-5, -5); }, L""},
        {"the cut tab selected, in its bolder font", [&] { tabs.Click(20, 70); tabs.Move(20, 71); }, cut},
        {"over the fitting selected tab", [&] { tabs.Move(20, 30); }, L""},
        {"a name of 100,000 characters: the tip holds its start",
         [&] { tabs.Move(20, 150); }, std::wstring(1000, L'x') + L"\x2026"},
    };
    for (const Step& s : steps)
    {
        s.act();
        EXPECT_EQ(s.tip, TipText(vert.GetToolTip())) << s.name;
    }
}

TEST(TabCtrl, PrintingLeavesTheCallersDeviceContextAsItWas)
{
    Tabs tabs;
    int mode = 0;
    COLORREF text = 0;
    const Printed printed(kControlWidth, kControlHeight, [&](HDC dc) {
        ::SetBkMode(dc, OPAQUE);
        ::SetTextColor(dc, RGB(1, 2, 3));
        ::SendMessageW(tabs.Window(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        mode = ::GetBkMode(dc);
        text = ::GetTextColor(dc);
    });
    EXPECT_EQ(OPAQUE, mode);
    EXPECT_EQ(RGB(1, 2, 3), text);
}

TEST(TabCtrl, KeysAndChooseNextSelectThroughTheCallback)
{
    enum Action { Key, Next };
    struct Step { const char* name; Action action; int value; bool answer; std::vector<unsigned> calls; const char* states; } steps[] = {
        {"Down", Key, VK_DOWN, true, {1}, "NSN"},
        {"End", Key, VK_END, true, {2}, "NNS"},
        {"Down on the last tab: nothing", Key, VK_DOWN, true, {}, "NNS"},
        {"Home", Key, VK_HOME, true, {0}, "SNN"},
        {"Up on the first tab: nothing", Key, VK_UP, true, {}, "SNN"},
        {"Down refused: nothing changes", Key, VK_DOWN, false, {1}, "SNN"},
        {"Down again", Key, VK_DOWN, true, {1}, "NSN"},
        {"Left: the previous tab", Key, VK_LEFT, true, {0}, "SNN"},
        {"Right goes on to the page: the selection stays", Key, VK_RIGHT, true, {}, "SNN"},
        {"Enter too", Key, VK_RETURN, true, {}, "SNN"},
        {"previous page wraps to the last", Next, -1, true, {2}, "NNS"},
        {"next page wraps to the first", Next, 1, true, {0}, "SNN"},
        {"two on", Next, 2, true, {2}, "NNS"},
    };
    Tabs tabs;
    EXPECT_EQ(DLGC_WANTARROWS, ::SendMessageW(tabs.Window(), WM_GETDLGCODE, 0, 0)) << "the arrows are the control's";
    EXPECT_TRUE(::GetWindowLongPtrW(tabs.Window(), GWL_STYLE) & WS_TABSTOP) << "Tab reaches it";
    for (const Step& s : steps)
    {
        tabs.calls.clear();
        tabs.answer = s.answer;
        if (s.action == Key)
            ::SendMessageW(tabs.Window(), WM_KEYDOWN, static_cast<WPARAM>(s.value), 0);
        else
            tabs.control->ChooseNext(s.value);
        EXPECT_EQ(s.calls, tabs.calls) << s.name;
        EXPECT_EQ(s.states, tabs.States()) << s.name;
    }
    EXPECT_TRUE(tabs.again.empty()) << "a key that stays on the selected tab chooses nothing";
    EXPECT_EQ(2, tabs.entered) << "Right and Enter, and nothing else";
    MSG enter{tabs.Window(), WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
    EXPECT_EQ(DLGC_WANTARROWS | DLGC_WANTMESSAGE,
              ::SendMessageW(tabs.Window(), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)))
        << "Enter is the control's, not the dialog's";
}

TEST(TabCtrl, FocusShowsAMarkOnTheSelectedTab)
{
    Tabs tabs;
    ::SetForegroundWindow(tabs.host.window);
    // The mark's ring, 2 pixels inside the selected tab: page colour until the control has the focus.
    const RECT ring{7, 12, kControlWidth - 2, 13};
    const COLORREF page = CDrawingResources::Instance().pageBackColor;
    auto ringIsPlain = [&] {
        const Printed printed(tabs.Window(), kControlWidth, kControlHeight);
        for (int x = ring.left; x < ring.right; ++x)
            if (printed.At(x, ring.top) != page)
                return false;
        return true;
    };
    EXPECT_TRUE(ringIsPlain()) << "no mark without the focus";
    ::SetFocus(tabs.Window());
    ::SendMessageW(tabs.host.window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    ASSERT_EQ(tabs.Window(), ::GetFocus());
    EXPECT_FALSE(ringIsPlain()) << "the focus mark";
    ::SetFocus(tabs.host.window);
    EXPECT_TRUE(ringIsPlain()) << "gone with the focus";
}

TEST(TabCtrl, TabsThatDoNotFitScrollAsAListDoes)
{
    // Ten tabs are 420 pixels with their margins; the control is 200 high.
    Tabs tabs({L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"});
    CSimpleTabCtrlVert& vert = tabs.Vert();
    struct Step { const char* name; std::function<void()> act; int offset; } steps[] = {
        {"the last tab selected: scrolled to the end", [&] { tabs.control->SelectItem(9); }, 220},
        {"the wheel up one notch: one tab", [&] { ::SendMessageW(tabs.Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0); }, 180},
        {"half a notch down", [&] { ::SendMessageW(tabs.Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA / 2)), 0); }, 200},
        {"far up: stops at the top", [&] { ::SendMessageW(tabs.Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, 10 * WHEEL_DELTA), 0); }, 0},
        {"End by key", [&] { ::SendMessageW(tabs.Window(), WM_KEYDOWN, VK_END, 0); }, 220},
        {"Home by key", [&] { ::SendMessageW(tabs.Window(), WM_KEYDOWN, VK_HOME, 0); }, 0},
        {"a tab half out of sight below is brought up", [&] { tabs.control->SelectItem(4); }, 20},
    };
    for (const Step& s : steps)
    {
        s.act();
        EXPECT_EQ(s.offset, vert.GetScrollOffset()) << s.name;
    }
    // What is drawn and hit follows the scroll.
    tabs.control->SelectItem(9);
    const RECT last = vert.GetDrawnRect(9);
    EXPECT_EQ(190, last.bottom) << "the last tab ends 10 pixels above the bottom";
    tabs.Move(20, 100);  // drawn tab 7: 290 - 220 = 70 to 110
    EXPECT_EQ("NNNNNNNHNS", tabs.States());
    tabs.calls.clear();
    tabs.Click(20, 100);
    EXPECT_EQ((std::vector<unsigned>{7}), tabs.calls);
    const Printed printed(tabs.Window(), kControlWidth, kControlHeight);
    EXPECT_EQ(CDrawingResources::Instance().pageBackColor, printed.At(kControlWidth - 2, 90)) << "tab 7, selected, drawn where it is seen";

    // As a list's, the wheel may take the selected tab out of sight; a key brings it back, also
    // one that changes nothing.
    tabs.control->SelectItem(9);
    ::SendMessageW(tabs.Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, 10 * WHEEL_DELTA), 0);
    EXPECT_GE(vert.GetDrawnRect(9).top, kControlHeight) << "selected, and out of sight";
    ::SendMessageW(tabs.Window(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(190, vert.GetDrawnRect(9).bottom) << "in sight again";
}

TEST(TabCtrl, PageKeysMoveByTheTabsInView)
{
    // 200 pixels show four whole tabs between the margins.
    Tabs tabs({L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"});
    struct Step { const char* name; WPARAM key; bool answer; std::vector<unsigned> calls; int offset; } const steps[] = {
        {"Page Down: four tabs on", VK_NEXT, true, {4}, 20},
        {"again", VK_NEXT, true, {8}, 180},
        {"past the last: the last", VK_NEXT, true, {9}, 220},
        {"on the last: nothing", VK_NEXT, true, {}, 220},
        {"Page Up: four tabs back", VK_PRIOR, true, {5}, 200},
        {"refused: nothing changes", VK_PRIOR, false, {1}, 200},
        {"again", VK_PRIOR, true, {1}, 40},
        {"past the first: the first", VK_PRIOR, true, {0}, 0},
        {"on the first: nothing", VK_PRIOR, true, {}, 0},
    };
    for (const Step& s : steps)
    {
        tabs.calls.clear();
        tabs.answer = s.answer;
        ::SendMessageW(tabs.Window(), WM_KEYDOWN, s.key, 0);
        EXPECT_EQ(s.calls, tabs.calls) << s.name;
        EXPECT_EQ(s.offset, tabs.Vert().GetScrollOffset()) << s.name;
    }
}

TEST(TabCtrl, ArrowsShowThatMoreTabsLieAboveOrBelow)
{
    const CDrawingResources& resources = CDrawingResources::Instance();
    const COLORREF arrow = resources.tab.activeTextColor, back = resources.tab.backColor;
    enum Band { Plain, Arrow };
    // An arrow is the text colour, centred, on the column's colour; a plain band has no text colour.
    const auto bandAt = [&](const Printed& printed, int top) {
        bool seen = false;
        for (int y = top; y < top + 10; ++y)
            for (int x = 0; x < kControlWidth; ++x)
            {
                const COLORREF c = printed.At(x, y);
                if (c == arrow && (x < kControlWidth / 3 || x >= 2 * kControlWidth / 3))
                    return -1;
                if (c == arrow)
                    seen = true;
                else if (seen && c != back)
                    return -1;
            }
        return seen ? static_cast<int>(Arrow) : static_cast<int>(Plain);
    };
    struct Case { const char* name; std::vector<const wchar_t*> texts; unsigned selected; Band above, below; } const cases[] = {
        {"all tabs fit", {L"0", L"1", L"2"}, 2, Plain, Plain},
        {"at the top of a long column", {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"}, 0, Plain, Arrow},
        {"in its middle", {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"}, 5, Arrow, Arrow},
        {"at its end", {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"}, 9, Arrow, Plain},
    };
    for (const Case& c : cases)
    {
        Tabs tabs(c.texts);
        tabs.control->SelectItem(c.selected);
        const Printed printed(tabs.Window(), kControlWidth, kControlHeight);
        EXPECT_EQ(static_cast<int>(c.above), bandAt(printed, 0)) << c.name << ": above";
        EXPECT_EQ(static_cast<int>(c.below), bandAt(printed, kControlHeight - 10)) << c.name << ": below";
    }

    // A click on an arrow scrolls one tab that way; the pointer over it lights no tab.
    Tabs tabs({L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"});
    tabs.Move(75, kControlHeight - 5);
    EXPECT_EQ("SNNNNNNNNN", tabs.States());
    tabs.Click(75, kControlHeight - 5);
    EXPECT_EQ(40, tabs.Vert().GetScrollOffset());
    tabs.Click(75, 5);
    EXPECT_EQ(0, tabs.Vert().GetScrollOffset());
    EXPECT_TRUE(tabs.calls.empty());
}

TEST(TabCtrl, EverySizeFollowsTheDpiItIsGiven)
{
    for (const UINT dpi : {96u, 120u, 144u, 192u})
    {
        CScreenDpi screen;
        Tabs tabs({L"Tools & Utilities", L"Beta", L"Gamma", L"Delta", L"Epsilon", L"Zeta"});
        // The owner gives the control its size at the new DPI first.
        const int width = ScaleForDpi(kControlWidth, dpi), height = ScaleForDpi(kControlHeight, dpi);
        ::SetWindowPos(tabs.Window(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
        screen.Move(tabs.host.window, dpi);
        CSimpleTabCtrlVert& vert = tabs.Vert();
        for (size_t k = 0; k < vert.GetItems().size(); ++k)
        {
            const LONG top = ScaleForDpi(10, dpi) + ScaleForDpi(40, dpi) * static_cast<LONG>(k);
            EXPECT_TRUE(SameRect(RECT{ScaleForDpi(5, dpi), top, width, top + ScaleForDpi(40, dpi)}, vert.GetItems()[k].rect))
                << dpi << ", tab " << k;
            EXPECT_TRUE(vert.NameFits(k)) << dpi << ", tab " << k << ": no name is cut";
        }
        // Page Down goes four tabs on, as at 96 DPI, and scrolls the last of them into view.
        ::SendMessageW(tabs.Window(), WM_KEYDOWN, VK_NEXT, 0);
        EXPECT_EQ((std::vector<unsigned>{4}), tabs.calls) << dpi;
        EXPECT_EQ(ScaleForDpi(10, dpi) + 5 * ScaleForDpi(40, dpi) + ScaleForDpi(10, dpi) - height,
                  vert.GetScrollOffset()) << dpi;
        // The pointer finds the tab it is over.
        const RECT drawn = vert.GetDrawnRect(2);
        tabs.Move(width / 2, (drawn.top + drawn.bottom) / 2);
        EXPECT_EQ(2u, vert.GetHot()) << dpi;
    }
}

TEST(TabCtrl, AReadersChoiceRunsAfterItsCallAndTheObjectIsCutOffWhenTheControlGoes)
{
    Tabs tabs;
    CComPtr<IAccessible> list;
    ASSERT_EQ(S_OK, ::AccessibleObjectFromWindow(tabs.Window(), OBJID_CLIENT, kIID_IAccessible, reinterpret_cast<void**>(&list)));
    VARIANT child;
    ::VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = 2;
    // The default action and a selection are a click once the reader's call has returned; a
    // choice made before the tabs changed is dropped.
    const auto pump = [] {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
    };
    EXPECT_EQ(S_OK, list->accDoDefaultAction(child));
    EXPECT_TRUE(tabs.calls.empty()) << "not inside the reader's call";
    pump();
    EXPECT_EQ((std::vector<unsigned>{1}), tabs.calls) << "the default action asks the owner, as a click";
    EXPECT_EQ("NSN", tabs.States());
    child.lVal = 3;
    EXPECT_EQ(S_OK, list->accSelect(SELFLAG_TAKESELECTION, child));
    EXPECT_EQ((std::vector<unsigned>{1}), tabs.calls);
    pump();
    EXPECT_EQ((std::vector<unsigned>{1, 2}), tabs.calls);
    EXPECT_EQ("NNS", tabs.States());
    EXPECT_EQ(S_OK, list->accDoDefaultAction(child));
    pump();
    EXPECT_EQ((std::vector<unsigned>{2}), tabs.again) << "the selected tab chosen again";
    EXPECT_EQ(S_OK, list->accDoDefaultAction(child));
    tabs.control->RemoveAll();
    for (const wchar_t* text : {L"Alpha", L"Beta", L"Gamma"})
        tabs.control->AddItem(text);
    pump();
    EXPECT_EQ((std::vector<unsigned>{1, 2}), tabs.calls) << "chosen among tabs since gone";
    EXPECT_EQ((std::vector<unsigned>{2}), tabs.again);
    child.lVal = 2;
    long count = 0;
    EXPECT_EQ(S_OK, list->get_accChildCount(&count));
    EXPECT_EQ(3, count);
    tabs.control.reset();
    EXPECT_EQ(RPC_E_DISCONNECTED, list->get_accChildCount(&count));
    EXPECT_EQ(RPC_E_DISCONNECTED, list->accDoDefaultAction(child));
}
