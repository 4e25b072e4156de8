#include "tests/app/TestShell.h"
#include <windows.h>
#include <shlobj.h>
#include <cstring>
#include "framework/Handles.h"

bool WriteShortcut(const std::wstring& path, const std::wstring& target, const std::wstring& arguments,
                   const std::wstring& folder, const std::wstring& icon, int iconIndex)
{
    CComPtr<IShellLinkW> link;
    CComPtr<IPersistFile> file;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link))) ||
        FAILED(link.QueryInterface(&file)))
        return false;
    link->SetPath(target.c_str());
    link->SetArguments(arguments.c_str());
    link->SetWorkingDirectory(folder.c_str());
    if (!icon.empty())
        link->SetIconLocation(icon.c_str(), iconIndex);
    return SUCCEEDED(file->Save(path.c_str(), TRUE));
}

HGLOBAL DropOf(const std::vector<std::wstring>& paths)
{
    std::wstring list;
    for (const std::wstring& path : paths)
        list += path + L'\0';
    list += L'\0';
    HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto* drop = memory ? static_cast<DROPFILES*>(::GlobalLock(memory)) : nullptr;
    if (!drop)
        return memory;
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(drop + 1, list.data(), list.size() * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    return memory;
}
