#include "controls/ShortenedText.h"
#include <windows.h>

std::wstring Shortened(const std::wstring& text, size_t count)
{
    if (text.size() <= count)
        return text;
    std::wstring shown = text.substr(0, count);
    if (!shown.empty() && IS_HIGH_SURROGATE(shown.back()))
        shown.pop_back();
    return shown + L"\x2026";
}
