#include "app/SystemLibraries.h"
#include <windows.h>
#include <delayimp.h>
#include <atomic>
#include <string>
#include "framework/SystemErrorText.h"
#include "framework/SystemLibrary.h"

namespace
{

std::wstring Widened(const char* text)
{
    std::wstring wide;
    for (; text && *text; ++text)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));  // library and function names are ASCII
    return wide;
}

std::wstring CouldNotLoad(const char* library, DWORD error)
{
    return L"Windows could not load " + Widened(library) + L", a system library Tolvane needs: " + SystemErrorText(error);
}

// The box, once, whichever thread comes first; the program then ends as after any error box.
[[noreturn]] void EndWithBox(const std::wstring& text)
{
    static std::atomic<bool> shown{false};
    if (shown.exchange(true))
        ::Sleep(INFINITE);  // the first one's box is up, and it ends the program
    ::MessageBoxW(nullptr, text.c_str(), L"Error", MB_ICONERROR | MB_SETFOREGROUND);
    ::ExitProcess(static_cast<UINT>(-1));
}

// A library the program imports when first used: from the system folder, by its full path. The
// helper is never left to look for one itself, where a system without the default search
// folders would look beside the program first.
FARPROC WINAPI BeforeDelayLoad(unsigned notice, PDelayLoadInfo info)
{
    if (notice != dliNotePreLoadLibrary)
        return nullptr;
    const HMODULE library = SystemLibrary(Widened(info->szDll).c_str());
    if (!library)
        EndWithBox(CouldNotLoad(info->szDll, ::GetLastError()));
    return reinterpret_cast<FARPROC>(library);
}

FARPROC WINAPI DelayLoadFailed(unsigned notice, PDelayLoadInfo info)
{
    if (notice == dliFailLoadLib)
        EndWithBox(CouldNotLoad(info->szDll, info->dwLastError));
    if (notice == dliFailGetProc)
    {
        const std::wstring function = info->dlp.fImportByName ? Widened(info->dlp.szProcName)
                                                               : L"function " + std::to_wstring(info->dlp.dwOrdinal);
        EndWithBox(L"Windows could not find " + function + L" in " + Widened(info->szDll) +
                   L", a system library Tolvane needs.");
    }
    return nullptr;
}

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);

}  // namespace

// The delay-load helper asks these before it loads a library, and when a load fails. MSVC's
// helper declares them constant, MinGW's not.
#ifdef _MSC_VER
extern "C" const PfnDliHook __pfnDliNotifyHook2 = &BeforeDelayLoad;
extern "C" const PfnDliHook __pfnDliFailureHook2 = &DelayLoadFailed;
#else
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = &BeforeDelayLoad;
PfnDliHook __pfnDliFailureHook2 = &DelayLoadFailed;
}
#endif

void UseSystemLibrariesOnly()
{
    // Windows 8 and later, and Windows 7 with its update of 2011; without it, the current
    // folder at least leaves the search, and the program's own imports still come by full path.
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto setDefault = kernel ? reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void*>(
                                         ::GetProcAddress(kernel, "SetDefaultDllDirectories")))
                                   : nullptr;
    if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        ::SetDllDirectoryW(L"");
}
