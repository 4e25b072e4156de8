#include "drawing/ShortenedText.h"
#include "framework/Characters.h"

std::wstring Shortened(std::wstring_view text, size_t count)
{
    if (text.size() <= count)
        return std::wstring(text);
    return std::wstring(text.substr(0, LengthOfWholeCharacters(text, count))) + L"\x2026";
}
