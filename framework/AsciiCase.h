#pragma once
// Case folding of A to Z only: other letters keep their case, whatever the locale says.
#include <string>
#include <string_view>

namespace AsciiCase
{
inline wchar_t ToLower(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

inline std::wstring ToLower(std::wstring text)
{
    for (wchar_t& c : text)
        c = ToLower(c);
    return text;
}

inline std::wstring ToLower(std::wstring_view text)
{
    return ToLower(std::wstring(text));
}

inline bool EqualChars(wchar_t a, wchar_t b) { return ToLower(a) == ToLower(b); }

inline bool Equal(const wchar_t* a, size_t aLength, const wchar_t* b, size_t bLength)
{
    if (aLength != bLength)
        return false;
    for (size_t i = 0; i < aLength; ++i)
    {
        if (!EqualChars(a[i], b[i]))
            return false;
    }
    return true;
}

inline bool Equal(const std::wstring& a, const std::wstring& b)
{
    return Equal(a.data(), a.size(), b.data(), b.size());
}
}
