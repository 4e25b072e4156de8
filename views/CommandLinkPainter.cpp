#include "views/CommandLinkPainter.h"
#include <vssym32.h>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include "drawing/ShortenedText.h"
#include "framework/Dpi.h"
#include "framework/SystemLibrary.h"

namespace
{
// At 96 DPI: the room between the picture and the texts, and around them without a theme.
const int kMargin = 6;
const int kIconSize = 32;
// The arrow drawn without a theme.
const int kClassicGlyph = 17;
// Without a theme the note starts this far below the name.
const int kClassicNoteGap = 2;

// The name stays on one line, cut with an ellipsis; the note breaks into lines.
const UINT kNameFormat = DT_TOP | DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;
// A word wider than a line (a long address) breaks where the line ends.
const UINT kNoteFormat = DT_TOP | DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

int Length(std::wstring_view text)
{
    return static_cast<int>(text.size());
}

// `text`, or as much of it as `count` characters and an ellipsis (held in `cut`): a character
// takes a pixel at least, so a text of any length is measured and drawn in bounded time.
std::wstring_view Bounded(std::wstring_view text, size_t count, std::wstring& cut)
{
    if (text.size() <= count)
        return text;
    cut = Shortened(text, count);
    return cut;
}

const std::wstring* Bounded(const std::wstring* text, size_t count, std::wstring& cut)
{
    if (!text || text->size() <= count)
        return text;
    cut = Shortened(*text, count);
    return &cut;
}

// The content with its texts bounded by what a link over `rect` can show: the name and origin
// one line each, the note as many lines as the height holds, a line taking 8 pixels at least.
struct CBoundedContent
{
    CBoundedContent(const LinkContent& content, const RECT& rect)
        : width(static_cast<size_t>(std::max<LONG>(0, rect.right - rect.left))),
          lines(static_cast<size_t>(std::max<LONG>(0, rect.bottom - rect.top)) / 8 + 1),
          shown{Bounded(content.name, width, name), Bounded(content.note, width * lines, note),
                Bounded(content.origin, width, origin), content.picture, content.icon}
    {
    }
    size_t width;
    size_t lines;
    std::wstring name, note, origin;
    LinkContent shown;
};

// Restores the device context's clipping, mode and colours when it leaves scope.
class CSavedDC
{
public:
    explicit CSavedDC(HDC dc) : m_dc(dc), m_saved(::SaveDC(dc)) {}
    ~CSavedDC() { if (m_saved) ::RestoreDC(m_dc, m_saved); }
    CSavedDC(const CSavedDC&) = delete;
    CSavedDC& operator=(const CSavedDC&) = delete;

private:
    HDC m_dc;
    int m_saved;
};

// The window's theme for its DPI where the system draws themes at any DPI (Windows 10 1703 and
// later), else the system's.
HTHEME OpenThemeAtDpi(HWND window, const wchar_t* classes, UINT dpi)
{
    using OpenThemeDataForDpiFunction = HTHEME(WINAPI*)(HWND, LPCWSTR, UINT);
    static const auto openThemeDataForDpi = [] {
        const HMODULE uxtheme = SystemLibrary(L"uxtheme.dll");
        return uxtheme ? reinterpret_cast<OpenThemeDataForDpiFunction>(
                             reinterpret_cast<void*>(::GetProcAddress(uxtheme, "OpenThemeDataForDpi")))
                       : nullptr;
    }();
    return openThemeDataForDpi ? openThemeDataForDpi(window, classes, dpi) : ::OpenThemeData(window, classes);
}

bool SystemThemeFont(HWND window, UINT dpi, int property, LOGFONTW& font)
{
    const CUniqueHandle<HTHEME, &::CloseThemeData> theme(OpenThemeAtDpi(window, L"BUTTON", dpi));
    CWindowDC screen(nullptr);
    return theme && SUCCEEDED(::GetThemeFont(theme, screen, BP_COMMANDLINK, CMDLS_NORMAL, property, &font));
}

CCommandLinkPainter::ThemeFontQuery themeFontQuery = &SystemThemeFont;

// Whether the theme answers at the DPI it is asked for, as Windows does from 1703 on: measured
// once, since Wine's theme for a DPI answers at the system's, and so does every theme where the
// system has none for a DPI. -1: not measured yet.
int answersAtDpi = -1;

bool AnswersAtDpi(HWND window)
{
    if (answersAtDpi < 0)
    {
        const UINT system = GetSystemDpi();
        LOGFONTW atSystem{}, atTwice{};
        answersAtDpi = themeFontQuery(window, system, TMT_FONT, atSystem) &&
                       themeFontQuery(window, 2 * system, TMT_FONT, atTwice) && atSystem.lfHeight != 0 &&
                       std::abs(atTwice.lfHeight) >= std::abs(atSystem.lfHeight) * 3 / 2;
    }
    return answersAtDpi != 0;
}

// A font of the window's command-link theme at `dpi`: as the theme gives it where it answers at
// the DPI asked, else its answer at the system's DPI scaled; `fallback` where it has none.
LOGFONTW ThemeFont(HWND window, int property, const LOGFONTW& fallback, UINT dpi)
{
    LOGFONTW font = fallback;
    if (!themeFontQuery(window, dpi, property, font))
        return fallback;
    const UINT system = GetSystemDpi();
    if (dpi != system && !AnswersAtDpi(window))
        font.lfHeight = ::MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(system));
    return font;
}

