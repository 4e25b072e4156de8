#include "app/FullPath.h"
#include <windows.h>
#include <algorithm>

namespace
{
// What a system call that fills a buffer gives: it answers the length written, or the size it
// needs when the buffer is too small, or 0 on failure. Empty on failure.
template <class Fill>
std::wstring FilledBuffer(Fill fill)
{
    std::wstring text(std::max<DWORD>(fill(nullptr, 0), 1), L'\0');
    const DWORD length = fill(&text[0], static_cast<DWORD>(text.size()));
    text.resize(length < text.size() ? length : 0);
    return text;
}
}

std::wstring FullPath(const std::wstring& path)
{
    const std::wstring full = FilledBuffer(
        [&](wchar_t* buffer, DWORD size) { return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
    if (full.empty())
        return path;
    // The system's short names all have a tilde: a path without one is in its long form already.
    // Asking would look up every folder of the path, a millisecond or two under Wine.
    if (full.find(L'~') == std::wstring::npos)
        return full;
    const std::wstring longForm =
        FilledBuffer([&](wchar_t* buffer, DWORD size) { return ::GetLongPathNameW(full.c_str(), buffer, size); });
    return longForm.empty() ? full : longForm;
}
