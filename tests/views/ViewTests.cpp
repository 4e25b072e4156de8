#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include "config/CommandPage.h"
#include "controls/DrawingResources.h"
#include "controls/Separator.h"
#include "framework/Handles.h"
#include "framework/WindowImpl.h"
#include "views/View.h"

namespace
{
class CViewHostWindow : public CWindowImpl<CViewHostWindow>
{
public:
    BEGIN_MSG_MAP(CViewHostWindow)
    END_MSG_MAP()
};

// A view of `page` in a visible top-level window.
struct ViewFixture
{
    CViewHostWindow host;
    CView view;

    explicit ViewFixture(const CCommandPage& page) : view(page)
    {
        RECT rect{0, 0, 800, 600};
        host.Create(nullptr, rect, L"view", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
        view.Create(host);
        view.ShowWindow(SW_SHOW);
    }
    ~ViewFixture()
    {
        host.DestroyWindow();
    }
    int ClientWidth() const
    {
        RECT client{};
        view.GetClientRect(&client);
        return client.right;
    }
    void Resize(int width) { view.MoveWindow(0, 0, width, 500); }
};

// A program that is not there: its button shows the missing-target icon, its launch fails.
CCommandItem Missing(const wchar_t* name, const wchar_t* command = L"C:\\no\\such\\tool.exe -x")
{
    return CCommandItem(name, command);
}

CCommandPage Page(std::vector<CCommandItem> items)
{
    CCommandPage page;
    page.m_name = L"Page";
    page.m_items = std::move(items);
    return page;
}

// Measured by the first separator ever made.
int CaptionHeight()
{
    ViewFixture probe(Page({CCommandItem::Separator(L"Tools")}));
    return CSeparator::captionHeight;
}

struct Child
{
    std::wstring className;
    int id;
    RECT rect;  // in view coordinates
};

// The view's children in creation order.
std::vector<Child> Children(HWND view)
{
    std::vector<Child> children;
    for (HWND child = ::GetWindow(view, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        wchar_t name[64]{};
        ::GetClassNameW(child, name, 64);
        RECT rect{};
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&rect), 2);
        children.push_back(Child{name, ::GetDlgCtrlID(child), rect});
    }
    return children;
}

std::wstring NoteOf(HWND button)
{
    wchar_t note[256]{};
    DWORD size = 256;
    ::SendMessageW(button, BCM_GETNOTE, reinterpret_cast<WPARAM>(&size), reinterpret_cast<LPARAM>(note));
    return note;
}

// Closes every launch error box that appears while it lives, counting them.
class LaunchErrorWatcher
{
public:
    LaunchErrorWatcher()
        : m_thread([this] {
              while (!m_stop)
              {
                  HWND box = ::FindWindowW(L"#32770", L"JumpListError");
                  DWORD process = 0;
                  ::GetWindowThreadProcessId(box, &process);
                  // Other test programs may show theirs meanwhile.
                  if (box && process == ::GetCurrentProcessId())
                  {
                      ++m_boxes;
                      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                      while (::IsWindow(box) && !m_stop)
                          ::Sleep(10);
                  }
                  ::Sleep(10);
              }
          })
    {
    }
    ~LaunchErrorWatcher()
    {
        m_stop = true;
        m_thread.join();
    }
    int Boxes() const { return m_boxes; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_boxes{0};
    std::thread m_thread;
};
}

TEST(View, StacksButtonsAndSeparatorsInOneColumn)
{
    const int h = CaptionHeight();
    ASSERT_GT(h, 5);

    struct Expected { const wchar_t* className; int id; int top; int height; };
    struct Case { const char* name; std::vector<CCommandItem> items; std::vector<Expected> children; } cases[] = {
        {"two programs", {Missing(L"A"), Missing(L"B")},
         {{L"Button", 40000, 5, 70}, {L"Button", 40001, 78, 70}}},
        {"button, captioned separator, button", {Missing(L"A"), CCommandItem::Separator(L"Tools"), Missing(L"B")},
         {{L"Button", 40000, 5, 70}, {L"Wtl_Separator", 0, 78, h}, {L"Button", 40002, 78 + h, 70}}},
        {"an untitled separator first: 5 pixels, and it consumes an identifier",
         {CCommandItem::Separator(L""), Missing(L"A"), Missing(L"B")},
         {{L"Wtl_Separator", 0, 5, 5}, {L"Button", 40001, 10, 70}, {L"Button", 40002, 83, 70}}},
        {"an empty page", {}, {}},
    };
    for (const Case& c : cases)
    {
        ViewFixture fixture(Page(c.items));
        const int width = fixture.ClientWidth();
        std::vector<Child> children = Children(fixture.view);
        ASSERT_EQ(c.children.size(), children.size()) << c.name;
        for (size_t k = 0; k < children.size(); ++k)
        {
            const Expected& e = c.children[k];
            const Child& child = children[k];
            const bool separator = child.className == L"Wtl_Separator";
            EXPECT_EQ(std::wstring(e.className), child.className) << c.name << " child " << k;
            if (!separator)
            {
                EXPECT_EQ(e.id, child.id) << c.name << " child " << k;
            }
            EXPECT_EQ(15, child.rect.left) << c.name << " child " << k;
            EXPECT_EQ(e.top, child.rect.top) << c.name << " child " << k;
            EXPECT_EQ(e.height, child.rect.bottom - child.rect.top) << c.name << " child " << k;
            EXPECT_EQ(separator ? width - 60 : width - 30, child.rect.right - child.rect.left) << c.name << " child " << k;
        }

        for (int newWidth : {400, 600})
        {
            fixture.Resize(newWidth);
            std::vector<Child> resized = Children(fixture.view);
            ASSERT_EQ(children.size(), resized.size());
            for (size_t k = 0; k < resized.size(); ++k)
            {
                EXPECT_EQ(15, resized[k].rect.left) << c.name << " at " << newWidth;
                EXPECT_EQ(c.children[k].top, resized[k].rect.top) << c.name << " at " << newWidth;
                EXPECT_EQ(c.children[k].height, resized[k].rect.bottom - resized[k].rect.top) << c.name << " at " << newWidth;
                EXPECT_EQ(newWidth - 30, resized[k].rect.right - resized[k].rect.left) << c.name << " at " << newWidth;
            }
        }
    }
}

TEST(View, ButtonsAreCommandLinksWithNameNoteAndIcon)
{
    CCommandItem program = Missing(L"Editor", L"C:\\no\\such\\Edit.exe -new");
    CCommandItem noCommand = Missing(L"Bare", L"C:\\no\\such\\Bare.exe");
    noCommand.m_command.clear();
    CCommandItem document = Missing(L"Notes", L"C:\\no\\such\\notes.txt");
    ViewFixture fixture(Page({program, noCommand, document}));
    EXPECT_EQ(0, ::SendDlgItemMessageW(fixture.view, 40000, BM_GETIMAGE, IMAGE_ICON, 0)) << "icons come later";
    while (fixture.view.SetNextIcon())
    {
    }

    struct Case { const char* name; int id; const CCommandItem& item; const wchar_t* note; } cases[] = {
        {"note from the command", 40000, program, L"C:\\no\\such\\Edit.exe -new"},
        {"note falls back to the program when the command is empty", 40001, noCommand, L"C:\\no\\such\\Bare.exe"},
        {"a shell item's note is its command", 40002, document, L"C:\\no\\such\\notes.txt"},
    };
    for (const Case& c : cases)
    {
        HWND button = fixture.view.GetDlgItem(c.id);
        ASSERT_TRUE(button) << c.name;
        EXPECT_EQ(c.item.m_name, CWindow(button).GetWindowText()) << c.name;
        EXPECT_EQ(std::wstring(c.note), NoteOf(button)) << c.name;
        const LONG_PTR style = ::GetWindowLongPtrW(button, GWL_STYLE);
        EXPECT_EQ(BS_COMMANDLINK, style & BS_TYPEMASK) << c.name;
        EXPECT_TRUE(style & WS_TABSTOP) << c.name;
        const HICON icon = c.item.GetIcon();
        EXPECT_TRUE(icon) << c.name;
        EXPECT_EQ(reinterpret_cast<LRESULT>(icon), ::SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0)) << c.name;
    }
}

