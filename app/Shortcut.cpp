#include "app/Shortcut.h"
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <cwchar>
#include "framework/Handles.h"

namespace
{
// Longer than any argument list a shortcut holds (the command line's bound).
constexpr int kLongestArguments = 32768;
}

std::optional<CShortcut> ReadShortcut(const std::wstring& path)
{
    CComPtr<IShellLinkW> link;
    CComPtr<IPersistFile> file;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link))) ||
        FAILED(link.QueryInterface(&file)) || FAILED(file->Load(path.c_str(), STGM_READ)))
        return std::nullopt;
    // Both say so in flags a button does not have.
    CComPtr<IShellLinkDataList> data;
    DWORD flags = 0;
    if (SUCCEEDED(link.QueryInterface(&data)) && SUCCEEDED(data->GetFlags(&flags)) &&
        (flags & (SLDF_HAS_DARWINID | SLDF_RUNAS_USER)))
        return std::nullopt;
    CShortcut shortcut;
    wchar_t target[MAX_PATH] = {};
    if (link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH) != S_OK || !target[0])
        return std::nullopt;
    shortcut.target = target;
    std::wstring arguments(kLongestArguments, L'\0');
    if (SUCCEEDED(link->GetArguments(&arguments[0], kLongestArguments)))
        shortcut.arguments.assign(arguments.c_str());
    wchar_t folder[MAX_PATH] = {};
    if (SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH)))
        shortcut.folder = folder;
    wchar_t icon[MAX_PATH] = {};
    if (SUCCEEDED(link->GetIconLocation(icon, MAX_PATH, &shortcut.iconIndex)))
        shortcut.iconPath = icon;
    return shortcut;
}
