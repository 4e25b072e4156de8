#include "drawing/ShortenedText.h"
#include "framework/Characters.h"

std::wstring Shortened(const std::wstring& text, size_t count)
{
    if (text.size() <= count)
        return text;
    return text.substr(0, LengthOfWholeCharacters(text, count)) + L"\x2026";
}
