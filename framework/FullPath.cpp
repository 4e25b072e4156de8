#include "framework/FullPath.h"
#include <windows.h>
#include "framework/FilledText.h"

std::wstring FullPath(const std::wstring& path)
{
    const std::wstring full =
        FilledText([&](wchar_t* buffer, DWORD size) { return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
    // The system's short names all have a tilde: a path without one is in its long form already.
    // Asking would look up every folder of the path, a millisecond or two under Wine.
    if (full.empty() || full.find(L'~') == std::wstring::npos)
        return full;
    const std::wstring longForm =
        FilledText([&](wchar_t* buffer, DWORD size) { return ::GetLongPathNameW(full.c_str(), buffer, size); });
    return longForm.empty() ? full : longForm;
}
