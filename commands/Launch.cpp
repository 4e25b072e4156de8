#include "commands/Launch.h"
#include <shellapi.h>
#include <shlwapi.h>
#include <cstddef>
#include <cwchar>
#include <functional>
#include <utility>
#include "commands/CommandEvents.h"
#include "icons/IconCache.h"
#include "config/CommandItem.h"
#include "framework/Characters.h"
#include "framework/FullPath.h"
#include "framework/RunsOnWine.h"
#include "framework/SystemErrorText.h"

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

// The box's first line never exceeds this many characters, the terminating null included.
constexpr std::size_t kMessageCapacity = 360;
// The most characters of a button's name, or of a file in the second line, that the box shows.
constexpr std::size_t kMostNameShown = 100;
constexpr std::size_t kMostFileShown = 200;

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
    const std::size_t headEnd = LengthOfWholeCharacters(text, keep / 2);
    std::size_t tailStart = text.size() - (keep - keep / 2);
    if (IsLowSurrogate(text[tailStart]))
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

// The shell call every start goes through.
ShellExecuteFunction& CurrentShellExecute()
{
    static ShellExecuteFunction function = ::ShellExecuteExW;
    return function;
}

// A command line holds at most this many characters, its terminating null left out.
constexpr std::size_t kMostCommandLineCharacters = 32766;
// What the shell adds around a program: quotes and the blank before the arguments.
constexpr std::size_t kProgramQuotingCharacters = 3;
// The shell takes file and folder names shorter than this (Wine's overruns its stack on longer ones).
constexpr std::size_t kPathCapacity = MAX_PATH;
// A current folder holds at most this many characters: room is kept for the backslash the
// system puts at its end and for the terminating null. Wine starts a program in the Windows
// folder when given a longer one.
constexpr std::size_t kLongestStartFolder = MAX_PATH - 2;

// An address is handed on in a buffer of at most this many characters, the terminating null
// included (the shell's longest address, 2,083 characters).
constexpr std::size_t kAddressCapacity = 2084;

// Wine's shell copies an address into a smaller buffer and overruns its stack past about 1,000
// characters; there addresses keep to the path limit.
std::size_t AddressCapacity()
{
    return RunsOnWine() ? kPathCapacity : kAddressCapacity;
}

const wchar_t kAddressTooLong[] = L"The address (%s) is too long to open.";
const wchar_t kCommandTooLong[] = L"The command of (%s) is too long: Windows runs commands of at most 32,766 characters.";
const wchar_t kCouldNotStart[] = L"Windows could not start %s: ";
const wchar_t kCouldNotOpen[] = L"Windows could not open %s: ";

HWND TopLevel(HWND window)
{
    return window ? ::GetAncestor(window, GA_ROOT) : nullptr;
}

// The launch error box, modal to the launching window: while it is up the window takes no
// clicks, so a failing button cannot stack boxes behind it. The first line says what failed,
// the second which button, since a page may hold many.
void ShowLaunchBox(const std::wstring& what, const std::wstring& which, HWND owner)
{
    const std::wstring message = what + L"\n" + which;
    ::MessageBoxW(owner, message.c_str(), L"JumpListError", MB_ICONERROR);
}

std::wstring ButtonName(const CCommandItem& item)
{
    return L"\"" + ShortenInTheMiddle(std::wstring(item.Name()), kMostNameShown) + L"\"";
}

// Says which button a box is about, with the file in place of "%s": "it" when the first line
// names the file already, otherwise the file itself.
std::wstring WhichButton(const CCommandItem& item, const std::wstring& file)
{
    return L"The button " + ButtonName(item) + (item.m_kind == ProgramItem ? L" starts " : L" opens ") + file + L".";
}

