#pragma once
#include <windows.h>
#include <iterator>
#include <string>

// The system's own words for an error code, without the line break it ends with; the code's
// number when the system has no text for it.
inline std::wstring SystemErrorText(DWORD error)
{
    wchar_t text[512] = {};
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                          text, static_cast<DWORD>(std::size(text)), nullptr);
    std::wstring reason(text, length);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' '))
        reason.pop_back();
    return reason.empty() ? L"The system's error " + std::to_wstring(error) + L"." : reason;
}
