#include "app/Startup.h"
#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <stdexcept>
#include "app/MainDlg.h"
#include "framework/AppModule.h"
#include "framework/Handles.h"

namespace
{
const size_t kPathCapacity = MAX_PATH;  // 259 characters and the terminator

// LocalFree for the argument vector.
struct CArgv
{
    int count = 0;
    wchar_t** values = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    ~CArgv() { if (values) ::LocalFree(values); }
};
}

std::wstring GetConfigPath()
{
    wchar_t path[kPathCapacity] = {};
    CArgv argv;
    if (argv.values && argv.count == 2)
    {
        const std::wstring argument = argv.values[1];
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
        std::unique_ptr<CConfig> config = LoadConfig();
        exitCode = Run(*config, showCommand);
    }
    catch (const std::exception& error)
    {
        ::MessageBoxA(nullptr, error.what(), "Error", MB_ICONERROR);
        exitCode = -1;
    }

    g_module.Term();
    return exitCode;
}
