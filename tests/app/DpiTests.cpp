// The main window at the scale of the screen it is on: run in Wine prefixes whose screens are at
// 96, 120, 144 and 192 DPI (TOLVANE_TEST_DPI names the one it runs in), on screens of the sizes
// such scales come with (144 on a laptop's 1,600 x 900, where the window must be made to fit), and
// through the message that tells a window its DPI changed.
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "app/MainDlg.h"
#include "app/ModuleVersion.h"
#include "app/Settings.h"
#include "drawing/CheckBoxDraw.h"
#include "drawing/DrawingResources.h"
#include "controls/SimpleTabCtrl.h"
#include "framework/AppModule.h"
#include "framework/Dpi.h"
#include "framework/Handles.h"
#include "tests/app/DialogRun.h"
#include "tests/app/ProcessDriver.h"
#include "tests/controls/Printed.h"
#include "tests/framework/ScreenDpi.h"
#include "tests/Wait.h"

namespace
{
const char kConfig[] =
    "<Tolvane>"
    "<CommandPage name='Programs'><Separator name='Editors'/><Button name='Notepad' cmd='C:/windows/notepad.exe'/></CommandPage>"
    "<CommandPage name='Documents'><Button name='Win.ini' cmd='C:/windows/win.ini'/></CommandPage>"
    "<CommandPage name='Web sites'><Separator name='Nothing yet'/></CommandPage>"
    "</Tolvane>";

struct Scale
{
    UINT dpi;
    SIZE client;  // the client area the template asks for at that DPI, with Wine's dialog font
};

const Scale kScales[] = {
    {96, {824, 690}},
    {120, {1098, 863}},
    {144, {1235, 978}},
    {192, {1647, 1323}},
};

// The scale this run is at: the one the prefix was made with, else the screen's own.
UINT RunDpi()
{
    const char* given = std::getenv("TOLVANE_TEST_DPI");
    return given ? static_cast<UINT>(std::atoi(given)) : GetSystemDpi();
}

RECT ChildRect(HWND dialog, int id)
{
    RECT rect{};
    ::GetWindowRect(::GetDlgItem(dialog, id), &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

SIZE TextSize(HFONT font, const std::wstring& text)
{
    CWindowDC screen(nullptr);
    CSelectObject select(screen, font);
    SIZE size{};
    ::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

// Rows of ink that the version line, drawn as the window draws it at the bottom of a strip of
// `strip` rows, puts above the strip, where the page area covers it.
int InkAboveStrip(HFONT font, const std::wstring& text, int strip, int bottomMargin)
{
    const int above = 40;
    const SIZE size = TextSize(font, text);
    CWindowDC screen(nullptr);
    CMemoryDC memory(screen);
    CBitmapHandle bitmap(::CreateCompatibleBitmap(screen, size.cx + 20, above + strip));
    CSelectObject selectBitmap(memory, bitmap);
    CSelectObject selectFont(memory, font);
    RECT all{0, 0, size.cx + 20, above + strip};
    ::FillRect(memory, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    RECT line = all;
    line.bottom -= bottomMargin;
    ::DrawTextW(memory, text.c_str(), -1, &line, DT_SINGLELINE | DT_BOTTOM | DT_RIGHT | DT_NOPREFIX | DT_NOCLIP);
    for (int y = 0; y < above; ++y)
        for (int x = 0; x < all.right; ++x)
            if (::GetPixel(memory, x, y) != RGB(255, 255, 255))
                return above - y;
    return 0;
}

LONG FontHeight(HFONT font)
{
    CWindowDC screen(nullptr);
    CSelectObject select(screen, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(screen, &metrics);
    return metrics.tmHeight;
}

SIZE IconSize(HWND window, bool big)
{
    ICONINFO info{};
    SIZE size{};
    const HICON icon = reinterpret_cast<HICON>(::SendMessageW(window, WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0));
    if (!icon || !::GetIconInfo(icon, &info))
        return size;
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    size = {bitmap.bmWidth, info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2};
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return size;
}

// The height of the first tab: 40 pixels at 96 DPI.
LONG TabHeight(CMainDlg& dialog)
{
    const TabItem& tab = static_cast<CSimpleTabCtrlVert&>(*dialog.GetTabMenu()).GetItems().at(0);
    return tab.rect.bottom - tab.rect.top;
}

// A picture of the program's icon as its resource holds it.
struct IconPicture
{
    int size;
    int bitsPerPixel;
    WORD id;
};

std::vector<IconPicture> ProgramIconPictures()
{
#pragma pack(push, 2)
    struct Entry
    {
        BYTE width, height, colours, reserved;
        WORD planes, bitsPerPixel;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    std::vector<IconPicture> pictures;
    const HMODULE module = ::GetModuleHandleW(nullptr);
    const HRSRC group = ::FindResourceW(module, MAKEINTRESOURCEW(IDR_MAINFRAME), RT_GROUP_ICON);
    const auto* header = group ? static_cast<const WORD*>(::LockResource(::LoadResource(module, group))) : nullptr;
    if (!header)
        return pictures;
    const auto* entries = reinterpret_cast<const Entry*>(header + 3);
    for (WORD i = 0; i < header[2]; ++i)
        pictures.push_back({entries[i].width ? entries[i].width : 256, entries[i].bitsPerPixel, entries[i].id});
    return pictures;
}

// The icon's pixels drawn `size` pixels square on white.
std::vector<COLORREF> IconPixels(HICON icon, int size)
{
    const Printed printed(size, size, [&](HDC dc) {
        const RECT all{0, 0, size, size};
        ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    });
    return printed.pixels;
}

// The window's icon is the resource's own picture of its size, not another size stretched.
void ExpectIconDrawnFromItsOwnPicture(HWND window, bool big, int size)
{
    const HICON shown = reinterpret_cast<HICON>(::SendMessageW(window, WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0));
    ASSERT_TRUE(shown);
    const std::vector<IconPicture> pictures = ProgramIconPictures();
    const auto own = std::find_if(pictures.begin(), pictures.end(), [size](const IconPicture& p) { return p.size == size; });
    ASSERT_NE(pictures.end(), own) << "a picture of " << size << " pixels";
    EXPECT_EQ(32, own->bitsPerPixel) << size;
    const HMODULE module = ::GetModuleHandleW(nullptr);
    const HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(own->id), RT_ICON);
    ASSERT_TRUE(resource);
    auto* bits = static_cast<BYTE*>(::LockResource(::LoadResource(module, resource)));
    CIconHandle picture(::CreateIconFromResourceEx(bits, ::SizeofResource(module, resource), TRUE, 0x00030000, size, size,
                                                   LR_DEFAULTCOLOR));
    ASSERT_TRUE(picture);
    EXPECT_EQ(IconPixels(picture, size), IconPixels(shown, size)) << size << " pixels";
}

SIZE MinimumSize(HWND window)
{
    MINMAXINFO info{};
    ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return {info.ptMinTrackSize.x, info.ptMinTrackSize.y};
}


// What the window shows at `dpi` that must not be cut: every page name in its tab, Quit, the
// Auto Close label beside its box, and the version line in the strip below the pages.
void ExpectNothingCut(CMainDlg& dialog, UINT dpi)
{
    auto& tabs = static_cast<CSimpleTabCtrlVert&>(*dialog.GetTabMenu());
    for (size_t i = 0; i < tabs.GetItems().size(); ++i)
        EXPECT_TRUE(tabs.NameFits(i)) << "tab " << i;

    RECT client{};
    dialog.GetClientRect(&client);
    for (int id : {static_cast<int>(IDC_TABMENU), static_cast<int>(IDC_CONTENTS), static_cast<int>(IDCANCEL),
                   static_cast<int>(IDC_AUTOCLOSE)})
    {
        const RECT control = ChildRect(dialog, id);
        RECT inside{};
        ::IntersectRect(&inside, &control, &client);
        EXPECT_TRUE(::EqualRect(&inside, &control)) << "control " << id << " inside the window";
    }

    const HWND quit = dialog.GetDlgItem(IDCANCEL);
    const HFONT quitFont = reinterpret_cast<HFONT>(::SendMessageW(quit, WM_GETFONT, 0, 0));
    RECT quitRect{};
    ::GetClientRect(quit, &quitRect);
    EXPECT_LE(TextSize(quitFont, L"Quit").cx + ScaleForDpi(8, dpi), quitRect.right) << "Quit";
    EXPECT_LE(FontHeight(quitFont), quitRect.bottom) << "Quit";

    const HWND autoClose = dialog.GetDlgItem(IDC_AUTOCLOSE);
    const HFONT autoCloseFont = reinterpret_cast<HFONT>(::SendMessageW(autoClose, WM_GETFONT, 0, 0));
    RECT autoCloseRect{};
    ::GetClientRect(autoClose, &autoCloseRect);
    // The box is about the label's height, with a gap after it.
    const SIZE label = TextSize(autoCloseFont, L"Auto Close");
    EXPECT_LE(ScaleForDpi(13 + 4, dpi) + label.cx, autoCloseRect.right) << "Auto Close";
    EXPECT_LE(label.cy, autoCloseRect.bottom) << "Auto Close";

    const std::optional<std::wstring> line = FormatVersionLine();
    ASSERT_TRUE(line);
    const HFONT versionFont = CDrawingResources::Instance().FontsAt(dpi).version;
    const RECT tabMenu = ChildRect(dialog, IDC_TABMENU), pages = ChildRect(dialog, IDC_CONTENTS);
    const SIZE text = TextSize(versionFont, *line);
    EXPECT_LE(text.cx + ScaleForDpi(6, dpi), client.right - tabMenu.right) << "version line";
    // Wine's stand-in for the dialog font makes the strip a pixel shorter than Windows' does: the
    // tops of the parentheses meet the page area, at every scale, and nothing more.
    EXPECT_LE(InkAboveStrip(versionFont, *line, client.bottom - pages.bottom, ScaleForDpi(1, dpi)), 1)
        << "version line";
}

class DpiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quenby Works\\Tolvane");
        GetSettings().WindowPlacement.clear();
        GetSettings().LastOpenedPage = 0;
        file = std::make_unique<CTempConfig>(kConfig, L"tolvane-dpi.xml");
        document = std::make_unique<CConfigSource>(file->Path());
    }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quenby Works\\Tolvane"); }

    std::unique_ptr<CTempConfig> file;
    std::unique_ptr<CConfigSource> document;
};
}

TEST_F(DpiTest, TheWindowIsLaidOutForItsScreensDpi)
{
    const UINT dpi = RunDpi();
    ASSERT_EQ(dpi, GetSystemDpi()) << "the prefix's screen is at the DPI it was made with";
    CDialogRun run(*document);
    ASSERT_TRUE(run.created);
    CMainDlg& dialog = run.dialog;

    EXPECT_EQ(dpi, GetWindowDpi(dialog));
    EXPECT_EQ(ScaleForDpi(40, dpi), TabHeight(dialog));
    ASSERT_TRUE(dialog.GetViewContainer().GetCurrentView());
    EXPECT_EQ(dpi, dialog.GetViewContainer().GetCurrentView()->GetDpi());
    // The template's size, or the screen's work area where the template does not fit it.
    RECT window{}, client{};
    dialog.GetWindowRect(&window);
    dialog.GetClientRect(&client);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& work = monitor.rcWork;
    const SIZE frame{window.right - window.left - client.right, window.bottom - window.top - client.bottom};
    for (const Scale& scale : kScales)
    {
        if (scale.dpi != dpi)
            continue;
        const bool fits = scale.client.cx + frame.cx <= work.right - work.left &&
                          scale.client.cy + frame.cy <= work.bottom - work.top;
        if (fits)
        {
            EXPECT_EQ(scale.client.cx, client.right);
            EXPECT_EQ(scale.client.cy, client.bottom);
        }
        else
        {
            EXPECT_LE(client.right, scale.client.cx);
            EXPECT_LE(client.bottom, scale.client.cy);
        }
    }
    EXPECT_TRUE(window.left >= work.left && window.top >= work.top && window.right <= work.right &&
                window.bottom <= work.bottom) << "on the screen";
    const SIZE minimum = MinimumSize(dialog);
    EXPECT_EQ(window.right - window.left, minimum.cx) << "the size it opens at is the smallest";
    EXPECT_EQ(window.bottom - window.top, minimum.cy);
    const SIZE big = IconSize(dialog, true), small = IconSize(dialog, false);
    EXPECT_EQ(GetSystemMetricForDpi(SM_CXICON, dpi), big.cx);
    EXPECT_EQ(GetSystemMetricForDpi(SM_CXSMICON, dpi), small.cx);
    ExpectIconDrawnFromItsOwnPicture(dialog, true, big.cx);
    ExpectIconDrawnFromItsOwnPicture(dialog, false, small.cx);
    ExpectNothingCut(dialog, dpi);
    // The tab column takes the height down to Auto Close: no room for another tab is left above it.
    const LONG gap = ChildRect(dialog, IDC_AUTOCLOSE).top - ChildRect(dialog, IDC_TABMENU).bottom;
    EXPECT_GT(gap, 0) << "clear of Auto Close";
    EXPECT_LT(gap, ScaleForDpi(20, dpi)) << "half a tab at most";
}

// The caption, the taskbar, Alt+Tab and Explorer ask the program's icon at the sizes of the
// scale: each is a 32-bit picture of its own, none stretched from another.
TEST(ProgramIcon, HoldsAPictureOfEverySizeAScaleAsksFor)
{
    const std::vector<IconPicture> pictures = ProgramIconPictures();
    const auto has = [&](int size) {
        return std::any_of(pictures.begin(), pictures.end(),
                           [size](const IconPicture& p) { return p.size == size && p.bitsPerPixel == 32; });
    };
    struct Case { const char* name; UINT dpi; } const cases[] = {
        {"100 %", 96}, {"125 %", 120}, {"150 %", 144}, {"200 %", 192},
    };
    for (const Case& c : cases)
        for (const int metric : {SM_CXSMICON, SM_CXICON})
        {
            const int size = GetSystemMetricForDpi(metric, c.dpi);
            EXPECT_TRUE(has(size)) << c.name << ": " << size << " pixels";
        }
    EXPECT_TRUE(has(256)) << "Explorer's largest view";
}

// WM_DPICHANGED, as Windows sends it when the window moves to a screen of another scale: the
// window takes the suggested rectangle, every part of it the new DPI, and going back restores
// the layout to the pixel.
TEST_F(DpiTest, AChangeOfDpiReachesEverythingThatDraws)
{
    const UINT dpi = RunDpi();
    CDialogRun run(*document);
    ASSERT_TRUE(run.created);
    CMainDlg& dialog = run.dialog;
    RECT window{};
    dialog.GetWindowRect(&window);
    const SIZE minimum = MinimumSize(dialog);
    const std::vector<int> ids = {IDC_TABMENU, IDC_CONTENTS, IDCANCEL, IDC_AUTOCLOSE};
    std::vector<RECT> controls;
    for (int id : ids)
        controls.push_back(ChildRect(dialog, id));
    const LONG quitFont = FontHeight(reinterpret_cast<HFONT>(dialog.SendDlgItemMessage(IDCANCEL, WM_GETFONT)));

    // Every other scale the screen holds the window at, then back to the window's own.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& work = monitor.rcWork;
    std::vector<UINT> steps;
    for (const Scale& scale : kScales)
    {
        const auto scaled = [&](LONG length) { return ::MulDiv(length, static_cast<int>(scale.dpi), static_cast<int>(dpi)); };
        if (scale.dpi != dpi && scaled(window.right - window.left) + 10 <= work.right - work.left &&
            scaled(window.bottom - window.top) + 20 <= work.bottom - work.top)
            steps.push_back(scale.dpi);
    }
    ASSERT_FALSE(steps.empty()) << "the screen holds the window at another scale";
    steps.push_back(dpi);
    CScreenDpi screen;
    for (UINT to : steps)
    {
        SCOPED_TRACE(to);
        const auto scaled = [&](LONG length) { return ::MulDiv(length, static_cast<int>(to), static_cast<int>(dpi)); };
        RECT suggested{work.left + 10, work.top + 20, work.left + 10 + scaled(window.right - window.left),
                       work.top + 20 + scaled(window.bottom - window.top)};
        if (to == dpi)
            suggested = window;
        screen.Set(dialog, to);
        dialog.SendMessage(WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));

        RECT now{};
        dialog.GetWindowRect(&now);
        EXPECT_TRUE(::EqualRect(&suggested, &now)) << "the suggested rectangle";
        const SIZE newMinimum = MinimumSize(dialog);
        EXPECT_EQ(scaled(minimum.cx), newMinimum.cx);
        EXPECT_EQ(scaled(minimum.cy), newMinimum.cy);
        EXPECT_EQ(ScaleForDpi(40, to), TabHeight(dialog)) << "the tabs";
        ASSERT_TRUE(dialog.GetViewContainer().GetCurrentView());
        EXPECT_EQ(to, dialog.GetViewContainer().GetCurrentView()->GetDpi()) << "the page shown";
        EXPECT_EQ(GetSystemMetricForDpi(SM_CXICON, to), IconSize(dialog, true).cx);
        ExpectIconDrawnFromItsOwnPicture(dialog, false, GetSystemMetricForDpi(SM_CXSMICON, to));
        const RECT tabMenu = ChildRect(dialog, IDC_TABMENU);
        EXPECT_NEAR(scaled(controls[0].right - controls[0].left), tabMenu.right - tabMenu.left, 1) << "the tab column";
        const RECT quit = ChildRect(dialog, IDCANCEL);
        EXPECT_NEAR(scaled(controls[2].bottom - controls[2].top), quit.bottom - quit.top, 1) << "Quit";
        const LONG font = FontHeight(reinterpret_cast<HFONT>(dialog.SendDlgItemMessage(IDCANCEL, WM_GETFONT)));
        EXPECT_NEAR(scaled(quitFont), font, 1) << "Quit's font";
        if (to > dpi)
            ExpectNothingCut(dialog, to);
    }
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const RECT now = ChildRect(dialog, ids[i]);
        EXPECT_TRUE(::EqualRect(&controls[i], &now)) << "control " << ids[i] << " back where it was";
    }
}

namespace
{
// Sends the window, when the stored placement moves it, the DPI change Windows sends when that
// place is on a screen of another scale, with the rectangle Windows would suggest.
struct CPlacementOnAnotherScreen
{
    static CPlacementOnAnotherScreen*& Current()
    {
        static CPlacementOnAnotherScreen* current = nullptr;
        return current;
    }