// The font so described, one for every page that draws with it: a page is a window and there
// may be thousands, against 10,000 GDI objects a process. It goes with the last page using it.
std::shared_ptr<const CFontHandle> SharedFont(LOGFONTW description)
{
    // What follows the face's name is no part of the description.
    const size_t face = ::lstrlenW(description.lfFaceName);
    std::fill(description.lfFaceName + face, description.lfFaceName + LF_FACESIZE, L'\0');
    static std::map<std::string, std::weak_ptr<const CFontHandle>> fonts;
    const std::string key(reinterpret_cast<const char*>(&description), sizeof(description));
    if (std::shared_ptr<const CFontHandle> known = fonts[key].lock())
        return known;
    for (auto entry = fonts.begin(); entry != fonts.end();)
        entry = entry->second.expired() && entry->first != key ? fonts.erase(entry) : std::next(entry);
    auto font = std::make_shared<const CFontHandle>(::CreateFontIndirectW(&description));
    fonts[key] = font;
    return font;
}
}

void CCommandLinkPainter::SetThemeFontQuery(ThemeFontQuery query)
{
    themeFontQuery = query ? query : &SystemThemeFont;
    answersAtDpi = -1;
}

void CCommandLinkPainter::Open(HWND window, UINT dpi)
{
    m_theme.Reset(OpenThemeAtDpi(window, L"BUTTON", dpi));
    m_stroke = std::max(1, ScaleForDpi(2, dpi));
    m_iconSize = ScaleForDpi(kIconSize, dpi);
    m_margin = ScaleForDpi(kMargin, dpi);
    m_classicGlyph = ScaleForDpi(kClassicGlyph, dpi);
    NONCLIENTMETRICSW metrics = GetNonClientMetricsForDpi(dpi);
    if (m_theme)
    {
        // The theme's fonts where it has them; the message font where it has none.
        m_nameFont = SharedFont(ThemeFont(window, TMT_FONT, metrics.lfMessageFont, dpi));
        m_noteFont = SharedFont(ThemeFont(window, TMT_BODYFONT, metrics.lfMessageFont, dpi));
    }
    else
    {
        m_noteFont = SharedFont(metrics.lfMessageFont);
        metrics.lfMessageFont.lfWeight = FW_BOLD;
        m_nameFont = SharedFont(metrics.lfMessageFont);
    }
}

