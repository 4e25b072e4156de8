#include "views/CommandLinkPainter.h"
#include <vssym32.h>
#include <algorithm>
#include "controls/ShortenedText.h"
#include "framework/Dpi.h"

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
const UINT kOriginFormat = kNameFormat;
const UINT kNoteFormat = DT_TOP | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;

int Length(const std::wstring& text)
{
    return static_cast<int>(text.size());
}

// `text`, or as much of it as `count` characters and an ellipsis (held in `cut`): a character
// takes a pixel at least, so a text of any length is measured and drawn in bounded time.
const std::wstring& Bounded(const std::wstring& text, size_t count, std::wstring& cut)
{
    if (text.size() <= count)
        return text;
    cut = Shortened(text, count);
    return cut;
}

// The content with its texts bounded by what a link over `rect` can show: the name and origin
// one line each, the note as many lines as the height holds, a line taking 8 pixels at least.
struct CBoundedContent
{
    CBoundedContent(const LinkContent& content, const RECT& rect)
        : width(static_cast<size_t>(std::max<LONG>(0, rect.right - rect.left))),
          lines(static_cast<size_t>(std::max<LONG>(0, rect.bottom - rect.top)) / 8 + 1),
          shown{Bounded(content.name, width, name), Bounded(content.note, width * lines, note),
                content.origin ? &Bounded(*content.origin, width, origin) : nullptr, content.picture, content.icon}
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

DTTOPTS BodyFont(DWORD flags = 0)
{
    DTTOPTS options{};
    options.dwSize = sizeof(options);
    options.dwFlags = DTT_FONTPROP | flags;
    options.iFontPropId = TMT_BODYFONT;
    return options;
}
}