// A failure to start `file`: the table's text where the code has a row, otherwise the
// system's own reason, so that no failure goes unreported. `which(object)` is the second line.
void ReportLaunchError(DWORD error, const std::wstring& file, bool isProgram,
                       const std::function<std::wstring(const std::wstring&)>& which, HWND owner)
{
    if (const LaunchError* row = FindLaunchError(error))
    {
        const bool namesFile = std::wcsstr(row->format, L"%s") != nullptr;
        ShowLaunchBox(FormatLaunchError(row->format, file),
                      which(namesFile ? std::wstring(L"it") : ShortenInTheMiddle(file, kMostFileShown)), owner);
        return;
    }
    const std::wstring reason = error == ERROR_SUCCESS ? L"the system gave no reason." : SystemErrorText(error);
    ShowLaunchBox(FormatLaunchError(isProgram ? kCouldNotStart : kCouldNotOpen, file) + reason, which(L"it"), owner);
}

void ReportLaunchError(DWORD error, const CCommandItem& item, const std::wstring& file, HWND owner)
{
    ReportLaunchError(
        error, file, item.m_kind == ProgramItem, [&item](const std::wstring& object) { return WhichButton(item, object); },
        owner);
}

// A relative path made whole from Tolvane's current folder, where its target was found and
// where the guide says it is looked for: the shell would look in the button's start folder (dir)
// first. Empty for any other path.
std::wstring WholeIfRelative(const std::wstring& path)
{
    return path.empty() || !::PathIsRelativeW(path.c_str()) ? std::wstring() : FullPath(path);
}

// Whether a folder can be a program's current folder: it exists, and is short enough.
bool IsUsableStartFolder(const std::wstring& folder)
{
    const std::wstring full = FullPath(folder);
    std::size_t length = full.size();
    if (length > 0 && full.back() == L'\\')
        --length;
    const DWORD attributes = ::GetFileAttributesW(full.c_str());
    return length > 0 && length <= kLongestStartFolder && attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Starts a file through the shell with the shell's own error boxes suppressed, so that a
// failure arrives as a system error code for our table. The launch waits for the shell to
// finish handing over (Tolvane may close right after). True when the start succeeded.
// The thread's last error names the failure; where it is none of ours (some shells leave a
// less telling code there, such as a bad executable format for a file without an
// application), the shell's own failure value is translated instead when it is one of ours.
bool ShellLaunch(const wchar_t* verb, const std::wstring& file, const wchar_t* parameters,
                 const std::wstring& folder, HWND owner, DWORD& error)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = owner;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters;
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (CurrentShellExecute()(&info))
        return true;
    error = ::GetLastError();
    if (FindLaunchError(error))
        return false;
    const INT_PTR shellValue = reinterpret_cast<INT_PTR>(info.hInstApp);
    if (const DWORD translated = FromShellFailure(shellValue))
        error = translated;
    else if (error == ERROR_SUCCESS && shellValue > 0 && shellValue <= kLastFailureResult)
        error = static_cast<DWORD>(shellValue);  // the shell's older values are system error codes
    return false;
}

