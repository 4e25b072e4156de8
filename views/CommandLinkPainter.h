#pragma once
#include <windows.h>
#include <uxtheme.h>
#include <memory>
#include <string>
#include <string_view>
#include "framework/Handles.h"

// How an entry is drawn: the theme's command-link states, in its numbering.
enum class LinkState : int
{
    Normal = 1,
    Hot = 2,
    Pressed = 3,
    Defaulted = 5,  // the focused entry of a page that has the keyboard
};

// What one command link shows. The texts are drawn exactly as written: an "&" is a character.
struct LinkContent
{
    std::wstring_view name;
    std::wstring_view note;
    const std::wstring* origin;  // a second line naming where the entry comes from; null: none
    enum Picture { Glyph, Icon, Waiting } picture;  // Waiting: an icon is on its way, its room kept
    HICON icon;                                     // with Icon; not owned
};

// Draws entries as command links: with the window's theme, its command-link parts and fonts;
// without one, the classic button face, frame and message fonts. Everything is measured at the
// DPI it is given.
class CCommandLinkPainter
{
public:
    // Opens the theme of `window` at `dpi` (again, after a theme or DPI change) and makes the
    // fonts at it.
    void Open(HWND window, UINT dpi);

    // The square size an entry's icon is drawn at.
    int IconSize() const { return m_iconSize; }
    bool Themed() const { return m_theme != nullptr; }
    // The fonts of the names and of the notes.
    HFONT NameFont() const { return m_nameFont ? m_nameFont->Get() : nullptr; }
    HFONT NoteFont() const { return m_noteFont ? m_noteFont->Get() : nullptr; }

    // A command-link font of `window`'s theme asked at `dpi` (TMT_FONT, TMT_BODYFONT), as the
    // theme answers it; false where it has none.
    using ThemeFontQuery = bool (*)(HWND window, UINT dpi, int property, LOGFONTW& font);
    // Where the fonts come from: the system's theme for the DPI, unless another source is given
    // (null gives the system's back), as where Wine's answers differ from Windows'.
    static void SetThemeFontQuery(ThemeFontQuery query);

    // One command link over `rect`, clipped to it. The default link (a page's focused one while
    // the page has the keyboard) has a frame of its own in the classic look.
    void Draw(HDC dc, const RECT& rect, const LinkContent& content, LinkState state, bool isDefault,
              bool focusMark) const;
    // Whether the name or the note would not show whole in a link over `rect`.
    bool IsCut(HDC dc, const RECT& rect, const LinkContent& content) const;

private:
    using CThemeHandle = CUniqueHandle<HTHEME, &::CloseThemeData>;

    // Where the picture and the texts go in a link over `rect`, before the texts are measured.
    struct Layout
    {
        RECT picture;  // its left and top; the size is the picture's
        SIZE pictureSize;
        RECT text;     // the name's rectangle; the lines below start at its top
    };
    Layout LayoutFor(const RECT& rect, const LinkContent& content, LinkState state) const;
    // The classic button face and frame; the rectangle inside the default frame.
    RECT DrawClassicFace(HDC dc, const RECT& rect, LinkState state, bool isDefault) const;
    // The name, the origin and the note; the name's line height.
    int DrawTexts(HDC dc, const RECT& rect, const LinkContent& content, COLORREF colour) const;
    void DrawPicture(HDC dc, const Layout& layout, int nameHeight, const LinkContent& content, LinkState state) const;

    CThemeHandle m_theme;  // at the page's DPI, for its parts
    int m_stroke = 2;      // of the arrow drawn without a theme
    int m_iconSize = 32;
    int m_margin = 6;
    int m_classicGlyph = 17;
    // The theme's command-link fonts at the page's DPI; without a theme, the message font, bold
    // for the name. Shared by the pages that draw with the same.
    std::shared_ptr<const CFontHandle> m_nameFont;
    std::shared_ptr<const CFontHandle> m_noteFont;
};
