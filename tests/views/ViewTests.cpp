// The page as a user meets it: what it paints, compared with real command links in the same
// prefix, how it scrolls, and what the mouse and the keyboard do to it, through real messages.
#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "drawing/SeparatorDraw.h"
#include "framework/Dpi.h"
#include "tests/config/SlowFileSystem.h"
#include "tests/icons/IconOf.h"
#include "tests/views/PageFixture.h"
#include "tests/views/RectText.h"
#include "tests/Wait.h"

namespace
{
const COLORREF kPageBack = RGB(251, 251, 252);

// A captioned separator's height on a page of the tests' screen, at 96 DPI.
int CaptionHeight()
{
    return SeparatorHeight(true, kBaseDpi);
}

// The program the buttons that launch start (the tests' shell stands in for the start).
const wchar_t kNotepad[] = L"C:\\windows\\notepad.exe";

// A long page: `count` programs with a captioned separator after every tenth.
std::vector<CCommandItem> LongPage(int count, const wchar_t* command = L"C:\\no\\such\\tool.exe -x")
{
    std::vector<CCommandItem> items;
    for (int i = 0; i < count; ++i)
    {
        items.push_back(CCommandItem(L"Entry " + std::to_wstring(i), command));
        if (i % 10 == 9 && i + 1 < count)
            items.push_back(CCommandItem::Separator(L"Group"));
    }
    return items;
}

int ClientHeight(HWND window)
{
    RECT client{};
    ::GetClientRect(window, &client);
    return client.bottom;
}

SCROLLINFO ScrollInfoOf(HWND view)
{
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (!::GetScrollInfo(view, SB_VERT, &info))
        info = SCROLLINFO{};
    return info;
}

WPARAM Wheel(int delta)
{
    return MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta)));
}

bool HasScrollBar(HWND view)
{
    return (::GetWindowLongPtrW(view, GWL_STYLE) & WS_VSCROLL) != 0;
}

// Keys as the dialog's loop hands them to the focused window, with the modifiers held.
void PressKey(HWND window, WORD key, bool control = false, bool shift = false)
{
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = control ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(keys);
    ::SendMessageW(window, WM_KEYDOWN, key, 1);
    ::SendMessageW(window, WM_KEYUP, key, 0xC0000001);
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
}
}

TEST(View, StacksButtonsAndSeparatorsInOneColumn)
{
    const int h = CaptionHeight();
    ASSERT_GT(h, 5);
    // Per case: the tops of the buttons; every button is 15 from the left, client width - 30
    // wide and 70 high.
    struct Case { const char* name; std::vector<CCommandItem> items; std::vector<int> tops; } cases[] = {
        {"two programs", {Missing(L"A"), Missing(L"B")}, {5, 78}},
        {"button, captioned separator, button", {Missing(L"A"), CCommandItem::Separator(L"Tools"), Missing(L"B")},
         {5, 78 + h}},
        {"an untitled separator first takes 5 pixels", {CCommandItem::Separator(L""), Missing(L"A"), Missing(L"B")},
         {10, 83}},
        {"an empty page", {}, {}},
    };
    for (const Case& c : cases)
    {
        for (int width : {400, 600})
        {
            PageFixture fixture(MakePage(c.items), width, 500);
            const int client = width;
            ASSERT_EQ(c.tops.size(), fixture.view.GetButtonCount()) << c.name;
            for (size_t k = 0; k < c.tops.size(); ++k)
            {
                const RECT rect = fixture.view.GetButtonRect(k);
                EXPECT_EQ((RECT{15, c.tops[k], client - 15, c.tops[k] + 70}), rect) << c.name << " at " << width;
                POINT inside{rect.left + 1, rect.bottom - 1};
                EXPECT_EQ(k, fixture.view.ButtonAt(inside)) << c.name;
            }
            // The separators draw their line at the middle of their height, less one.
            const CPixels pixels = CPixels::Of(fixture.view);
            for (size_t e = 0; e < c.items.size(); ++e)
            {
                if (c.items[e].m_kind != SeparatorItem)
                    continue;
                const int top = e == 0 ? 5 : 78;
                const int line = top + (c.items[e].Name().empty() ? 5 : h) / 2 - 1;
                EXPECT_EQ(RGB(211, 211, 212), pixels.At(client - 20, line)) << c.name << ": separator line";
                EXPECT_EQ(kPageBack, pixels.At(client - 20, line + 1)) << c.name;
            }
        }
    }
}

