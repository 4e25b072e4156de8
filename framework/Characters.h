#pragma once
// Character classes of the program's text rules, one definition each.
#include <cstddef>
#include <string>
#include <string_view>

// White space as the C library counts it in its "C" locale: space, tab, line feed, vertical
// tab, form feed, carriage return.
inline bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// The two halves of a UTF-16 surrogate pair.
inline bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// How much of the first `count` units of text can be kept without ending on half a character.
inline std::size_t LengthOfWholeCharacters(std::wstring_view text, std::size_t count)
{
    if (count >= text.size())
        return text.size();
    return count > 0 && IsHighSurrogate(text[count - 1]) ? count - 1 : count;
}