    CPlacementOnAnotherScreen(POINT stored, UINT from, UINT to) : stored(stored), from(from), to(to)
    {
        Current() = this;
        hook = ::SetWindowsHookExW(WH_CALLWNDPROCRET, &OnMessage, nullptr, ::GetCurrentThreadId());
    }
    ~CPlacementOnAnotherScreen()
    {
        ::UnhookWindowsHookEx(hook);
        Current() = nullptr;
    }

    static LRESULT CALLBACK OnMessage(int code, WPARAM wParam, LPARAM lParam)
    {
        CPlacementOnAnotherScreen* self = Current();
        const auto& message = *reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && self && !self->sent && message.message == WM_WINDOWPOSCHANGED)
        {
            const auto& position = *reinterpret_cast<const WINDOWPOS*>(message.lParam);
            if (position.x == self->stored.x && position.y == self->stored.y && !::GetParent(message.hwnd))
            {
                self->sent = true;
                self->screen.Set(message.hwnd, self->to);
                RECT suggested{position.x, position.y,
                               position.x + ::MulDiv(position.cx, static_cast<int>(self->to), static_cast<int>(self->from)),
                               position.y + ::MulDiv(position.cy, static_cast<int>(self->to), static_cast<int>(self->from))};
                ::SendMessageW(message.hwnd, WM_DPICHANGED, MAKEWPARAM(self->to, self->to),
                               reinterpret_cast<LPARAM>(&suggested));
            }
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    POINT stored;
    UINT from;
    UINT to;
    HHOOK hook = nullptr;
    bool sent = false;
    CScreenDpi screen;
};
}

// A place stored on a screen of another scale already has the size the window had there: it
// opens there at that size, drawn at that screen's DPI.
TEST_F(DpiTest, AStoredPlaceOnAScreenOfAnotherScaleKeepsItsSize)
{
    const UINT dpi = RunDpi();
    // Stored where the window stood on that screen, at a size it can have there.
    const UINT other = dpi == 96 ? 120 : 96;
    const RECT stored = other == 96 ? RECT{60, 40, 960, 840} : RECT{20, 10, 1120, 1010};
    GetSettings().WindowPlacement = L"1,0,-1,-1,-1,-1," + std::to_wstring(stored.left) + L"," +
                                    std::to_wstring(stored.right) + L"," + std::to_wstring(stored.top) + L"," +
                                    std::to_wstring(stored.bottom);
    CPlacementOnAnotherScreen screen(POINT{stored.left, stored.top}, dpi, other);
    CDialogRun run(*document);
    ASSERT_TRUE(run.created);
    ASSERT_TRUE(screen.sent) << "the stored place was applied";
    RECT now{};
    run.dialog.GetWindowRect(&now);
    EXPECT_TRUE(::EqualRect(&stored, &now)) << now.left << "," << now.top << "," << now.right << "," << now.bottom;
    EXPECT_EQ(ScaleForDpi(40, other), TabHeight(run.dialog));
    // What the next start reads back is that same place.
    run.dialog.PostMessage(WM_COMMAND, IDCANCEL);
    EXPECT_EQ(2, run.loop.Run());
    const std::wstring saved = GetSettings().WindowPlacement;
    EXPECT_NE(std::wstring::npos, saved.find(L"," + std::to_wstring(stored.left) + L"," + std::to_wstring(stored.right) +
                                             L"," + std::to_wstring(stored.top) + L"," + std::to_wstring(stored.bottom)))
        << std::string(saved.begin(), saved.end());
}

// A place stored at 96 DPI and read at a larger scale: the window grows to its minimum size
// there, from the place's left, and what grows stays on the work area.
TEST_F(DpiTest, APlaceStoredAtASmallerScaleStaysOnTheScreen)
{
    const RECT stored{224, 154, 1056, 871};
    GetSettings().WindowPlacement = L"1,0,-1,-1,-1,-1,224,1056,154,871";
    CDialogRun run(*document);
    ASSERT_TRUE(run.created);
    run.dialog.ShowWindow(SW_SHOWNORMAL);
    RECT now{};
    run.dialog.GetWindowRect(&now);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(run.dialog, MONITOR_DEFAULTTONEAREST), &monitor));
    const std::string where = std::to_string(now.left) + "," + std::to_string(now.top) + "," +
                              std::to_string(now.right) + "," + std::to_string(now.bottom);
    if (RunDpi() == 96)
    {
        EXPECT_TRUE(::EqualRect(&stored, &now)) << where;
    }
    EXPECT_EQ(stored.left, now.left) << where;
    EXPECT_GE(now.top, monitor.rcWork.top) << where;
    EXPECT_LE(now.bottom, monitor.rcWork.bottom) << where;
    EXPECT_GE(now.bottom - now.top, stored.bottom - stored.top) << where;
    run.dialog.PostMessage(WM_COMMAND, IDCANCEL);
    EXPECT_EQ(2, run.loop.Run());
}

