// The command links' fonts at a DPI: the theme's, as it gives them where it answers at the DPI
// asked, scaled from the system's DPI where it does not.
#include <windows.h>
#include <uxtheme.h>
#include <vssym32.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include "framework/Dpi.h"
#include "tests/controls/HostWindow.h"
#include "views/CommandLinkPainter.h"

namespace
{
LONG HeightOf(HFONT font)
{
    LOGFONTW description{};
    ::GetObjectW(font, sizeof(description), &description);
    return description.lfHeight;
}

struct Host
{
    CHostWindow window;
    Host() { window.Create(nullptr, RECT{0, 0, 300, 200}, L"links", WS_POPUP); }
    ~Host() { window.DestroyWindow(); }
};

// Names 12 pixels high at 96 DPI, notes 10.
LONG Designed(int property, UINT dpi)
{
    return -::MulDiv(property == TMT_FONT ? 12 : 10, static_cast<int>(dpi), static_cast<int>(kBaseDpi));
}

// Windows from 1703 on: the theme for a DPI answers at that DPI.
bool AtTheDpiAsked(HWND, UINT dpi, int property, LOGFONTW& font)
{
    font.lfHeight = Designed(property, dpi);
    return true;
}

// Wine, and every system without themes for a DPI: the answer is at the system DPI.
bool AtTheSystemsDpi(HWND, UINT, int property, LOGFONTW& font)
{
    font.lfHeight = Designed(property, GetSystemDpi());
    return true;
}

bool NoSuchFont(HWND, UINT, int, LOGFONTW&)
{
    return false;
}

// Without a theme the links take the message font, and there is no theme's answer to test.
bool Themed(HWND window)
{
    CCommandLinkPainter probe;
    probe.Open(window, GetSystemDpi());
    return probe.Themed();
}

struct CThemeFontsFrom
{
    explicit CThemeFontsFrom(CCommandLinkPainter::ThemeFontQuery query) { CCommandLinkPainter::SetThemeFontQuery(query); }
    ~CThemeFontsFrom() { CCommandLinkPainter::SetThemeFontQuery(nullptr); }
};
}

// What the prefix's own theme answers: the fonts grow with the DPI, once.
TEST(CommandLinkPainter, TheThemesFontsGrowWithTheDpiOnce)
{
    Host host;
    if (!Themed(host.window))
        GTEST_SKIP() << "no theme";
    CCommandLinkPainter atSystem;
    atSystem.Open(host.window, GetSystemDpi());
    const LONG name = std::abs(HeightOf(atSystem.NameFont())), note = std::abs(HeightOf(atSystem.NoteFont()));
    for (const UINT dpi : {2 * GetSystemDpi(), GetSystemDpi() * 3 / 2})
    {
        CCommandLinkPainter painter;
        painter.Open(host.window, dpi);
        const auto expected = [&](LONG height) { return ::MulDiv(height, static_cast<int>(dpi), static_cast<int>(GetSystemDpi())); };
        EXPECT_NEAR(expected(name), std::abs(HeightOf(painter.NameFont())), 1) << dpi << ": names";
        EXPECT_NEAR(expected(note), std::abs(HeightOf(painter.NoteFont())), 1) << dpi << ": notes";
    }
}

TEST(CommandLinkPainter, FontsAreTheThemesAtTheDpiOrScaledWhereItAnswersAtTheSystems)
{
    Host host;
    if (!Themed(host.window))
        GTEST_SKIP() << "no theme";
    struct Case { const char* name; CCommandLinkPainter::ThemeFontQuery query; } const cases[] = {
        {"a theme that answers at the DPI asked: as given", &AtTheDpiAsked},
        {"a theme that answers at the system's DPI: scaled", &AtTheSystemsDpi},
    };
    for (const Case& c : cases)
    {
        CThemeFontsFrom source(c.query);
        for (const UINT dpi : {GetSystemDpi(), 144u, 192u, 120u})
        {
            CCommandLinkPainter painter;
            painter.Open(host.window, dpi);
            EXPECT_EQ(Designed(TMT_FONT, dpi), HeightOf(painter.NameFont())) << c.name << " at " << dpi << ": names";
            EXPECT_EQ(Designed(TMT_BODYFONT, dpi), HeightOf(painter.NoteFont())) << c.name << " at " << dpi << ": notes";
        }
    }
    // A theme without the fonts: the message font of the DPI.
    CThemeFontsFrom source(&NoSuchFont);
    for (const UINT dpi : {GetSystemDpi(), 144u})
    {
        CCommandLinkPainter painter;
        painter.Open(host.window, dpi);
        EXPECT_EQ(GetNonClientMetricsForDpi(dpi).lfMessageFont.lfHeight, HeightOf(painter.NameFont())) << dpi;
    }
}
