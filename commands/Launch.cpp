#include "commands/Launch.h"
#include <shellapi.h>
#include <cstddef>
#include "commands/CommandEvents.h"
#include "config/CommandItem.h"

namespace
{

// What the shell's result must exceed to count as success.
constexpr INT_PTR kLastFailureResult = 32;

// Known failures, looked up in this order. The codes are system error codes.
struct LaunchError
{
    DWORD code;
    const wchar_t* format;  // "%s" stands for the entry's file
};

const LaunchError kLaunchErrors[] = {
    {ERROR_FILE_NOT_FOUND, L"The specified file (%s) was not found."},
    {ERROR_PATH_NOT_FOUND, L"The specified path (%s) was not found."},
    {ERROR_DDE_FAIL, L"The Dynamic Data Exchange (DDE) transaction failed."},
    {ERROR_NO_ASSOCIATION, L"There is no application associated with the given file name extension."},
    {ERROR_ACCESS_DENIED, L"Access to the specified file (%s) is denied."},
    {ERROR_DLL_NOT_FOUND, L"One of the library files necessary to run the application can't be found."},
    {ERROR_CANCELLED, L"The function prompted the user for additional information, but the user canceled the request."},
    {ERROR_NOT_ENOUGH_MEMORY, L"There is not enough memory to perform the specified action."},
    {ERROR_SHARING_VIOLATION, L"A sharing violation occurred."},
};

const LaunchError* FindLaunchError(DWORD code)
{
    for (const LaunchError& row : kLaunchErrors)
        if (row.code == code)
            return &row;
    return nullptr;
}

// The shell's own failure values, as the system error codes of the table.
DWORD FromShellFailure(INT_PTR value)
{
    switch (value)
    {
    case SE_ERR_FNF: return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF: return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED: return ERROR_ACCESS_DENIED;
    case SE_ERR_OOM: return ERROR_NOT_ENOUGH_MEMORY;
    case SE_ERR_SHARE: return ERROR_SHARING_VIOLATION;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC: return ERROR_NO_ASSOCIATION;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY: return ERROR_DDE_FAIL;
    case SE_ERR_DLLNOTFOUND: return ERROR_DLL_NOT_FOUND;
    default: return ERROR_SUCCESS;
    }
}

// The box text never exceeds this many characters, the terminating null included.
constexpr std::size_t kMessageCapacity = 360;

// Cuts the middle out of a text longer than `limit` and marks the cut with "...", so both the
// start of a path and its file name stay visible. Surrogate pairs are not split.
std::wstring ShortenInTheMiddle(const std::wstring& text, std::size_t limit)
{
    static const std::wstring kEllipsis = L"...";
    if (text.size() <= limit)
        return text;
    if (limit <= kEllipsis.size())
        return kEllipsis.substr(0, limit);
    const std::size_t keep = limit - kEllipsis.size();
    std::size_t headEnd = keep / 2;
    std::size_t tailStart = text.size() - (keep - headEnd);
    if (headEnd > 0 && IS_HIGH_SURROGATE(text[headEnd - 1]))
        --headEnd;
    if (IS_LOW_SURROGATE(text[tailStart]))
        ++tailStart;
    return text.substr(0, headEnd) + kEllipsis + text.substr(tailStart);
}

// The row's text with the file put in place of "%s" (no printf: a file name may hold "%").
std::wstring FormatLaunchError(const wchar_t* format, const std::wstring& file)
{
    static const std::wstring kPlaceholder = L"%s";
    std::wstring text = format;
    const std::size_t at = text.find(kPlaceholder);
    if (at == std::wstring::npos)
        return text;
    const std::size_t fixed = text.size() - kPlaceholder.size();
    const std::size_t room = kMessageCapacity - 1 > fixed ? kMessageCapacity - 1 - fixed : 0;
    return text.replace(at, kPlaceholder.size(), ShortenInTheMiddle(file, room));
}

// Starts a file through the shell with the shell's own error boxes suppressed, so that a
// failure arrives as a system error code for our table. True when the start succeeded.
// The thread's last error names the failure; where it is none of ours (some shells leave a
// less telling code there, such as a bad executable format for a file without an
// application), the shell's own failure value is translated instead.
bool ShellLaunch(const wchar_t* verb, const std::wstring& file, const wchar_t* parameters, DWORD& error)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    if (::ShellExecuteExW(&info))
        return true;
    error = ::GetLastError();
    if (!FindLaunchError(error))
        error = FromShellFailure(reinterpret_cast<INT_PTR>(info.hInstApp));
    return false;
}

}  // namespace

void ReportLaunchError(DWORD error, const std::wstring& text)
{
    if (const LaunchError* row = FindLaunchError(error))
    {
        const std::wstring message = FormatLaunchError(row->format, text);
        ::MessageBoxW(nullptr, message.c_str(), L"JumpListError", MB_ICONERROR);
    }
}

bool ReportLaunchResult(INT_PTR result, const std::wstring& text)
{
    if (result > kLastFailureResult)
        return true;
    if (result >= 0)
        ReportLaunchError(static_cast<DWORD>(result), text);
    return false;
}

void CCommandItem::Launch() const
{
    const wchar_t* verb = nullptr;
    const std::wstring* file = nullptr;
    const wchar_t* parameters = nullptr;
    switch (m_kind)
    {
    case ProgramItem:
        file = &m_program;
        parameters = m_operand.c_str();
        break;
    case ShellItem:
        verb = L"open";
        file = &m_operand;
        break;
    default:
        return;
    }

    DWORD error = ERROR_SUCCESS;
    if (!ShellLaunch(verb, *file, parameters, error))
    {
        ReportLaunchError(error, *file);
        return;
    }
    CommandExecuted().Fire();
}