CCommandLinkPainter::Layout CCommandLinkPainter::LayoutFor(const RECT& rect, const LinkContent& content,
                                                           LinkState state) const
{
    Layout layout{};
    RECT inner = rect;
    if (m_theme)
    {
        ::GetThemeBackgroundContentRect(m_theme.Get(), nullptr, BP_COMMANDLINK, static_cast<int>(state), &rect, &inner);
    }
    else
    {
        ::InflateRect(&inner, -m_margin, -m_margin);
        inner.bottom += m_margin - kClassicNoteGap;
    }
    SIZE size{m_iconSize, m_iconSize};
    if (content.picture == LinkContent::Glyph)
    {
        size = SIZE{m_classicGlyph, m_classicGlyph};
        if (m_theme)
            ::GetThemePartSize(m_theme.Get(), nullptr, BP_COMMANDLINKGLYPH, static_cast<int>(state), nullptr, TS_DRAW,
                               &size);
    }
    layout.picture = inner;
    layout.pictureSize = size;
    layout.text = inner;
    if (size.cx)
        layout.text.left += size.cx + m_margin;
    return layout;
}

void CCommandLinkPainter::Draw(HDC dc, const RECT& rect, const LinkContent& content, LinkState state,
                               bool isDefault, bool focusMark) const
{
    CSavedDC saved(dc);
    ::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    const CBoundedContent bounded(content, rect);
    const int themeState = static_cast<int>(state);
    RECT face = rect;
    COLORREF textColour = ::GetSysColor(COLOR_BTNTEXT);
    if (m_theme)
    {
        // The page behind, painted first, shows through the frame's rounded corners.
        ::DrawThemeBackground(m_theme.Get(), dc, BP_COMMANDLINK, themeState, &rect, nullptr);
        ::GetThemeColor(m_theme.Get(), BP_COMMANDLINK, themeState, TMT_TEXTCOLOR, &textColour);
    }
    else
    {
        face = DrawClassicFace(dc, rect, state, isDefault);
    }

    const Layout layout = LayoutFor(rect, bounded.shown, state);
    const int nameHeight = DrawTexts(dc, layout.text, bounded.shown, textColour);
    DrawPicture(dc, layout, nameHeight, bounded.shown, state);

    if (focusMark)
    {
        RECT mark = face;
        if (m_theme)
        {
            // The focus mark keeps a push button's margins.
            MARGINS margins{};
            ::GetThemeMargins(m_theme.Get(), dc, BP_PUSHBUTTON, themeState, TMT_CONTENTMARGINS, nullptr, &margins);
            mark = RECT{rect.left + margins.cxLeftWidth, rect.top + margins.cyTopHeight,
                        rect.right - margins.cxRightWidth, rect.bottom - margins.cyBottomHeight};
        }
        else
        {
            ::InflateRect(&mark, -2, -2);
        }
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::SetBkColor(dc, RGB(255, 255, 255));
        ::DrawFocusRect(dc, &mark);
    }
}

RECT CCommandLinkPainter::DrawClassicFace(HDC dc, const RECT& rect, LinkState state, bool isDefault) const
{
    RECT face = rect;
    if (isDefault)
    {
        // The default link of a dialog: a frame around the face.
        CSelectObject pen(dc, ::GetStockObject(DC_PEN));
        CSelectObject brush(dc, ::GetSysColorBrush(COLOR_BTNFACE));
        ::SetDCPenColor(dc, ::GetSysColor(COLOR_WINDOWFRAME));
        ::Rectangle(dc, face.left, face.top, face.right, face.bottom);
        ::InflateRect(&face, -1, -1);
    }
    if (state == LinkState::Hot || state == LinkState::Pressed)
        ::DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (state == LinkState::Pressed ? DFCS_PUSHED : 0));
    else
        ::FillRect(dc, &face, ::GetSysColorBrush(COLOR_BTNFACE));
    return face;
}

