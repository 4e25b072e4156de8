#pragma once
#include <windows.h>

// Whether the process runs under Wine, which its ntdll tells by an export Windows does not have.
// Only for working round Wine's own faults: behaviour on Windows never depends on it.
inline bool RunsOnWine()
{
    static const bool onWine = [] {
        const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
    }();
    return onWine;
}