// The window takes the DPI the system gives it, whatever the message names, and the rectangle
// the message points at only where the message is the system's own.
TEST_F(DpiTest, AChangeOfDpiTakesTheSystemsDpiAndTrustsOnlyItsOwnMessage)
{
    const UINT own = RunDpi();
    const UINT other = own == 144 ? 120 : 144;
    CDialogRun run(*document);
    ASSERT_TRUE(run.created);
    CMainDlg& dialog = run.dialog;
    CScreenDpi screen;
    // Where a rectangle the window must not take would put it.
    RECT elsewhere{32767, 0, 32776, 7};
    struct Case
    {
        const char* name;
        UINT system;  // what the system gives the window now
        UINT word;    // what the message names
        bool fromAnotherThread;
        UINT taken;
        bool suggestedTaken;
    } const cases[] = {
        {"the system's own message", other, other, false, other, true},
        {"a word no screen has: 8,000", other, 8000, false, other, false},
        {"a word no screen has: 65,535", other, 65535, false, other, false},
        {"a word no screen has: 1", other, 1, false, other, false},
        {"sent by another thread", other, other, true, other, false},
        {"a screen of another scale the system does not give the window", own, other, false, own, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RECT before{};
        dialog.GetWindowRect(&before);
        const RECT suggested{before.left + 10, before.top + 10, before.left + 10 + ::MulDiv(before.right - before.left, static_cast<int>(c.taken), static_cast<int>(own)),
                             before.top + 10 + ::MulDiv(before.bottom - before.top, static_cast<int>(c.taken), static_cast<int>(own))};
        RECT pointedAt = c.suggestedTaken ? suggested : elsewhere;
        screen.Set(dialog, c.system);
        const WPARAM word = MAKEWPARAM(c.word, c.word);
        if (c.fromAnotherThread)
        {
            std::atomic<bool> done{false};
            std::thread sender([&] {
                ::SendMessageW(dialog, WM_DPICHANGED, word, reinterpret_cast<LPARAM>(&pointedAt));
                done = true;
            });
            EXPECT_TRUE(WaitUntil([&] { return done.load(); }, &PumpPendingMessages));
            sender.join();
        }
        else
        {
            dialog.SendMessage(WM_DPICHANGED, word, reinterpret_cast<LPARAM>(&pointedAt));
        }
        EXPECT_EQ(ScaleForDpi(40, c.taken), TabHeight(dialog)) << "the tabs at the DPI taken";
        RECT now{};
        dialog.GetWindowRect(&now);
        const RECT expected = c.suggestedTaken ? suggested : RECT{before.left, before.top,
            before.left + ::MulDiv(before.right - before.left, static_cast<int>(c.taken), static_cast<int>(own)),
            before.top + ::MulDiv(before.bottom - before.top, static_cast<int>(c.taken), static_cast<int>(own))};
        EXPECT_TRUE(::EqualRect(&expected, &now)) << now.left << "," << now.top << "," << now.right << "," << now.bottom;

        // Back on the window's own screen, in its own place.
        screen.Set(dialog, own);
        RECT back = before;
        dialog.SendMessage(WM_DPICHANGED, MAKEWPARAM(own, own), reinterpret_cast<LPARAM>(&back));
        ::SetWindowPos(dialog, nullptr, before.left, before.top, before.right - before.left, before.bottom - before.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// WM_DPICHANGED sent or posted by another program: the real program, in a process of its own.
// Its word may name a DPI no screen has, and its rectangle lies in that program's memory (Wine
// hands the pointer on as it is): the window stays in place, at the DPI the system gives it,
// and goes on answering.
TEST_F(DpiTest, AChangeOfDpiFromAnotherProgramChangesNothing)
{
    CProcessDriver program(Quote(file->Path()));
    ASSERT_TRUE(program.Started());
    const HWND window = program.WaitForWindow(L"#32770", L"tolvane-dpi.xml - Tolvane", kProcessWaitMs);
    ASSERT_TRUE(window);
    RECT before{};
    ::GetWindowRect(window, &before);
    const RECT tabsBefore = ChildRect(window, IDC_TABMENU), pagesBefore = ChildRect(window, IDC_CONTENTS);
    const UINT other = RunDpi() == 144 ? 96 : 144;
    RECT here{0, 0, 1, 1};
    struct Case { const char* name; UINT dpi; bool posted; } const cases[] = {
        {"another screen's scale", other, false},
        {"another screen's scale, posted", other, true},
        {"8,000", 8000, false},
        {"65,535", 65535, false},
        {"1", 1, false},
        {"0, posted", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const WPARAM word = MAKEWPARAM(c.dpi, c.dpi);
        if (c.posted)
            ::PostMessageW(window, WM_DPICHANGED, word, reinterpret_cast<LPARAM>(&here));
        else
            ::SendMessageTimeoutW(window, WM_DPICHANGED, word, reinterpret_cast<LPARAM>(&here), SMTO_NORMAL, kWaitMs, nullptr);
        DWORD_PTR answer = 0;
        ASSERT_TRUE(::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &answer)) << "still answering";
        RECT now{};
        ::GetWindowRect(window, &now);
        EXPECT_TRUE(::EqualRect(&before, &now)) << now.left << "," << now.top << "," << now.right << "," << now.bottom;
        const RECT tabs = ChildRect(window, IDC_TABMENU), pages = ChildRect(window, IDC_CONTENTS);
        EXPECT_TRUE(::EqualRect(&tabsBefore, &tabs)) << "the tab menu";
        EXPECT_TRUE(::EqualRect(&pagesBefore, &pages)) << "the page area";
    }
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(2u, program.WaitForExit());
}

namespace
{
// The program's manifest, as the resource of this test program holds it (the same file).
std::string Manifest()
{
    const HMODULE module = ::GetModuleHandleW(nullptr);
    const HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    if (!resource)
        return std::string();
    return std::string(static_cast<const char*>(::LockResource(::LoadResource(module, resource))),
                       ::SizeofResource(module, resource));
}

// The text of the manifest's element `name`, lower-cased, without spaces.
std::string Setting(const std::string& manifest, const std::string& name)
{
    const size_t open = manifest.find("<" + name + " ");
    const size_t start = open == std::string::npos ? open : manifest.find('>', open);
    const size_t end = start == std::string::npos ? start : manifest.find("</" + name + ">", start);
    if (end == std::string::npos)
        return std::string();
    std::string text;
    for (char c : manifest.substr(start + 1, end - start - 1))
        if (c != ' ')
            text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}

// Windows takes the first awareness of the list that it knows; Windows 10 1607 knows no
// PerMonitorV2 and, given a dpiAwareness, reads no dpiAware. Each one Windows may take is one
// the window follows: per-monitor (it takes every change of DPI itself, and tells every window
// in it) or the system's. Windows 8.1 and 7 read dpiAware only: "true", the system's, since
// before Windows 10 1607 the system tells no window its own DPI.
TEST(Manifest, EveryAwarenessWindowsMayTakeIsOneTheWindowFollows)
{
    const std::string manifest = Manifest();
    ASSERT_FALSE(manifest.empty());
    EXPECT_EQ("true", Setting(manifest, "dpiAware"));
    const std::string list = Setting(manifest, "dpiAwareness");
    std::vector<std::string> awarenesses;
    for (size_t start = 0; start <= list.size();)
    {
        const size_t comma = std::min(list.find(',', start), list.size());
        awarenesses.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    const std::vector<std::string> followed = {"permonitorv2", "permonitor", "system"};
    for (const std::string& awareness : awarenesses)
        EXPECT_NE(followed.end(), std::find(followed.begin(), followed.end(), awareness)) << awareness;
    ASSERT_FALSE(awarenesses.empty());
    EXPECT_EQ("permonitorv2", awarenesses.front()) << "the best where Windows has it";
    const std::vector<std::string> known1607 = {"permonitor", "system"};
    EXPECT_NE(known1607.end(), std::find(known1607.begin(), known1607.end(), awarenesses.back()))
        << "Windows 10 1607 knows the last: " << awarenesses.back();
}

// The window under each awareness Windows may give it: laid out, drawn and its icons loaded at
// the DPI the system gives it then (96 for a window that is not DPI aware, whatever the screen),
// nothing cut. Wine makes windows of each awareness but version 2.
TEST_F(DpiTest, TheWindowFollowsEachAwarenessItMayGet)
{
    using SetAwarenessFunction = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const auto setAwareness = reinterpret_cast<SetAwarenessFunction>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    if (!setAwareness)
        GTEST_SKIP() << "awareness per thread from Windows 10 1607 on";
    struct Case { const char* name; DPI_AWARENESS_CONTEXT awareness; } const cases[] = {
        {"not DPI aware", DPI_AWARENESS_CONTEXT_UNAWARE},
        {"system DPI aware", DPI_AWARENESS_CONTEXT_SYSTEM_AWARE},
        {"per-monitor aware", DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE},
        {"per-monitor aware, version 2", DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const DPI_AWARENESS_CONTEXT before = setAwareness(c.awareness);
        if (!before)
            continue;
        {
            CDialogRun run(*document);
            ASSERT_TRUE(run.created);
            CMainDlg& dialog = run.dialog;
            // One screen: the system DPI, or 96 where the window is not DPI aware.
            const UINT dpi = c.awareness == DPI_AWARENESS_CONTEXT_UNAWARE ? 96 : RunDpi();
            EXPECT_EQ(dpi, GetWindowDpi(dialog));
            EXPECT_EQ(ScaleForDpi(40, dpi), TabHeight(dialog)) << "the tabs";
            ASSERT_TRUE(dialog.GetViewContainer().GetCurrentView());
            EXPECT_EQ(dpi, dialog.GetViewContainer().GetCurrentView()->GetDpi()) << "the page";
            EXPECT_EQ(GetSystemMetricForDpi(SM_CXSMICON, dpi), IconSize(dialog, false).cx) << "the icon";
            ExpectNothingCut(dialog, dpi);
        }
        setAwareness(before);
    }
}
