#include "app/Startup.h"
#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <stdexcept>
#include <vector>
#include "app/MainDlg.h"
#include "framework/AppModule.h"
#include "framework/Handles.h"

namespace
{
const size_t kPathCapacity = MAX_PATH;  // 259 characters and the terminator
}

std::wstring GetConfigPath()
{
    wchar_t path[kPathCapacity] = {};
    int count = 0;
    const CUniqueHandle<wchar_t**, &::LocalFree> argv(::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (argv && count == 2)
    {
        const std::wstring argument = argv.Get()[1];
        if (argument.size() >= kPathCapacity)
            throw std::runtime_error("Configuration path too long");
        argument.copy(path, argument.size());
    }
    else
    {
        ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(kPathCapacity));
        ::PathRenameExtensionW(path, L".xml");
    }
    return path;
}

void SetTolvaneDir()
{
    static const wchar_t kVariable[] = L"TOLVANE_DIR";
    if (::GetEnvironmentVariableW(kVariable, nullptr, 0) > 1)
        return;
    std::vector<wchar_t> path(MAX_PATH);
    DWORD length = 0;
    while ((length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) >= path.size())
        path.resize(path.size() * 2);
    std::wstring folder(path.data(), length);
    const size_t slash = folder.find_last_of(L'\\');
    if (length == 0 || slash == std::wstring::npos)
        return;
    folder.resize(slash);
    ::SetEnvironmentVariableW(kVariable, folder.c_str());
}

std::unique_ptr<CConfig> LoadConfig()
{
    return std::make_unique<CConfig>(GetConfigPath());
}

int StartTolvane(HINSTANCE instance, int showCommand)
{
    CComInit com;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    g_module.Init(instance);

    int exitCode = -1;
    try
    {
        SetTolvaneDir();
        std::unique_ptr<CConfig> config = LoadConfig();
        // What the file lost is told before the window opens with the rest.
        const std::wstring warning = config->GetReport().Text();
        if (!warning.empty())
            ::MessageBoxW(nullptr, warning.c_str(), L"Tolvane", MB_ICONWARNING | MB_OK);
        exitCode = Run(*config, showCommand);
    }
    catch (const CLoadError& error)
    {
        // The message stays word for word on the first line; the second says where.
        const std::wstring text = error.Message() + (error.Where().empty() ? L"" : L"\n" + error.Where());
        ::MessageBoxW(nullptr, text.c_str(), L"Error", MB_ICONERROR);
        exitCode = -1;
    }
    catch (const std::exception& error)
    {
        ::MessageBoxA(nullptr, error.what(), "Error", MB_ICONERROR);
        exitCode = -1;
    }

    g_module.Term();
    return exitCode;
}
