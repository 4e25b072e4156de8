#include <windows.h>
#include <oleacc.h>
#include <gtest/gtest.h>
#include <string>
#include "accessibility/AccessibleList.h"
#include "controls/NoticeLine.h"
#include "drawing/DrawingResources.h"
#include "framework/Dpi.h"
#include "tests/controls/HostWindow.h"
#include "tests/Wait.h"

namespace
{
const wchar_t kSentence[] = L"2 buttons of this page are not shown: their files are missing";
const wchar_t kLink[] = L"What was left out...";

int TextWidth(HWND window, HFONT font, const std::wstring& text)
{
    CWindowDC dc(window);
    CSelectObject selected(dc, font);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    return extent.cx;
}

// The line across the foot of a host `width` wide, counting the times its link is followed.
struct Line
{
    CHostWindow host;
    CNoticeLine line;
    int followed = 0;

    explicit Line(int width = 700)
    {
        host.Create(nullptr, RECT{0, 0, width, 200}, L"notice host", WS_POPUP | WS_VISIBLE);
        line.Create(host);
        RECT client{};
        host.GetClientRect(&client);
        line.Show(kSentence, kLink, [this] { ++followed; });
        ::MoveWindow(line, 0, client.bottom - line.Height(), client.right, line.Height(), TRUE);
    }
    ~Line() { host.DestroyWindow(); }

    LPARAM Point(int x, int y) const { return MAKELPARAM(x, y); }
    // What was followed once the messages the input posted have been handled.
    int Settle()
    {
        WaitUntil([] { return false; }, PumpPendingMessages, 50);
        return followed;
    }
};
}

TEST(NoticeLine, TheLinkIsFollowedByAClickOnItAndByEnterOrSpaceOnceEach)
{
    struct Case
    {
        const char* name;
        UINT down, up;   // mouse messages, or 0
        bool onLink;     // where the mouse goes down
        bool upOnLink;   // and where it is let go
        WPARAM key;      // a key pressed on the line instead, or 0
        int followed;
    } cases[] = {
        {"a click on the link", WM_LBUTTONDOWN, WM_LBUTTONUP, true, true, 0, 1},
        {"a click on the sentence", WM_LBUTTONDOWN, WM_LBUTTONUP, false, false, 0, 0},
        {"pressed on the link, let go off it", WM_LBUTTONDOWN, WM_LBUTTONUP, true, false, 0, 0},
        {"Enter", 0, 0, false, false, VK_RETURN, 1},
        {"Space", 0, 0, false, false, VK_SPACE, 1},
        {"another key", 0, 0, false, false, 'A', 0},
    };
    for (const Case& c : cases)
    {
        Line fixture;
        const RECT link = fixture.line.LinkRect();
        ASSERT_FALSE(::IsRectEmpty(&link)) << c.name;
        const int middle = (link.top + link.bottom) / 2;
        const LPARAM on = fixture.Point((link.left + link.right) / 2, middle);
        const LPARAM off = fixture.Point(link.left / 2, middle);
        if (c.key)
        {
            ::SetFocus(fixture.line);
            ::SendMessageW(fixture.line, WM_KEYDOWN, c.key, 1);
        }
        else
        {
            ::SendMessageW(fixture.line, c.down, MK_LBUTTON, c.onLink ? on : off);
            ::SendMessageW(fixture.line, c.up, 0, c.upOnLink ? on : off);
        }
        EXPECT_EQ(c.followed, fixture.Settle()) << c.name;
    }
}

TEST(NoticeLine, ANarrowLineCutsTheSentenceAndKeepsTheLinkWhole)
{
    Line wide;
    const CDrawingResources::Fonts& fonts = CDrawingResources::Instance().FontsAt(GetWindowDpi(wide.line));
    const int linkWidth = TextWidth(wide.line, fonts.noticeLink, kLink);
    const int sentenceWidth = TextWidth(wide.line, fonts.notice, kSentence);
    RECT link = wide.line.LinkRect();
    EXPECT_EQ(linkWidth, link.right - link.left);
    EXPECT_GT(link.left, ScaleForDpi(15, GetWindowDpi(wide.line)) + sentenceWidth) << "after the whole sentence";

    Line narrow(ScaleForDpi(30, GetWindowDpi(wide.line)) + linkWidth + sentenceWidth / 2);
    link = narrow.line.LinkRect();
    RECT client{};
    narrow.line.GetClientRect(&client);
    EXPECT_EQ(linkWidth, link.right - link.left) << "the link whole";
    EXPECT_LE(link.right, client.right) << "and in sight";
}

TEST(NoticeLine, ReadersHearTheSentenceAndReachTheLinkThatOpensAsItsDefaultAction)
{
    Line fixture;
    CComPtr<IAccessible> line;
    ASSERT_EQ(S_OK, ::AccessibleObjectFromWindow(fixture.line, OBJID_CLIENT, kIID_IAccessible,
                                                 reinterpret_cast<void**>(&line)));
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT link = self;
    link.lVal = 1;
    BSTR text = nullptr;
    ASSERT_EQ(S_OK, line->get_accName(self, &text));
    EXPECT_EQ(kSentence, std::wstring(text));
    ::SysFreeString(text);
    ASSERT_EQ(S_OK, line->get_accName(link, &text));
    EXPECT_EQ(kLink, std::wstring(text));
    ::SysFreeString(text);
    VARIANT role{};
    EXPECT_EQ(S_OK, line->get_accRole(link, &role));
    EXPECT_EQ(ROLE_SYSTEM_LINK, role.lVal);
    EXPECT_EQ(S_OK, line->accDoDefaultAction(link));
    EXPECT_EQ(0, fixture.followed) << "not inside the reader's call";
    EXPECT_EQ(1, fixture.Settle());

    // Without a link the line is only read: no stop for the keyboard, nothing to follow.
    fixture.line.Show(kSentence, L"", [&fixture] { ++fixture.followed; });
    EXPECT_FALSE(::GetWindowLongPtrW(fixture.line, GWL_STYLE) & WS_TABSTOP);
    long children = -1;
    EXPECT_EQ(S_OK, line->get_accChildCount(&children));
    EXPECT_EQ(0, children);
    fixture.line.Show(kSentence, kLink, [&fixture] { ++fixture.followed; });
    EXPECT_TRUE(::GetWindowLongPtrW(fixture.line, GWL_STYLE) & WS_TABSTOP);

    // Hidden with the keyboard on it, the line hands the keyboard on.
    ::SetFocus(fixture.line);
    fixture.line.Hide();
    EXPECT_NE(::GetFocus(), static_cast<HWND>(fixture.line));
    EXPECT_FALSE(fixture.line.IsShown());
}
