#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <atomic>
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
                  if (HWND box = ::FindWindowW(L"#32770", L"JumpListError"))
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

    struct Case { const char* name; int id; const CCommandItem& item; const wchar_t* note; } cases[] = {
        {"note from the command", 40000, program, L"C:\\no\\such\\Edit.exe -new"},
        {"note falls back to the program when the command is empty", 40001, noCommand, L"c:\\no\\such\\bare.exe"},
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

TEST(View, OnlyTheFirstHundredEntriesLaunch)
{
    std::vector<CCommandItem> items;
    for (int i = 0; i < 102; ++i)
        items.push_back(Missing(L"Missing"));
    ViewFixture fixture(Page(items));
    ASSERT_TRUE(fixture.view.GetDlgItem(40101)) << "every entry gets a button";

    struct Case { const char* name; int id; int boxes; } cases[] = {
        {"entry 100 launches nothing", 40100, 0},
        {"entry 101 launches nothing", 40101, 0},
        {"entry 99 launches and reports the missing program", 40099, 1},
        {"entry 0 launches", 40000, 1},
    };
    for (const Case& c : cases)
    {
        LaunchErrorWatcher watcher;
        ::SendMessageW(fixture.view, WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(fixture.view.GetDlgItem(c.id)));
        EXPECT_EQ(c.boxes, watcher.Boxes()) << c.name;
    }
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