// Starts an entry with the given verb (null: the default action). Refuses, with its box, a
// command past the system's limits before the shell sees it. True when it started.
bool Start(const CCommandItem& item, const wchar_t* verb, HWND window)
{
    const HWND owner = TopLevel(window);
    std::wstring file;     // what the boxes name
    std::wstring written;  // what the shell is given, when not the file
    std::wstring found;    // a program: where it is
    const wchar_t* parameters = nullptr;
    std::size_t commandLength = 0;
    switch (item.m_kind)
    {
    case ProgramItem:
        // A program named without a folder is counted, and named in the boxes, at the path it
        // was found at (App Paths or the search path): the longest the command line may hold,
        // and what the page shows. The shell is given the name as written, so that it adds the
        // folders of an App Paths registration's Path value, where such programs find their
        // libraries. One in a relative folder is given whole, as it was found.
        found = item.TargetPath();
        written = WholeIfRelative(found);
        if (!written.empty())
            found = written;
        else
            written = item.Program();
        file = found.empty() ? std::wstring(item.Program()) : found;
        parameters = item.Operand().data();  // the command's end
        commandLength = file.size() + item.Operand().size() + kProgramQuotingCharacters;
        break;
    case ShellItem:
        if (!verb)
            verb = L"open";
        file = item.Operand();
        if (!item.IsAddress())
            written = WholeIfRelative(item.TargetPath());
        commandLength = item.Operand().size();
        break;
    default:
        return false;
    }

    if (commandLength > kMostCommandLineCharacters)
    {
        ShowLaunchBox(FormatLaunchError(kCommandTooLong, file), WhichButton(item, L"it"), owner);
        return false;
    }
    if (item.IsAddress() ? file.size() >= AddressCapacity() : file.size() >= kPathCapacity)
    {
        if (item.IsAddress())
            ShowLaunchBox(FormatLaunchError(kAddressTooLong, file), WhichButton(item, L"it"), owner);
        else
            ReportLaunchError(ERROR_PATH_NOT_FOUND, item, file, owner);
        return false;
    }
    if (item.m_kind == ProgramItem && found.empty())
    {
        ReportLaunchError(ERROR_FILE_NOT_FOUND, item, file, owner);
        return false;
    }
    const std::wstring folder(item.Folder());
    if (!folder.empty() && !IsUsableStartFolder(folder))
    {
        ShowLaunchBox(FormatLaunchError(FindLaunchError(ERROR_PATH_NOT_FOUND)->format, folder),
                      L"It is the start folder (dir) of the button " + ButtonName(item) + L".", owner);
        return false;
    }

    DWORD error = ERROR_SUCCESS;
    if (!ShellLaunch(verb, written.empty() ? file : written, parameters, folder, owner, error))
    {
        ReportLaunchError(error, item, file, owner);
        return false;
    }
    return true;
}

}  // namespace

CShellExecuteScope::CShellExecuteScope(ShellExecuteFunction function)
    : m_previous(std::exchange(CurrentShellExecute(), function))
{
}

CShellExecuteScope::~CShellExecuteScope()
{
    CurrentShellExecute() = m_previous;
}

std::wstring CommandLineOf(const CCommandItem& item)
{
    if (item.m_kind != ProgramItem)
        return std::wstring(item.Operand());
    const std::wstring program(item.Program());
    if (program.find(L' ') == std::wstring::npos)
        return program + std::wstring(item.Operand());
    return L"\"" + program + L"\"" + std::wstring(item.Operand());
}

bool CCommandItem::Launch(HWND owner) const
{
    if (!Start(*this, nullptr, owner))
        return false;
    CommandExecuted().Fire();
    return true;
}

bool LaunchAsAdministrator(const CCommandItem& item, HWND owner)
{
    if (item.m_kind != ProgramItem || !Start(item, L"runas", owner))
        return false;
    CommandExecuted().Fire();
    return true;
}

bool OpenFileLocation(const CCommandItem& item, HWND owner)
{
    // Where the icon's fetch found it, when it has; otherwise looked for now.
    std::wstring target;
    if (!IconCache::KnownTarget(item, &target))
        target = item.TargetPath();
    if (target.empty())
        return false;
    const std::wstring full = FullPath(target);
    if (full.empty() || full.size() >= kPathCapacity)
        return false;
    const std::wstring explorer = L"explorer.exe";
    const std::wstring parameters = L"/select,\"" + full + L"\"";
    DWORD error = ERROR_SUCCESS;
    if (!ShellLaunch(nullptr, explorer, parameters.c_str(), std::wstring(), TopLevel(owner), error))
    {
        const std::wstring which = L"It was to show where the target of the button " + ButtonName(item) + L" lies.";
        ReportLaunchError(error, explorer, true, [&which](const std::wstring&) { return which; }, TopLevel(owner));
    }
    return true;
}
