#include "drawing/DrawingResources.h"
#include <algorithm>
#include <iterator>
#include "framework/Dpi.h"

namespace
{
// The description the fonts share; each caller fills in face, height, weight and slant.
LOGFONTW FontDescription(const wchar_t* face, LONG height, LONG weight, BYTE italic)
{
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfItalic = italic;
    font.lfCharSet = ANSI_CHARSET;
    font.lfOutPrecision = OUT_STROKE_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = DRAFT_QUALITY;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    ::lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return font;
}

// The selected tab is a touch lighter than plain bold.
const LONG kSelectedTabWeight = 698;
// A window is on one screen, and a process sees few scales: what a screen of another scale
// asked for stays while the window may come back to it.
const size_t kKeptDpis = 4;

bool SystemHighContrast()
{
    HIGHCONTRASTW setting{};
    setting.cbSize = sizeof(setting);
    return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(setting), &setting, 0) &&
           (setting.dwFlags & HCF_HIGHCONTRASTON);
}

bool (*highContrastQuery)() = &SystemHighContrast;
}

void CDrawingResources::SetHighContrastQuery(bool (*query)())
{
    highContrastQuery = query ? query : &SystemHighContrast;
}

bool CDrawingResources::Refresh()
{
    const bool highContrast = highContrastQuery();
    // In high contrast every colour is the system's, by what it is for.
    const auto colour = [highContrast](COLORREF fixed, int system) { return highContrast ? ::GetSysColor(system) : fixed; };
    const COLORREF line = colour(RGB(211, 211, 212), COLOR_WINDOWTEXT);
    const COLORREF previous[] = {pageBackColor, pageTextColor, tab.activeTextColor, tab.selectedTextColor,
                                 tab.backColor, tab.hotBackColor, tab.selectedBackColor, tab.hotTextColor,
                                 separator.textColor, notice.textColor, notice.linkColor, m_lineColor};

    pageBackColor = colour(RGB(251, 251, 252), COLOR_WINDOW);
    pageTextColor = colour(RGB(0, 0, 0), COLOR_WINDOWTEXT);
    tab.activeTextColor = colour(RGB(255, 255, 255), COLOR_BTNTEXT);
    tab.selectedTextColor = colour(RGB(0, 0, 0), COLOR_HIGHLIGHTTEXT);
    tab.backColor = colour(RGB(101, 128, 146), COLOR_BTNFACE);
    tab.hotBackColor = colour(RGB(121, 148, 176), COLOR_BTNFACE);
    // The selected tab merges with the page; in high contrast it is highlighted instead.
    tab.selectedBackColor = highContrast ? ::GetSysColor(COLOR_HIGHLIGHT) : pageBackColor;
    tab.hotTextColor = colour(tab.activeTextColor, COLOR_HOTLIGHT);
    separator.textColor = colour(RGB(181, 181, 182), COLOR_WINDOWTEXT);
    // Quieter than the buttons' text, yet as easy to read on the page (more than 4.5 : 1).
    notice.textColor = colour(RGB(87, 87, 92), COLOR_WINDOWTEXT);
    notice.linkColor = colour(RGB(0, 95, 184), COLOR_HOTLIGHT);
    m_lineColor = line;

    const COLORREF now[] = {pageBackColor, pageTextColor, tab.activeTextColor, tab.selectedTextColor,
                            tab.backColor, tab.hotBackColor, tab.selectedBackColor, tab.hotTextColor,
                            separator.textColor, notice.textColor, notice.linkColor, m_lineColor};
    const bool built = pageBackBrush && tab.backBrush && separator.linePen;
    if (built && highContrast == m_highContrast && std::equal(std::begin(now), std::end(now), std::begin(previous)))
        return false;
    m_highContrast = highContrast;
    pageBackBrush.Reset(::CreateSolidBrush(pageBackColor));
    tab.backBrush.Reset(::CreateSolidBrush(tab.backColor));
    separator.linePen.Reset(::CreatePen(PS_SOLID, 1, m_lineColor));
    return true;
}

CDrawingResources& CDrawingResources::Instance()
{
    // Built on first use; its destructor runs at process exit.
    static CDrawingResources instance;
    return instance;
}

CDrawingResources::CDrawingResources()
{
    Refresh();
}

// The members release themselves in reverse order of declaration: the fonts, the line pen, the
// tab brush, then the page brush.
CDrawingResources::~CDrawingResources() = default;

const CDrawingResources::Fonts& CDrawingResources::FontsAt(UINT dpi) const
{
    if (dpi == 0)
        dpi = kBaseDpi;
    const auto known = std::find_if(m_fonts.begin(), m_fonts.end(), [dpi](const Fonts& fonts) { return fonts.dpi == dpi; });
    if (known != m_fonts.end())
    {
        m_fonts.splice(m_fonts.begin(), m_fonts, known);
        return m_fonts.front();
    }
    if (m_fonts.size() >= kKeptDpis)
        m_fonts.pop_back();
    Fonts& fonts = m_fonts.emplace_front();
    fonts.dpi = dpi;
    LOGFONTW tabFont = FontDescription(L"Arial", -ScaleForDpi(16, dpi), FW_NORMAL, 255);
    fonts.tab.Reset(::CreateFontIndirectW(&tabFont));
    tabFont.lfItalic = 0;
    tabFont.lfWeight = kSelectedTabWeight;
    fonts.selectedTab.Reset(::CreateFontIndirectW(&tabFont));

    const LOGFONTW separatorFont = FontDescription(L"Calibri", -ScaleForDpi(13, dpi), FW_BOLD, 255);
    fonts.separator.Reset(::CreateFontIndirectW(&separatorFont));
    {
        CWindowDC screen(nullptr);
        CSelectObject font(screen, fonts.separator);
        SIZE extent{};
        ::GetTextExtentPoint32W(screen, L"ABC", 3, &extent);
        fonts.separatorCaptionHeight = extent.cy;
    }

    const LOGFONTW version = FontDescription(L"Arial", -ScaleForDpi(10, dpi), FW_NORMAL, 255);
    fonts.version.Reset(::CreateFontIndirectW(&version));

    LOGFONTW message = GetNonClientMetricsForDpi(dpi).lfMessageFont;
    fonts.notice.Reset(::CreateFontIndirectW(&message));
    message.lfUnderline = TRUE;
    fonts.noticeLink.Reset(::CreateFontIndirectW(&message));
    LOGFONTW example = FontDescription(L"Consolas", message.lfHeight, FW_NORMAL, 0);
    example.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    example.lfCharSet = DEFAULT_CHARSET;
    example.lfQuality = DEFAULT_QUALITY;
    fonts.example.Reset(::CreateFontIndirectW(&example));
    return fonts;
}