namespace
{
// The rows of `area` that hold anything but the page background: the height of what is drawn.
int InkHeight(const CPixels& pixels, const RECT& area)
{
    int first = -1, last = -1;
    for (int y = area.top; y < area.bottom; ++y)
    {
        const RECT row{area.left, y, area.right, y + 1};
        if (pixels.CountOther(row, kPageBack) > 0)
        {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The heights of the lines of text drawn in `area`, top to bottom: its rows with ink, in runs.
std::vector<int> LineHeights(const CPixels& pixels, const RECT& area)
{
    std::vector<int> heights;
    int run = 0;
    for (int y = area.top; y <= area.bottom; ++y)
    {
        const RECT row{area.left, y, area.right, y + 1};
        if (y < area.bottom && pixels.CountOther(row, kPageBack) > 0)
            ++run;
        else if (run > 0)
        {
            heights.push_back(run);
            run = 0;
        }
    }
    return heights;
}
}

TEST(View, EverySizeScalesWithTheDpi)
{
    // An address nothing opens: the arrow, drawn at once.
    const CCommandItem entry(L"Somewhere", L"nosuchscheme:somewhere");
    int inkAt96 = 0;
    for (UINT dpi : {96u, 120u, 144u, 192u})
    {
        SCOPED_TRACE(dpi);
        auto px = [dpi](int pixels) { return ::MulDiv(pixels, static_cast<int>(dpi), 96); };
        PageFixture fixture(MakePage({CCommandItem::Separator(L"Tools"), entry, entry}), 800, 500, dpi);
        // Below a separator as high as its caption in the font of that DPI.
        const int top = px(5) + SeparatorHeight(true, dpi);
        EXPECT_EQ((RECT{px(15), top, px(15) + 800 - px(30), top + px(70)}), fixture.view.GetButtonRect(0));
        EXPECT_EQ(top + px(73), fixture.view.GetButtonRect(1).top);
        EXPECT_EQ(px(32), fixture.view.IconSize()) << "icons are asked at the DPI's size";
        // The fonts and the picture grow with the rest.
        const int ink = InkHeight(CPixels::Of(fixture.view), fixture.view.GetButtonRect(0));
        if (dpi == 96)
            inkAt96 = ink;
        EXPECT_GE(ink, ::MulDiv(inkAt96, static_cast<int>(dpi), 96) * 4 / 5);
        EXPECT_LE(ink, ::MulDiv(inkAt96, static_cast<int>(dpi), 96) * 5 / 4);
    }
}

TEST(View, ADpiChangeKeepsThePlaceAndTheFocus)
{
    PageFixture fixture(MakePage(std::vector<CCommandItem>(30, Missing(L"Entry"))), 400, 380);
    CView& view = fixture.view;
    view.TakeFocus();
    view.SetFocusedButton(20);
    const int onPage = view.GetButtonRect(20).top;
    ASSERT_GT(view.GetScrollPosition(), 0);
    fixture.screen.Move(fixture.host, 144);
    EXPECT_EQ(144u, view.GetDpi());
    EXPECT_EQ(20u, view.GetFocusedButton());
    const RECT button = view.GetButtonRect(20);
    EXPECT_EQ(105, button.bottom - button.top) << "at the new size";
    EXPECT_EQ(8 + 20 * 110 - view.GetScrollPosition(), button.top) << "each step at the new size";
    EXPECT_EQ(std::min<LONG>(onPage, 380 - 8 - 105), button.top) << "the focused button where it was, whole";
    EXPECT_EQ(8 + 29 * 110 + 105 + 8 - 1, ScrollInfoOf(view).nMax) << "the bar knows the new length";

    // Without the focused button in sight, the column keeps its place in proportion.
    view.SetScrollPosition(0);
    fixture.screen.Move(fixture.host, 96);
    EXPECT_EQ(0, view.GetScrollPosition());
    view.SetScrollPosition(400);
    fixture.screen.Move(fixture.host, 192);
    EXPECT_EQ(800, view.GetScrollPosition());
}

TEST(View, APageThatFitsHasNoScrollBarAndIgnoresTheWheel)
{
    PageFixture fixture(MakePage({Missing(L"A"), CCommandItem::Separator(L"Tools"), Missing(L"B")}), 400, 500);
    EXPECT_FALSE(HasScrollBar(fixture.view));
    ::SendMessageW(fixture.view, WM_MOUSEWHEEL, Wheel(-WHEEL_DELTA), 0);
    EXPECT_EQ(0, fixture.view.GetScrollPosition());
    EXPECT_EQ(5, fixture.view.GetButtonRect(0).top);
}

TEST(View, ALongPageScrollsByWheelBarAndPosition)
{
    // 120 buttons and 11 separators: the column is far taller than the page.
    PageFixture fixture(MakePage(LongPage(120)), 400, 500);
    const HWND view = fixture.view;
    ASSERT_TRUE(HasScrollBar(view));
    const int height = ClientHeight(view);
    const int extent = 5 + 120 * 73 - 3 + 11 * CaptionHeight() + 5;
    SCROLLINFO info = ScrollInfoOf(view);
    EXPECT_EQ(extent - 1, info.nMax) << "the column and its bottom margin";
    EXPECT_EQ(static_cast<UINT>(height), info.nPage);
    RECT client{};
    fixture.view.GetClientRect(&client);
    EXPECT_EQ(client.right - 30, fixture.view.GetButtonRect(0).right - 15) << "the column beside the bar";

    UINT lines = 3;
    ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const int notch = static_cast<int>(lines) * 24;
    const WPARAM down = Wheel(-WHEEL_DELTA), up = Wheel(WHEEL_DELTA), halfDown = Wheel(-WHEEL_DELTA / 2);
    struct Case { const char* name; UINT message; WPARAM wParam; int position; } cases[] = {
        {"one wheel notch down", WM_MOUSEWHEEL, down, notch},
        {"half a notch more, twice", WM_MOUSEWHEEL, halfDown, notch + notch / 2},
        {"", WM_MOUSEWHEEL, halfDown, 2 * notch},
        {"a line down on the bar", WM_VSCROLL, SB_LINEDOWN, 2 * notch + 24},
        {"a page down", WM_VSCROLL, SB_PAGEDOWN, 2 * notch + 24 + height - 24},
        {"to the bottom", WM_VSCROLL, SB_BOTTOM, extent - height},
        {"the wheel stops at the bottom", WM_MOUSEWHEEL, down, extent - height},
        {"to the top", WM_VSCROLL, SB_TOP, 0},
        {"the wheel stops at the top", WM_MOUSEWHEEL, up, 0},
    };
    const size_t last = fixture.view.GetButtonCount() - 1;
    for (const Case& c : cases)
    {
        ::SendMessageW(view, c.message, c.wParam, 0);
        EXPECT_EQ(c.position, fixture.view.GetScrollPosition()) << c.name;
        EXPECT_EQ(c.position, ScrollInfoOf(view).nPos) << c.name << ": the bar shows it";
        EXPECT_EQ(5 - c.position, fixture.view.GetButtonRect(0).top) << c.name;
        if (c.position == extent - height)
        {
            EXPECT_EQ(height - 5, fixture.view.GetButtonRect(last).bottom) << c.name << ": the last button whole";
        }
    }
}

TEST(View, APageOfAHundredThousandEntriesReachesItsLastEntry)
{
    // About 7,300,000 pixels: past 16-bit scroll positions and window coordinates, well inside
    // 32 bits. One window however long.
    const CCommandItem entry = Missing(L"Entry");
    const CCommandItem last = Missing(L"The last one");
    std::vector<CCommandItem> items(99999, entry);
    items.push_back(last);
    PageFixture fixture(MakePage(std::move(items)), 400, 500);
    const HWND view = fixture.view;
    const int height = ClientHeight(view);
    const int extent = 5 + 99999 * 73 + 70 + 5;
    ASSERT_EQ(extent - 1, ScrollInfoOf(view).nMax);
    EXPECT_EQ(nullptr, ::GetWindow(view, GW_CHILD)) << "no window per entry";

    // The thumb dragged to the end: the page reads the 32-bit tracking position.
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    info.nPos = extent - height;
    ::SetScrollInfo(view, SB_VERT, &info, FALSE);  // what dragging leaves as the tracking position
    ::SendMessageW(view, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, (extent - height) & 0xFFFF), 0);
    ASSERT_EQ(extent - height, fixture.view.GetScrollPosition());
    const RECT shown = fixture.view.GetButtonRect(99999);
    EXPECT_EQ(height - 5, shown.bottom);
    EXPECT_EQ(99999u, fixture.view.ButtonAt(POINT{shown.left + 5, shown.top + 5}));

    // It is drawn there, and the one before it above.
    const CPixels pixels = CPixels::Of(view);
    const RECT name{shown.left + 40, shown.top, shown.right, shown.top + 25};
    EXPECT_GT(pixels.CountOther(name, kPageBack), 30) << "its name is drawn";

    // Home brings the focus and the top back.
    fixture.view.TakeFocus();
    PressKey(view, VK_HOME);
    EXPECT_EQ(0, fixture.view.GetScrollPosition());
    EXPECT_EQ(0u, fixture.view.GetFocusedButton());
}

TEST(View, ResizingKeepsTheScrollRight)
{
    PageFixture fixture(MakePage(LongPage(20)), 400, 500);
    CView& view = fixture.view;
    const size_t last = view.GetButtonCount() - 1;
    ::SendMessageW(view, WM_VSCROLL, SB_BOTTOM, 0);
    const int extent = view.GetScrollPosition() + 500;

    view.MoveWindow(0, 0, 400, 700);
    EXPECT_EQ(extent - 700, view.GetScrollPosition()) << "taller: the bottom stays at the bottom";
    EXPECT_EQ(695, view.GetButtonRect(last).bottom);

    view.MoveWindow(0, 0, 400, extent + 10);
    EXPECT_FALSE(HasScrollBar(view)) << "everything fits: no bar";
    EXPECT_EQ(0, view.GetScrollPosition());
    EXPECT_EQ(5, view.GetButtonRect(0).top);
    EXPECT_EQ(400 - 30, view.GetButtonRect(last).right - view.GetButtonRect(last).left)
        << "the bar's room goes back to the column";

    view.MoveWindow(0, 0, 400, 300);
    EXPECT_TRUE(HasScrollBar(view));
    view.SetScrollPosition(1000000);
    EXPECT_EQ(extent - 300, view.GetScrollPosition()) << "a position past the end is clamped";
    EXPECT_EQ(295, view.GetButtonRect(last).bottom);
}

namespace
{
// A real command link beside the page, in the same window, showing what an entry shows.
struct CommandLinkPair
{
    PageFixture fixture;
    HWND link;
    HICON icon = nullptr;

    // The link shows the picture the page has from the icon cache.
    explicit CommandLinkPair(const CCommandItem& item, const std::wstring& linkText)
        : fixture(MakePage({item}), 600, 200)
    {
        fixture.WaitForIcons();
        IconCache::Find(item, fixture.view.IconSize(), nullptr, 0, &icon);
        const RECT rect = fixture.view.GetButtonRect(0);
        link = ::CreateWindowExW(0, L"BUTTON", linkText.c_str(), WS_CHILD | WS_TABSTOP | BS_COMMANDLINK, rect.left,
                                 100, rect.right - rect.left, rect.bottom - rect.top, fixture.host, nullptr, nullptr,
                                 nullptr);
        const std::wstring note(item.Command());
        ::SendMessageW(link, BCM_SETNOTE, 0, reinterpret_cast<LPARAM>(note.c_str()));
        if (icon)
            ::SendMessageW(link, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
        ::SendMessageW(link, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    }

    // Pixels of the page's entry that differ from the link's.
    int Differences() const
    {
        const RECT rect = fixture.view.GetButtonRect(0);
        const CPixels page = CPixels::Of(fixture.view);
        const CPixels real(link, rect.right - rect.left, rect.bottom - rect.top);
        return page.Differences(rect, real, POINT{0, 0});
    }
};

enum class Shown { Normal, Hot, Focused, PressedFocused };

void Show(CommandLinkPair& pair, Shown shown)
{
    const POINT middle = pair.fixture.Middle(0);
    switch (shown)
    {
    case Shown::Normal:
        break;
    case Shown::Hot:
        pair.fixture.Send(WM_MOUSEMOVE, 0, middle);
        ::SendMessageW(pair.link, WM_MOUSEHOVER, 0, MAKELPARAM(10, 10));
        break;
    case Shown::Focused:
        // The page has the keyboard; the link is told it has it too, and is the dialog's
        // default as the dialog manager makes a focused one.
        ::SetFocus(pair.fixture.view);
        ::SendMessageW(pair.link, WM_SETFOCUS, 0, 0);
        ::SendMessageW(pair.link, BM_SETSTYLE, BS_DEFCOMMANDLINK, FALSE);
        break;
    case Shown::PressedFocused:
        pair.fixture.Send(WM_LBUTTONDOWN, MK_LBUTTON, middle);
        ::SendMessageW(pair.link, WM_SETFOCUS, 0, 0);
        ::SendMessageW(pair.link, BM_SETSTYLE, BS_DEFCOMMANDLINK, FALSE);
        ::SendMessageW(pair.link, BM_SETSTATE, TRUE, 0);
        break;
    }
}
}

TEST(View, EntriesAreDrawnAsTheCommandLinksOfThisSystemStateByState)
{
    ASSERT_TRUE(::IsThemeActive()) << "the prefix draws with its theme";
    const CCommandItem program = Missing(L"Command Prompt", L"C:\\no\\such\\cmd.exe /k ver");
    // An address of a scheme nothing opens has no picture: the arrow.
    const CCommandItem address(L"Somewhere", L"nosuchscheme:somewhere");
    struct Case
    {
        const char* name;
        const CCommandItem& item;
        std::wstring linkText;  // what a real command link must be given to show the same name
    } cases[] = {
        {"a program with its icon", program, L"Command Prompt"},
        {"no picture: the arrow", address, L"Somewhere"},
        // Names are drawn as written: a real link shows "&" only when it is doubled.
        {"R&D", Missing(L"R&D"), L"R&&D"},
        {"&", Missing(L"&"), L"&&"},
        {"a&&b", Missing(L"a&&b"), L"a&&&&b"},
        {"&&&", Missing(L"&&&"), L"&&&&&&"},
    };
    const Shown states[] = {Shown::Normal, Shown::Hot, Shown::Focused, Shown::PressedFocused};
    const char* stateNames[] = {"normal", "hot", "focused", "pressed"};
    for (const Case& c : cases)
    {
        for (size_t s = 0; s < std::size(states); ++s)
        {
            CommandLinkPair pair(c.item, c.linkText);
            EXPECT_EQ(&c.item != &address, pair.icon != nullptr) << c.name << ": an icon, or the arrow";
            Show(pair, states[s]);
            EXPECT_EQ(0, pair.Differences()) << c.name << ", " << stateNames[s];
        }
    }
}

TEST(View, APagePaintsBeforeItsIconsComeAndDrawsThemWhenTheyDo)
{
    IconCache::Shutdown();  // nothing known yet
    CSlowFileSystem slow;   // the disk does not answer until let go
    PageFixture fixture(MakePage({CCommandItem(L"Notepad", kNotepad)}));
    const RECT rect = fixture.view.GetButtonRect(0);
    // The picture's place: the link's margin, then the icon (the name starts after them).
    const RECT picture{rect.left, rect.top, rect.left + 40, rect.bottom};
    const RECT name{rect.left + 60, rect.top, rect.right, rect.top + 30};
    const CPixels before = CPixels::Of(fixture.view);
    EXPECT_GT(before.CountOther(name, kPageBack), 30) << "the name is there at once";
    EXPECT_EQ(0, before.CountOther(picture, kPageBack)) << "no picture yet, and no arrow in its place";
    EXPECT_FALSE(CSlowFileSystem::AskedFrom(::GetCurrentThreadId())) << "the page's thread never waits";

    ::UpdateWindow(fixture.view);
    ASSERT_FALSE(::GetUpdateRect(fixture.view, nullptr, FALSE));
    slow.LetGo();
    // Once the cache knows the picture it tells the page (a posted message), which asks for its
    // paint.
    HICON icon = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return IconCache::Find(fixture.page.m_items[0], fixture.view.IconSize(), nullptr, 0, &icon); },
                          [] {}));
    ASSERT_TRUE(icon);
    // Only the posted notice is handed out: a paint would take the update region away.
    WaitUntil([&] { return ::GetUpdateRect(fixture.view, nullptr, FALSE) != FALSE; }, [] {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE))
            ::DispatchMessageW(&message);
    });
    EXPECT_TRUE(::GetUpdateRect(fixture.view, nullptr, FALSE));
    EXPECT_GT(CPixels::Of(fixture.view).CountOther(picture, kPageBack), 100) << "the icon is drawn";
}