int CCommandLinkPainter::DrawTexts(HDC dc, const RECT& rect, const LinkContent& content, COLORREF colour) const
{
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, colour);
    RECT text = rect;
    int nameHeight = 0;
    {
        CSelectObject font(dc, *m_nameFont);
        nameHeight = ::DrawTextW(dc, content.name.data(), Length(content.name), &text, kNameFormat);
    }
    text.top += nameHeight + (m_theme ? 0 : kClassicNoteGap);
    CSelectObject font(dc, *m_noteFont);
    if (content.origin)
        text.top += ::DrawTextW(dc, content.origin->c_str(), Length(*content.origin), &text, kNameFormat);
    // Whole lines of the note only: a line cut through its letters cannot be read, and the
    // tooltip shows the whole note. A last line that lacks no more than its descent is drawn
    // whole, in the margin below.
    TEXTMETRICW metrics{};
    if (::GetTextMetricsW(dc, &metrics) && metrics.tmHeight > 0 && text.bottom > text.top)
    {
        const LONG lines = (text.bottom - text.top + metrics.tmDescent) / metrics.tmHeight;
        text.bottom = text.top + lines * metrics.tmHeight;
    }
    ::DrawTextW(dc, content.note.data(), Length(content.note), &text, kNoteFormat);
    return nameHeight;
}

void CCommandLinkPainter::DrawPicture(HDC dc, const Layout& layout, int nameHeight, const LinkContent& content,
                                      LinkState state) const
{
    // The picture stands in the middle of the name's line.
    const SIZE size = layout.pictureSize;
    RECT at = layout.picture;
    const int lineHeight = std::min<int>(nameHeight, at.bottom - at.top);
    if (size.cy < lineHeight)
        at.top += (lineHeight - size.cy) / 2;
    switch (content.picture)
    {
    case LinkContent::Waiting:
        return;  // drawn when it comes
    case LinkContent::Icon:
        ::DrawIconEx(dc, at.left, at.top, content.icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
        return;
    case LinkContent::Glyph:
        break;
    }
    RECT glyph{at.left, at.top, at.left + size.cx, at.top + size.cy};
    if (m_theme)
    {
        ::DrawThemeBackground(m_theme.Get(), dc, BP_COMMANDLINKGLYPH, static_cast<int>(state), &glyph, nullptr);
        return;
    }
    // An arrow pointing right, in the colour of links.
    const int stroke = m_stroke;
    CPenHandle pen(::CreatePen(PS_SOLID, stroke, ::GetSysColor(state == LinkState::Hot ? COLOR_HOTLIGHT : COLOR_HIGHLIGHT)));
    CSelectObject select(dc, pen);
    const int middle = (glyph.top + glyph.bottom) / 2;
    const int inset = size.cx / 6;
    const POINT shaft[] = {{glyph.left + inset, middle}, {glyph.right - inset, middle}};
    const POINT head[] = {{glyph.right - size.cx / 2, glyph.top + inset},
                          {glyph.right - inset, middle},
                          {glyph.right - size.cx / 2, glyph.bottom - inset}};
    ::Polyline(dc, shaft, 2);
    ::Polyline(dc, head, 3);
}

bool CCommandLinkPainter::IsCut(HDC dc, const RECT& rect, const LinkContent& whole) const
{
    const CBoundedContent bounded(whole, rect);
    const LinkContent& content = bounded.shown;
    if (content.name.size() < whole.name.size() || content.note.size() < whole.note.size())
        return true;
    const Layout layout = LayoutFor(rect, content, LinkState::Normal);
    const int width = layout.text.right - layout.text.left;
    RECT name{};
    RECT note{0, 0, width, 0};
    {
        CSelectObject font(dc, *m_nameFont);
        ::DrawTextW(dc, content.name.data(), Length(content.name), &name, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    }
    CSelectObject font(dc, *m_noteFont);
    ::DrawTextW(dc, content.note.data(), Length(content.note), &note, kNoteFormat | DT_CALCRECT);
    const int lines = (name.bottom - name.top) * (content.origin ? 2 : 1) + (m_theme ? 0 : kClassicNoteGap);
    return name.right - name.left > width || note.right - note.left > width ||
           layout.text.top + lines + (note.bottom - note.top) > layout.text.bottom;
}