TEST(View, ControlColoursAreThePageBackground)
{
    ViewFixture fixture(Page({Missing(L"A")}));
    const CDrawingResources& resources = CDrawingResources::Instance();
    CWindowDC dc(fixture.view);
    struct Case { const char* name; UINT message; bool answered; } cases[] = {
        {"buttons", WM_CTLCOLORBTN, true},
        {"the dialog itself", WM_CTLCOLORDLG, true},
        {"static texts", WM_CTLCOLORSTATIC, true},
        {"edits are left to the system", WM_CTLCOLOREDIT, false},
    };
    for (const Case& c : cases)
    {
        ::SetBkColor(dc, RGB(1, 2, 3));
        const LRESULT brush = ::SendMessageW(fixture.view, c.message, reinterpret_cast<WPARAM>(static_cast<HDC>(dc)),
                                             reinterpret_cast<LPARAM>(fixture.view.GetDlgItem(40000)));
        EXPECT_EQ(c.answered, brush == reinterpret_cast<LRESULT>(resources.pageBackBrush.Get())) << c.name;
        if (c.answered)
        {
            EXPECT_EQ(resources.pageBackColor, ::GetBkColor(dc)) << c.name;
        }
    }
}

namespace
{
// A long page: `count` missing programs with a captioned separator after every tenth.
std::vector<CCommandItem> LongPage(int count)
{
    std::vector<CCommandItem> items;
    for (int i = 0; i < count; ++i)
    {
        items.push_back(Missing((L"Entry " + std::to_wstring(i)).c_str()));
        if (i % 10 == 9 && i + 1 < count)
            items.push_back(CCommandItem::Separator(L"Group"));
    }
    return items;
}

RECT RectOf(HWND child)
{
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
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

int ClientHeight(HWND view)
{
    RECT client{};
    ::GetClientRect(view, &client);
    return client.bottom;
}

std::string ReadWhenWritten(const std::wstring& path)
{
    for (int attempt = 0; attempt < 500 && ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; ++attempt)
        ::Sleep(10);
    ::Sleep(50);
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::wstring TestFolder()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}
}

TEST(View, APageThatFitsHasNoScrollBar)
{
    ViewFixture fixture(Page({Missing(L"A"), CCommandItem::Separator(L"Tools"), Missing(L"B")}));
    fixture.Resize(400);
    EXPECT_FALSE(HasScrollBar(fixture.view));
    RECT client{};
    fixture.view.GetClientRect(&client);
    EXPECT_EQ(400, client.right) << "the whole width is the page's";
    ::SendMessageW(fixture.view, WM_MOUSEWHEEL, Wheel(-WHEEL_DELTA), 0);
    EXPECT_EQ(0, fixture.view.GetScrollPosition());
    EXPECT_EQ(5, RectOf(fixture.view.GetDlgItem(40000)).top);
}

TEST(View, ALongPageScrollsByWheelBarAndPosition)
{
    // 120 buttons and 11 separators: the column is far taller than the view.
    ViewFixture fixture(Page(LongPage(120)));
    fixture.Resize(400);
    const HWND view = fixture.view;
    ASSERT_TRUE(HasScrollBar(view));
    const int height = ClientHeight(view);
    const HWND first = fixture.view.GetDlgItem(40000);
    const HWND last = fixture.view.GetDlgItem(40000 + 130);
    ASSERT_TRUE(last) << "the last entry is at position 130, separators counted";
    const int extent = 5 + 120 * 73 - 3 + 11 * CaptionHeight() + 5;
    SCROLLINFO info = ScrollInfoOf(view);
    EXPECT_EQ(0, info.nMin);
    EXPECT_EQ(extent - 1, info.nMax) << "the column and its bottom margin";
    EXPECT_EQ(static_cast<UINT>(height), info.nPage);
    RECT client{};
    fixture.view.GetClientRect(&client);
    EXPECT_EQ(client.right - 30, RectOf(first).right - RectOf(first).left) << "the column beside the bar";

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
    for (const Case& c : cases)
    {
        ::SendMessageW(view, c.message, c.wParam, 0);
        EXPECT_EQ(c.position, fixture.view.GetScrollPosition()) << c.name;
        EXPECT_EQ(c.position, ScrollInfoOf(view).nPos) << c.name << ": the bar shows it";
        if (c.position < 200)
            EXPECT_EQ(5 - c.position, RectOf(first).top) << c.name;
        else
            EXPECT_LT(RectOf(first).bottom, 0) << c.name << ": far above, out of sight";
        if (c.position == extent - height)
        {
            EXPECT_EQ(height - 5, RectOf(last).bottom) << c.name << ": the last button in full, above the margin";
        }
    }
}

TEST(View, ThePageOfAThousandEntriesScrollsPastSixteenBits)
{
    // The largest page the configuration allows: about 73,000 pixels, past what the scroll
    // message's own 16-bit position holds and past 16-bit window coordinates.
    std::vector<CCommandItem> items(1000, Missing(L"Entry"));
    ViewFixture fixture(Page(items));
    fixture.Resize(400);
    const HWND view = fixture.view;
    const int height = ClientHeight(view);
    ASSERT_EQ(5 + 999 * 73 + 70 + 5 - 1, ScrollInfoOf(view).nMax);

    // The thumb dragged to a spot past 65,535: the view reads the tracking position.
    const int target = 70000;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    info.nPos = target;
    ::SetScrollInfo(view, SB_VERT, &info, FALSE);  // what dragging leaves as the tracking position
    ::SendMessageW(view, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, target & 0xFFFF), 0);
    EXPECT_EQ(target, fixture.view.GetScrollPosition());

