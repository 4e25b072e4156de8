#include "framework/SystemLibrary.h"
#include <string>

HMODULE SystemLibrary(const wchar_t* name)
{
    if (const HMODULE loaded = ::GetModuleHandleW(name))
        return loaded;
    // Named by the manifest: the loader finds it in the side-by-side store before any folder.
    ACTCTX_SECTION_KEYED_DATA redirection{};
    redirection.cbSize = sizeof(redirection);
    if (::FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, name, &redirection))
        return ::LoadLibraryW(name);
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    const std::wstring path = std::wstring(folder, length) + L"\\" + name;
    // The library's own libraries are looked for beside it first, in the system folder too.
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