void CCommandLinkPainter::Open(HWND window, UINT dpi)
{
    m_theme.Reset(::OpenThemeData(window, L"BUTTON"));
    m_dpi = dpi;
    m_iconSize = ScaleForDpi(kIconSize, dpi);
    m_margin = ScaleForDpi(kMargin, dpi);
    m_classicGlyph = ScaleForDpi(kClassicGlyph, dpi);
    NONCLIENTMETRICSW metrics = GetNonClientMetricsForDpi(dpi);
    m_messageFont.Reset(::CreateFontIndirectW(&metrics.lfMessageFont));
    metrics.lfMessageFont.lfWeight = FW_BOLD;
    m_boldFont.Reset(::CreateFontIndirectW(&metrics.lfMessageFont));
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

int CCommandLinkPainter::NameHeight(HDC dc, const RECT& text, const LinkContent& content, LinkState state) const
{
    if (m_theme)
    {
        RECT extent{};
        ::GetThemeTextExtent(m_theme.Get(), dc, BP_COMMANDLINK, static_cast<int>(state), content.name.c_str(),
                             Length(content.name), kNameFormat, &text, &extent);
        return extent.bottom - extent.top;
    }
    CSelectObject font(dc, m_boldFont);
    RECT measured = text;
    return ::DrawTextW(dc, content.name.c_str(), Length(content.name), &measured, kNameFormat | DT_CALCRECT);
}

void CCommandLinkPainter::Draw(HDC dc, const RECT& rect, const LinkContent& content, LinkState state,
                               bool isDefault, bool focusMark) const
{
    CSavedDC saved(dc);
    ::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    const CBoundedContent bounded(content, rect);
    if (m_theme)
        DrawThemed(dc, rect, bounded.shown, state, focusMark);
    else
        DrawClassic(dc, rect, bounded.shown, state, isDefault, focusMark);
}

void CCommandLinkPainter::DrawThemed(HDC dc, const RECT& rect, const LinkContent& content, LinkState state,
                                     bool focusMark) const
{
    HTHEME theme = m_theme.Get();
    const int part = BP_COMMANDLINK;
    const int themeState = static_cast<int>(state);
    // The page behind, painted first, shows through the frame's rounded corners.
    ::DrawThemeBackground(theme, dc, part, themeState, &rect, nullptr);

    const Layout layout = LayoutFor(rect, content, state);
    // The theme's fonts where it has them; the message font where it has none.
    CSelectObject fallback(dc, m_messageFont);
    RECT text = layout.text;
    const int nameHeight = NameHeight(dc, text, content, state);
    ::DrawThemeText(theme, dc, part, themeState, content.name.c_str(), Length(content.name), kNameFormat, 0, &text);
    text.top += nameHeight;
    if (content.origin)
    {
        DTTOPTS options = BodyFont();
        ::DrawThemeTextEx(theme, dc, part, themeState, content.origin->c_str(), Length(*content.origin), kOriginFormat,
                          &text, &options);
        RECT line = text;
        DTTOPTS measure = BodyFont(DTT_CALCRECT);
        ::DrawThemeTextEx(theme, dc, part, themeState, content.origin->c_str(), Length(*content.origin),
                          kOriginFormat | DT_CALCRECT, &line, &measure);
        text.top = line.bottom;
    }
    DTTOPTS options = BodyFont();
    ::DrawThemeTextEx(theme, dc, part, themeState, content.note.c_str(), Length(content.note), kNoteFormat, &text,
                      &options);

    DrawPicture(dc, layout, nameHeight, content, state);

    if (focusMark)
    {
        // The focus mark keeps a push button's margins.
        MARGINS margins{};
        ::GetThemeMargins(theme, dc, BP_PUSHBUTTON, themeState, TMT_CONTENTMARGINS, nullptr, &margins);
        RECT mark{rect.left + margins.cxLeftWidth, rect.top + margins.cyTopHeight, rect.right - margins.cxRightWidth,
                  rect.bottom - margins.cyBottomHeight};
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::SetBkColor(dc, RGB(255, 255, 255));
        ::DrawFocusRect(dc, &mark);
    }
}

void CCommandLinkPainter::DrawClassic(HDC dc, const RECT& rect, const LinkContent& content, LinkState state,
                                      bool isDefault, bool focusMark) const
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

    const Layout layout = LayoutFor(rect, content, state);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    RECT text = layout.text;
    int nameHeight = 0;
    {
        CSelectObject font(dc, m_boldFont);
        nameHeight = ::DrawTextW(dc, content.name.c_str(), Length(content.name), &text, kNameFormat);
    }
    text.top += nameHeight + kClassicNoteGap;
    CSelectObject font(dc, m_messageFont);
    if (content.origin)
        text.top += ::DrawTextW(dc, content.origin->c_str(), Length(*content.origin), &text, kOriginFormat);
    ::DrawTextW(dc, content.note.c_str(), Length(content.note), &text, kNoteFormat);

    DrawPicture(dc, layout, nameHeight, content, state);

    if (focusMark)
    {
        ::InflateRect(&face, -2, -2);
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::SetBkColor(dc, RGB(255, 255, 255));
        ::DrawFocusRect(dc, &face);
    }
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
    const int stroke = std::max(1, ScaleForDpi(2, m_dpi));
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
    const int bottom = layout.text.bottom;
    CSelectObject fallback(dc, m_messageFont);
    RECT name{};
    RECT note{};
    if (m_theme)
    {
        const RECT unbounded{0, 0, 0x3FFFFFFF, 0x3FFFFFFF};
        ::GetThemeTextExtent(m_theme.Get(), dc, BP_COMMANDLINK, CMDLS_NORMAL, content.name.c_str(), Length(content.name),
                             DT_SINGLELINE | DT_NOPREFIX, &unbounded, &name);
        note = RECT{0, 0, width, 0};
        DTTOPTS measure = BodyFont(DTT_CALCRECT);
        ::DrawThemeTextEx(m_theme.Get(), dc, BP_COMMANDLINK, CMDLS_NORMAL, content.note.c_str(), Length(content.note),
                          kNoteFormat | DT_CALCRECT, &note, &measure);
    }
    else
    {
        {
            CSelectObject font(dc, m_boldFont);
            ::DrawTextW(dc, content.name.c_str(), Length(content.name), &name, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        }
        note = RECT{0, 0, width, 0};
        ::DrawTextW(dc, content.note.c_str(), Length(content.note), &note, kNoteFormat | DT_CALCRECT);
    }
    const int lines = (name.bottom - name.top) + (content.origin ? name.bottom - name.top : 0);
    return name.right - name.left > width || note.right - note.left > width ||
           layout.text.top + lines + (note.bottom - note.top) > bottom;
}
