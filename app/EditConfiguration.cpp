#include "app/EditConfiguration.h"
#include <shellapi.h>
#include <shlwapi.h>
#include "framework/SystemErrorText.h"

namespace
{
// Whether the file's type has an "edit" verb: asked first, as a failed attempt does not always
// say that there is none (Wine then tries to run the file itself).
bool TypeHasEditor(const std::wstring& path)
{
    const wchar_t* extension = ::PathFindExtensionW(path.c_str());
    if (!*extension)
        return false;
    DWORD size = 0;
    const HRESULT hr = ::AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_COMMAND, extension, L"edit", nullptr, &size);
    return (hr == S_OK || hr == S_FALSE) && size > 1;
}

// The shell's answer, as an error code; 0 on success.
DWORD Open(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // No box of the shell's own: a failure is told below, once.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = owner;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&info) ? ERROR_SUCCESS : ::GetLastError();
}
}

void EditConfiguration(HWND owner, const std::wstring& path)
{
    const DWORD error = TypeHasEditor(path) ? Open(owner, L"edit", path.c_str(), nullptr)
                                            : Open(owner, nullptr, L"notepad.exe", (L"\"" + path + L"\"").c_str());
    if (error == ERROR_SUCCESS || error == ERROR_CANCELLED)
        return;
    const std::wstring text = L"The configuration file could not be opened for editing.\n" + path + L": " +
                              SystemErrorText(error);
    ::MessageBoxW(owner, text.c_str(), L"Tolvane", MB_ICONERROR | MB_OK);
}
