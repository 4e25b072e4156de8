#include "controls/TextTip.h"
#include <commctrl.h>
#include "drawing/ShortenedText.h"

namespace
{
// The most of a text a tip holds: far more than a screen shows.
const size_t kLongestTip = 1000;
// The one tool of a tip: the rectangle its text belongs to.
const UINT_PTR kTool = 1;

TOOLINFOW Tool(HWND owner)
{
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = owner;
    tool.uId = kTool;
    return tool;
}
}

void CTextTip::Show(HWND owner, const RECT& rect, const std::wstring& text, int width)
{
    Hide();
    if (!m_window)
    {
        m_window.Reset(::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                         nullptr, nullptr));
        if (!m_window)
            return;
    }
    ::SendMessageW(m_window, TTM_SETMAXTIPWIDTH, 0, width);
    std::wstring shown = Shortened(text, kLongestTip);
    m_owner = owner;
    TOOLINFOW tool = Tool(owner);
    tool.rect = rect;
    tool.lpszText = &shown[0];
    m_shown = ::SendMessageW(m_window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}

void CTextTip::Hide()
{
    if (!m_window || !m_shown)
        return;
    ::SendMessageW(m_window, TTM_POP, 0, 0);
    TOOLINFOW tool = Tool(m_owner);
    ::SendMessageW(m_window, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    m_shown = false;
}

void CTextTip::Relay(HWND owner, UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (!m_window)
        return;
    MSG relayed{owner, message, wParam, lParam, static_cast<DWORD>(::GetMessageTime()), {}};
    ::GetCursorPos(&relayed.pt);
    ::SendMessageW(m_window, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}
