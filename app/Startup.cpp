#include "app/Startup.h"
#include <commctrl.h>
#include <shlwapi.h>
#include <cstdlib>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>
#include "app/ConfigSource.h"
#include "framework/FullPath.h"
#include "app/CheckCommand.h"
#include "app/FileInstance.h"
#include "app/LoadMessages.h"
#include "app/MainDlg.h"
#include "app/Settings.h"
#include "framework/AppModule.h"
#include "framework/FilledText.h"
#include "framework/Handles.h"

namespace
{
const size_t kPathCapacity = MAX_PATH;  // 259 characters and the terminator
}

std::wstring ProgramFileName()
{
    return FilledText([](wchar_t* buffer, DWORD size) { return ::GetModuleFileNameW(nullptr, buffer, size); });
}

std::wstring GetDefaultConfigPath(const std::wstring& programName)
{
    // The extension as the shell finds it: from the last dot of the name, unless a blank follows.
    const wchar_t* extension = ::PathFindExtensionW(programName.c_str());
    return programName.substr(0, static_cast<size_t>(extension - programName.c_str())) + L".xml";
}

std::wstring ChooseConfigPath(const wchar_t* argument, const std::wstring& programName)
{
    const std::wstring path = argument ? argument : GetDefaultConfigPath(programName);
    if (path.size() >= kPathCapacity)
        throw std::runtime_error("Configuration path too long");
    return path;
}

std::wstring GetConfigPath()
{
    // The runtime's arguments: asking the shell for them would load it before the first paint.
    return ChooseConfigPath(__argc == 2 && __wargv ? __wargv[1] : nullptr, ProgramFileName());
}

void SetTolvaneDir()
{
    static const wchar_t kVariable[] = L"TOLVANE_DIR";
    if (::GetEnvironmentVariableW(kVariable, nullptr, 0) > 1)
        return;
    std::wstring folder = ProgramFileName();
    const size_t slash = folder.find_last_of(L'\\');
    if (slash == std::wstring::npos)
        return;
    // A drive's root keeps its backslash: "E:" alone means the current folder on E:.
    const bool driveRoot = slash == 2 && folder[1] == L':';
    folder.resize(driveRoot ? slash + 1 : slash);
    ::SetEnvironmentVariableW(kVariable, folder.c_str());
}

std::wstring WholePath(const std::wstring& path)
{
    const std::wstring full = FullPath(path);
    return full.empty() ? path : full;
}

std::wstring GetPageFile(const std::wstring& configPath)
{
    const std::wstring file = WholePath(configPath);
    const std::wstring beside = WholePath(GetDefaultConfigPath(ProgramFileName()));
    const bool same = ::CompareStringOrdinal(file.c_str(), static_cast<int>(file.size()), beside.c_str(),
                                             static_cast<int>(beside.size()), TRUE) == CSTR_EQUAL;
    return same ? std::wstring() : file;
}

std::wstring WindowTitle(const std::wstring& pageFile)
{
    static const wchar_t kProgram[] = L"Tolvane";
    if (pageFile.empty())
        return kProgram;
    return pageFile.substr(pageFile.find_last_of(L"\\/") + 1) + L" - " + kProgram;
}

namespace
{
// The error box of a start that fails: the message stays word for word on the first line; a
// load message says where on the second.
int ShowStartError(const std::exception& error)
{
    const std::wstring text = LoadMessages::FailureText(error);
    ::MessageBoxW(nullptr, text.c_str(), L"Error", MB_ICONERROR);
    return -1;
}

int OpenWindow(HINSTANCE instance, int showCommand, const std::wstring& path)
{
    try
    {
        // The file is read while COM, the common controls and the window are made: one that
        // cannot be read leaves Run with its error before the window is shown.
        CConfigSource document(path, CConfigSource::InBackground{});
        CComInit com;
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&controls);
        g_module.Init(instance);
        const auto terminate = ScopeExit([] { g_module.Term(); });
        CSettings& settings = GetSettings();
        const std::wstring pageFile = GetPageFile(path);
        settings.SetPageFile(pageFile);
        settings.Load();
        return Run(document, showCommand, WindowTitle(pageFile));
    }
    catch (const std::exception& error)
    {
        return ShowStartError(error);
    }
}
}

int StartTolvane(HINSTANCE instance, int showCommand)
{
    // The runtime's arguments: asking the shell for them would load it before the first paint.
    const std::vector<std::wstring> arguments(__wargv ? __wargv + std::min(__argc, 1) : nullptr,
                                              __wargv ? __wargv + __argc : nullptr);
    if (const std::optional<CheckRequest> check = CheckRequested(arguments))
    {
        SetTolvaneDir();
        CComInit com;
        const CheckOutcome outcome = CheckConfiguration(*check);
        PrintForCheck(outcome.text);
        return outcome.exitCode;
    }
    std::wstring path;
    try
    {
        SetTolvaneDir();
        path = GetConfigPath();
    }
    catch (const std::exception& error)
    {
        return ShowStartError(error);
    }
    // A file already open in this session: its window comes to the front instead, before
    // anything of this process's own is made or read.
    CFileInstance file(WholePath(path));
    if (!file.Claim())
        return 0;
    return OpenWindow(instance, showCommand, path);
}