TEST(View, TheClassicLookIsTheClassicCommandLink)
{
    // A theme class that no theme has: the page and the link open no theme and draw the
    // classic way.
    const CCommandItem program = Missing(L"Task Manager", L"C:\\no\\such\\taskmgr.exe");
    for (Shown shown : {Shown::Normal, Shown::Hot, Shown::Focused, Shown::PressedFocused})
    {
        CommandLinkPair pair(program, L"Task Manager");
        for (HWND window : {pair.fixture.view.m_hWnd, pair.link})
            ::SetWindowTheme(window, nullptr, L"NoSuchThemeClass");
        Show(pair, shown);
        EXPECT_EQ(0, pair.Differences()) << static_cast<int>(shown);
        const RECT rect = pair.fixture.view.GetButtonRect(0);
        EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), CPixels::Of(pair.fixture.view).At(rect.left + 4, rect.bottom - 4))
            << "the button face of the classic look";
    }
}

TEST(View, TheFocusMarkFollowsTheSystemsCues)
{
    // Wine shows focus marks always; the system's answer is put in its place.
    static LRESULT hidden = 0;
    const auto answer = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) -> LRESULT {
        return message == WM_QUERYUISTATE ? hidden : ::DefSubclassProc(window, message, wParam, lParam);
    };
    PageFixture fixture(MakePage({Missing(L"A")}));
    fixture.WaitForIcons();
    ASSERT_TRUE(::SetWindowSubclass(fixture.view, answer, 1, 0));
    ::SetFocus(fixture.view);
    hidden = 0;
    const CPixels marked = CPixels::Of(fixture.view);
    hidden = UISF_HIDEFOCUS;
    const CPixels unmarked = CPixels::Of(fixture.view);
    ::RemoveWindowSubclass(fixture.view, answer, 1);
    // What differs is the dotted frame inside the button's edge, and nothing else.
    const RECT button = fixture.view.GetButtonRect(0);
    const RECT all{0, 0, marked.Width(), marked.Height()};
    const int differences = marked.Differences(all, unmarked, POINT{0, 0});
    EXPECT_GT(differences, 100);
    RECT inner = button;
    ::InflateRect(&inner, -8, -8);
    EXPECT_EQ(0, marked.Differences(inner, unmarked, POINT{inner.left, inner.top})) << "the middle is the same";
    RECT outside{0, button.bottom + 1, all.right, all.bottom};
    EXPECT_EQ(0, marked.Differences(outside, unmarked, POINT{outside.left, outside.top}));
}