    const HWND entry = fixture.view.GetDlgItem(40000 + 959);
    EXPECT_EQ(5 + 959 * 73 - target, RectOf(entry).top) << "placed where the column puts it";
    for (HWND child = ::GetWindow(view, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        const RECT rect = RectOf(child);
        EXPECT_LT(std::abs(rect.top), 4 * height) << "no child far outside the view";
    }
    ::SetFocus(entry);
    ::SetFocus(fixture.view.GetDlgItem(40000));
    EXPECT_EQ(0, fixture.view.GetScrollPosition()) << "the first button's focus brings the top back";
    EXPECT_EQ(5, RectOf(fixture.view.GetDlgItem(40000)).top);
}

TEST(View, AFocusedButtonScrollsIntoViewAndUpDownSkipSeparators)
{
    ViewFixture fixture(Page(LongPage(120)));
    fixture.Resize(400);
    const int height = ClientHeight(fixture.view);
    auto visible = [&](int id) {
        const RECT rect = RectOf(fixture.view.GetDlgItem(id));
        return rect.top >= 0 && rect.bottom <= height;
    };
    // Entries 0-9 are at positions 0-9, then a separator at 10, entries 10-19 at 11-20, ...
    struct Case { const char* name; int from; int step; int to; } cases[] = {
        {"down from the first", 40000, +1, 40001},
        {"down past a separator", 40009, +1, 40011},
        {"up past a separator", 40011, -1, 40009},
        {"up from the first stays", 40000, -1, 40000},
        {"down from the last stays", 40130, +1, 40130},
        {"up from the last", 40130, -1, 40129},
        {"down far below the view", 40070, +1, 40071},
    };
    for (const Case& c : cases)
    {
        ::SetFocus(fixture.view.GetDlgItem(c.from));
        EXPECT_TRUE(visible(c.from)) << c.name << ": the focused button is scrolled into view";
        EXPECT_EQ(c.from != c.to, fixture.view.FocusNextButton(::GetFocus(), c.step)) << c.name;
        EXPECT_EQ(fixture.view.GetDlgItem(c.to), ::GetFocus()) << c.name;
        EXPECT_TRUE(visible(c.to)) << c.name;
    }
    ::SetFocus(fixture.view.GetDlgItem(40050));
    const int position = fixture.view.GetScrollPosition();
    ::SetFocus(fixture.view.GetDlgItem(40051));
    EXPECT_EQ(position, fixture.view.GetScrollPosition()) << "a button already in view does not scroll";
}

TEST(View, ResizingKeepsTheScrollRight)
{
    ViewFixture fixture(Page(LongPage(20)));  // 20 buttons and a separator
    const HWND view = fixture.view;
    fixture.view.MoveWindow(0, 0, 400, 500);
    ::SendMessageW(view, WM_VSCROLL, SB_BOTTOM, 0);
    const HWND last = fixture.view.GetDlgItem(40020);
    const int extent = fixture.view.GetScrollPosition() + 500;

    fixture.view.MoveWindow(0, 0, 400, 700);
    EXPECT_EQ(extent - 700, fixture.view.GetScrollPosition()) << "taller: the bottom stays at the bottom";
    EXPECT_EQ(695, RectOf(last).bottom);

    fixture.view.MoveWindow(0, 0, 400, extent + 10);
    EXPECT_FALSE(HasScrollBar(view)) << "everything fits: no bar";
    EXPECT_EQ(0, fixture.view.GetScrollPosition());
    EXPECT_EQ(5, RectOf(fixture.view.GetDlgItem(40000)).top);
    EXPECT_EQ(400 - 30, RectOf(last).right - RectOf(last).left) << "the bar's room goes back to the column";

    fixture.view.MoveWindow(0, 0, 400, 300);
    EXPECT_TRUE(HasScrollBar(view));
    fixture.view.SetScrollPosition(1000000);
    EXPECT_EQ(extent - 300, fixture.view.GetScrollPosition()) << "a position past the end is clamped";
    EXPECT_EQ(295, RectOf(last).bottom);
}

TEST(View, EveryEntryLaunchesWhateverItsPosition)
{
    // 120 entries and 11 separators; the recording helper at position 125, past 100.
    std::vector<CCommandItem> items = LongPage(120);
    const std::wstring output = TestFolder() + L"view_record.txt";
    ::DeleteFileW(output.c_str());
    ASSERT_TRUE(::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", output.c_str()));
    items[125] = CCommandItem(L"Record", TestFolder() + L"record_args.exe entry-125");
    ViewFixture fixture(Page(items));
    fixture.Resize(400);

    struct Case { const char* name; int position; WORD code; int boxes; } cases[] = {
        {"the first entry", 0, BN_CLICKED, 1},
        {"entry at position 99", 99, BN_CLICKED, 1},
        {"entry at position 100", 100, BN_CLICKED, 1},
        {"the last entry", 130, BN_CLICKED, 1},
        {"a separator launches nothing", 10, BN_CLICKED, 0},
        {"focus is no click", 100, BN_SETFOCUS, 0},
        {"a double click's second press is no second launch", 100, BN_DBLCLK, 0},
    };
    for (const Case& c : cases)
    {
        LaunchErrorWatcher watcher;
        const HWND child = Children(fixture.view).size() > 0 ? fixture.view.GetDlgItem(40000 + c.position) : nullptr;
        HWND control = child;
        if (c.position == 10)
        {
            // The separator's window: the eleventh child.
            control = ::GetWindow(fixture.view, GW_CHILD);
            for (int k = 0; k < 10; ++k)
                control = ::GetWindow(control, GW_HWNDNEXT);
            ASSERT_EQ(nullptr, fixture.view.ItemFor(control)) << c.name;
        }
        ::SendMessageW(fixture.view, WM_COMMAND, MAKEWPARAM(40000 + c.position, c.code), reinterpret_cast<LPARAM>(control));
        EXPECT_EQ(c.boxes, watcher.Boxes()) << c.name;
    }

    // A real click on the helper's button, once it is scrolled into view.
    const HWND record = fixture.view.GetDlgItem(40125);
    ::SetFocus(record);
    ::SendMessageW(record, BM_CLICK, 0, 0);
    const std::string recorded = ReadWhenWritten(output);
    ::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", nullptr);
    ::DeleteFileW(output.c_str());
    EXPECT_NE(std::string::npos, recorded.find("entry-125")) << recorded;
}

TEST(View, AClickPastTheEntriesLaunchesNothing)
{
    ViewFixture fixture(Page({Missing(L"A"), Missing(L"B")}));
    LaunchErrorWatcher watcher;
    fixture.view.SendMessage(WM_COMMAND, MAKEWPARAM(40002, BN_CLICKED), 0);
    fixture.view.SendMessage(WM_COMMAND, MAKEWPARAM(40050, BN_CLICKED), 0);
    EXPECT_EQ(0, watcher.Boxes());
}

TEST(View, LeavesNoHandlesBehindAndKeepsTheIconsItDidNotCreate)
{
    const CCommandPage page = Page({Missing(L"A"), CCommandItem::Separator(L"Tools"), Missing(L"B")});
    { ViewFixture warmUp(page); }  // the shared caches fill on first use
    const long gdi = HandleCounts::Gdi();
    const long user = HandleCounts::User();
    {
        ViewFixture fixture(page);
        fixture.Resize(500);
        ::UpdateWindow(fixture.view);
    }
    EXPECT_EQ(gdi, HandleCounts::Gdi());
    EXPECT_EQ(user, HandleCounts::User());
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(page.m_items[0].GetIcon(), &info)) << "the icon is still alive";
    CBitmapHandle colour(info.hbmColor), mask(info.hbmMask);
}
