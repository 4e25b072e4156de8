#include "framework/DialogDpi.h"

void DisableDialogDpiScaling(HWND dialog)
{
    using SetDialogDpiChangeBehaviorFunction = BOOL(WINAPI*)(HWND, int, int);
    constexpr int kDisableAll = 1;  // DDC_DISABLE_ALL
    static const auto setBehavior = [] {
        const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        return user32 ? reinterpret_cast<SetDialogDpiChangeBehaviorFunction>(
                            reinterpret_cast<void*>(::GetProcAddress(user32, "SetDialogDpiChangeBehavior")))
                      : nullptr;
    }();
    if (setBehavior)
        setBehavior(dialog, kDisableAll, kDisableAll);
}

void CDialogFont::Init(HWND dialog, UINT layoutDpi)
{
    m_layoutDpi = layoutDpi;
    if (HFONT font = reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0)))
        ::GetObjectW(font, sizeof(m_layoutFont), &m_layoutFont);
}

void CDialogFont::Apply(HWND dialog, UINT dpi, std::initializer_list<int> controls)
{
    HFONT font = nullptr;
    if (dpi != m_layoutDpi && m_layoutFont.lfHeight != 0)
    {
        LOGFONTW scaled = m_layoutFont;
        scaled.lfHeight = ::MulDiv(m_layoutFont.lfHeight, static_cast<int>(dpi), static_cast<int>(m_layoutDpi));
        font = ::CreateFontIndirectW(&scaled);
    }
    HFONT shown = font ? font : reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0));
    for (int id : controls)
        ::SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(shown), FALSE);
    // The controls hold the new one before the old one goes.
    m_font.Reset(font);
}