TEST(View, EntriesGatheredFromSeveralPagesNameTheirPageOnALineOfTheirOwn)
{
    // As a search's results would be shown: entries of other pages, each with its page's name.
    const CCommandItem found(L"Notepad", L"C:\\windows\\notepad.exe");
    const std::wstring tools = L"Tools";
    CPageHostWindow host;
    host.Create(nullptr, RECT{0, 0, 600, 300}, L"results", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    CView results(L"Results", {CView::Entry{&found, &tools}, CView::Entry{&found, nullptr}});
    ASSERT_TRUE(results.Create(host, RECT{0, 0, 600, 300}));
    EXPECT_EQ(&tools, results.GetButtonOrigin(0));
    EXPECT_EQ(nullptr, results.GetButtonOrigin(1));
    // The same entry twice: with its page's line, its note stands a line lower.
    const CPixels pixels = CPixels::Of(results);
    const RECT with = results.GetButtonRect(0), without = results.GetButtonRect(1);
    const RECT texts{with.left + 45, with.top, with.right, with.bottom};
    const RECT plain{without.left + 45, without.top, without.right, without.bottom};
    EXPECT_GT(InkHeight(pixels, texts), InkHeight(pixels, plain) + 8);
    host.DestroyWindow();
}

TEST(View, ALongNameStaysOnOneLineAndShowsWholeInATooltip)
{
    const std::wstring longName(200, L'W');
    PageFixture fixture(MakePage({Missing(longName, L"C:\\no\\such\\long.exe -a"),
                                  Missing(L"Short", L"C:\\no\\such\\long.exe -a")}),
                        600, 300);
    // The note lies where a one-line name leaves it: the same pixels as under a short name.
    const CPixels pixels = CPixels::Of(fixture.view);
    const RECT first = fixture.view.GetButtonRect(0), second = fixture.view.GetButtonRect(1);
    const RECT note{first.left + 40, first.top + 30, first.right, first.bottom};
    EXPECT_EQ(0, pixels.Differences(note, pixels, POINT{second.left + 40, second.top + 30}));
    EXPECT_GT(pixels.CountOther(note, kPageBack), 30) << "the note is drawn";

    auto tooltip = [] {
        for (HWND w = nullptr; (w = ::FindWindowExW(nullptr, w, TOOLTIPS_CLASSW, nullptr)) != nullptr;)
        {
            DWORD process = 0;
            ::GetWindowThreadProcessId(w, &process);
            if (process == ::GetCurrentProcessId())
                return w;
        }
        return static_cast<HWND>(nullptr);
    };
    // What the tip holds: its tool's rectangle and text, or nothing.
    auto tip = [&](RECT* rect) {
        const HWND window = tooltip();
        TOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        if (!window || !::SendMessageW(window, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool)))
            return std::wstring();
        *rect = tool.rect;
        wchar_t text[2000] = {};
        tool.lpszText = text;
        ::SendMessageW(window, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
        return std::wstring(text);
    };
    RECT rect{};
    fixture.Send(WM_MOUSEMOVE, 0, fixture.Middle(1));
    EXPECT_EQ(L"", tip(&rect)) << "a name that fits has no tooltip";
    fixture.Send(WM_MOUSEMOVE, 0, fixture.Middle(0));
    EXPECT_EQ(longName + L"\nC:\\no\\such\\long.exe -a", tip(&rect));
    EXPECT_EQ(first, rect) << "the tip belongs to the long one";
    fixture.Send(WM_MOUSEMOVE, 0, fixture.Middle(1));
    EXPECT_EQ(L"", tip(&rect)) << "over the short one the tip has nothing to show";
}

TEST(View, ALongCommandShowsWholeLinesAndBreaksAWordLongerThanALine)
{
    // Many words, and one word wider than the button (an address, say).
    std::wstring words = L"C:\\no\\such\\tool.exe";
    for (int i = 0; i < 200; ++i)
        words += L" W|jy";
    const std::wstring word = L"nosuchscheme:" + std::wstring(600, L'W');
    PageFixture fixture(MakePage({Missing(L"Words", words.c_str()), Missing(L"Word", word.c_str())}), 600, 300);
    const CPixels pixels = CPixels::Of(fixture.view);
    for (int k : {0, 1})
    {
        SCOPED_TRACE(k);
        // The texts' column: right of the picture, inside the frames.
        const RECT button = fixture.view.GetButtonRect(k);
        const RECT texts{button.left + 40, button.top + 5, button.right - 8, button.bottom - 5};
        const std::vector<int> lines = LineHeights(pixels, texts);
        ASSERT_GE(lines.size(), 3u) << "the name, and the note on two lines at least";
        EXPECT_EQ(lines[lines.size() - 2], lines.back()) << "the last line is drawn whole, not cut through its letters";
    }
}

TEST(View, AClickLaunchesOnReleaseInsideTheSameButtonAndADoubleClickOnce)
{
    PageFixture fixture(MakePage({CCommandItem(L"A", std::wstring(kNotepad) + L" a"), CCommandItem::Separator(L"S"),
                                  CCommandItem(L"B", std::wstring(kNotepad) + L" b")}));
    const std::wstring launchedA = L"(default)|" + std::wstring(kNotepad) + L"| a";
    const std::wstring launchedB = L"(default)|" + std::wstring(kNotepad) + L"| b";
    const POINT a = fixture.Middle(0), b = fixture.Middle(1), separator{a.x, fixture.view.GetButtonRect(1).top - 3};
    struct Step { UINT message; POINT at; };
    struct Case { const char* name; std::vector<Step> steps; std::vector<std::wstring> launched; } cases[] = {
        {"a click", {{WM_LBUTTONDOWN, a}, {WM_LBUTTONUP, a}}, {launchedA}},
        {"pressed on A, released on B", {{WM_LBUTTONDOWN, a}, {WM_MOUSEMOVE, b}, {WM_LBUTTONUP, b}}, {}},
        {"out and back in before the release", {{WM_LBUTTONDOWN, b}, {WM_MOUSEMOVE, separator}, {WM_MOUSEMOVE, b},
                                                 {WM_LBUTTONUP, b}}, {launchedB}},
        {"a double click", {{WM_LBUTTONDOWN, a}, {WM_LBUTTONUP, a}, {WM_LBUTTONDBLCLK, a}, {WM_LBUTTONUP, a}},
         {launchedA}},
        {"a separator launches nothing", {{WM_LBUTTONDOWN, separator}, {WM_LBUTTONUP, separator}}, {}},
        {"a release without a press", {{WM_LBUTTONUP, a}}, {}},
    };
    for (const Case& c : cases)
    {
        CRecordingShell shell;
        for (const Step& step : c.steps)
            fixture.Send(step.message, step.message == WM_LBUTTONUP ? 0 : MK_LBUTTON, step.at);
        EXPECT_EQ(c.launched, CRecordingShell::Calls()) << c.name;
        EXPECT_NE(::GetCapture(), fixture.view.m_hWnd) << c.name << ": the mouse is let go";
    }
}

TEST(View, TheKeyboardWalksTheButtonsAndLaunches)
{
    // 30 buttons with a separator after every tenth, in a page of about five buttons' height.
    PageFixture fixture(MakePage(LongPage(30, L"C:\\windows\\notepad.exe -x")), 400, 380);
    CView& view = fixture.view;
    ASSERT_TRUE(view.TakeFocus());
    const int height = ClientHeight(view);
    auto inView = [&](size_t button) {
        const RECT rect = view.GetButtonRect(button);
        return rect.top >= 0 && rect.bottom <= height;
    };
    // A page key moves by the page's height: five buttons here.
    const size_t perPage = static_cast<size_t>(height / 73);
    ASSERT_EQ(5u, perPage);
    const size_t here = CView::kNone;
    struct Step { const char* name; size_t from; WORD key; size_t focused; } steps[] = {
        {"Down", here, VK_DOWN, 1},
        {"Down again", here, VK_DOWN, 2},
        {"Up", here, VK_UP, 1},
        {"Up to the first", here, VK_UP, 0},
        {"Up on the first stays", here, VK_UP, 0},
        {"End", here, VK_END, 29},
        {"Down on the last stays", here, VK_DOWN, 29},
        {"Home", here, VK_HOME, 0},
        {"Page Down", here, VK_NEXT, perPage},
        {"Page Down again", here, VK_NEXT, 2 * perPage},
        {"Page Up", here, VK_PRIOR, perPage},
        {"Down past the separator after the tenth", 9, VK_DOWN, 10},
        {"Up past it", here, VK_UP, 9},
        {"Page Down near the end stops at the last", 27, VK_NEXT, 29},
        {"Page Up near the top stops at the first", 2, VK_PRIOR, 0},
    };
    for (const Step& s : steps)
    {
        if (s.from != here)
            view.SetFocusedButton(s.from);
        PressKey(view, s.key);
        EXPECT_EQ(s.focused, view.GetFocusedButton()) << s.name;
        EXPECT_TRUE(inView(view.GetFocusedButton())) << s.name << ": the focused button is in view";
    }
    EXPECT_EQ(::GetFocus(), view.m_hWnd) << "the keys keep the keyboard on the page";

    // Enter and Space launch the focused button; Space when it is let go.
    view.SetFocusedButton(3);
    struct Launch { const char* name; WORD key; bool control, shift; std::vector<std::wstring> calls; } launches[] = {
        {"Enter", VK_RETURN, false, false, {L"(default)|C:\\windows\\notepad.exe| -x"}},
        {"Space", VK_SPACE, false, false, {L"(default)|C:\\windows\\notepad.exe| -x"}},
        {"Ctrl+Shift+Enter runs as administrator", VK_RETURN, true, true, {L"runas|C:\\windows\\notepad.exe| -x"}},
        {"Shift+Enter is no launch", VK_RETURN, false, true, {}},
    };
    for (const Launch& l : launches)
    {
        CRecordingShell shell;
        PressKey(view, l.key, l.control, l.shift);
        EXPECT_EQ(l.calls, CRecordingShell::Calls()) << l.name;
    }
    // Space held down shows the button pressed until it is let go.
    {
        CRecordingShell shell;
        ::SendMessageW(view, WM_KEYDOWN, VK_SPACE, 1);
        EXPECT_TRUE(view.IsPressed(3));
        EXPECT_TRUE(CRecordingShell::Calls().empty());
        ::SendMessageW(view, WM_KEYUP, VK_SPACE, 0xC0000001);
        EXPECT_FALSE(view.IsPressed(3));
        EXPECT_EQ(1u, CRecordingShell::Calls().size());
    }
}

TEST(View, TheDialogManagerHandsThePageItsArrowsAndEnter)
{
    PageFixture fixture(MakePage({Missing(L"A")}));
    struct Case { WORD key; bool wanted; } cases[] = {
        {VK_UP, true}, {VK_DOWN, true}, {VK_RETURN, true}, {VK_TAB, false}, {VK_ESCAPE, false}};
    for (const Case& c : cases)
    {
        MSG message{fixture.view, WM_KEYDOWN, c.key, 1, 0, {}};
        const LRESULT code = ::SendMessageW(fixture.view, WM_GETDLGCODE, c.key, reinterpret_cast<LPARAM>(&message));
        const bool wanted = (code & DLGC_WANTMESSAGE) || (c.key != VK_RETURN && c.key != VK_TAB &&
                                                          c.key != VK_ESCAPE && (code & DLGC_WANTARROWS));
        EXPECT_EQ(c.wanted, wanted) << c.key;
    }
    EXPECT_TRUE(::GetWindowLongPtrW(fixture.view, GWL_STYLE) & WS_TABSTOP) << "Tab reaches the page";
}

TEST(View, PagesShareTheirFonts)
{
    // A page is a window, and a file may have thousands; GDI objects are 10,000 a process.
    const CCommandPage page = MakePage({Missing(L"A")});
    CPageHostWindow host;
    host.Create(nullptr, RECT{0, 0, 400, 300}, L"pages", WS_POPUP | WS_CLIPCHILDREN);
    std::vector<std::unique_ptr<CView>> pages;
    auto add = [&] {
        pages.push_back(std::make_unique<CView>(page));
        pages.back()->Create(host, RECT{0, 0, 400, 300});
    };
    add();
    const long gdi = HandleCounts::Gdi();
    for (int k = 0; k < 50; ++k)
        add();
    EXPECT_EQ(gdi, HandleCounts::Gdi()) << "fifty more pages, no more fonts";
    // A page in a window on a screen of another scale.
    CScreenDpi screen;
    CPageHostWindow other;
    other.Create(nullptr, RECT{0, 0, 400, 300}, L"pages at 144", WS_POPUP | WS_CLIPCHILDREN);
    screen.Set(other, 144);
    pages.push_back(std::make_unique<CView>(page));
    pages.back()->Create(other, RECT{0, 0, 400, 300});
    EXPECT_EQ(gdi + 2, HandleCounts::Gdi()) << "a page at another DPI has fonts of its own";
    other.DestroyWindow();
    host.DestroyWindow();
}

TEST(View, LeavesNoHandlesBehindAndKeepsTheIconsItDidNotCreate)
{
    const CCommandPage page = MakePage({Missing(std::wstring(300, L'x')), CCommandItem::Separator(L"Tools"),
                                        Missing(L"B")});
    { PageFixture warmUp(page); }  // the shared caches fill on first use
    const long gdi = HandleCounts::Gdi();
    const long user = HandleCounts::User();
    {
        PageFixture fixture(page);
        fixture.view.MoveWindow(0, 0, 500, 400);
        ::UpdateWindow(fixture.view);
        fixture.Send(WM_MOUSEMOVE, 0, fixture.Middle(0));  // the tooltip is made
        ::SetWindowTheme(fixture.view, L"", L"");           // the theme is closed and opened again
        CPixels::Of(fixture.view);
    }
    EXPECT_EQ(gdi, HandleCounts::Gdi());
    EXPECT_EQ(user, HandleCounts::User());
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(IconOf(page.m_items[0]), &info)) << "the icon is still alive";
    CBitmapHandle colour(info.hbmColor), mask(info.hbmMask);
}
