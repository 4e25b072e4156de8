/*
 * Runs a program as a child process, polls for its top-level windows, answers its message boxes
 * and collects its exit code. One process handle, held from constructor to destructor, ties this
 * together: window searches filter by its process id, and waits end when it exits. Two helpers
 * write a configuration file or a copy of the program to disk and delete it on destruction, so a
 * copy must outlive the process run from it, as Windows won't delete a running executable.
 */
#include "tests/app/ProcessDriver.h"
#include <fstream>

namespace
{
struct FindData
{
    DWORD processId;
    const wchar_t* className;
    const wchar_t* title;
    HWND found;
};

// Returning TRUE continues the enumeration; FALSE stops it at the first match. A null class name
// or title matches any window.
BOOL CALLBACK FindWindowOfProcess(HWND window, LPARAM param)
{
    auto* data = reinterpret_cast<FindData*>(param);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != data->processId || !::IsWindowVisible(window))
        return TRUE;
    wchar_t text[256] = {};
    if (data->className)
    {
        ::GetClassNameW(window, text, 256);
        if (lstrcmpW(text, data->className) != 0)
            return TRUE;
    }
    if (data->title)
    {
        ::GetWindowTextW(window, text, 256);
        if (lstrcmpW(text, data->title) != 0)
            return TRUE;
    }
    data->found = window;
    return FALSE;
}
}

std::wstring Quote(const std::wstring& argument)
{
    return L"\"" + argument + L"\"";
}

std::wstring CProcessDriver::TestFolder()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // Keeps the trailing separator: "C:\t\a.exe" gives "C:\t\". With no separator, npos + 1 wraps
    // to 0 and the result is empty.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring CProcessDriver::ProgramPath()
{
    return TestFolder() + L"Tolvane.exe";
}

CProcessDriver::CProcessDriver(const std::wstring& arguments, const std::wstring& program,
                               const std::wstring& currentFolder)
{
    std::wstring commandLine = Quote(program);
    if (!arguments.empty())
        commandLine += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // CreateProcessW may modify the command line, so it needs a writable buffer. On failure the
    // handles are zeroed, which the destructor and WaitForExit test for.
    if (!::CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                          currentFolder.empty() ? nullptr : currentFolder.c_str(), &startup, &m_process))
        m_process = {};
}

CProcessDriver::~CProcessDriver()
{
    if (m_process.hProcess)
    {
        // A zero timeout only polls. Termination is asynchronous, hence the second wait.
        if (::WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
        {
            ::TerminateProcess(m_process.hProcess, 1);
            ::WaitForSingleObject(m_process.hProcess, 5000);
        }
        ::CloseHandle(m_process.hThread);
        ::CloseHandle(m_process.hProcess);
    }
}

HWND CProcessDriver::FindWindow(const wchar_t* className, const wchar_t* title) const
{
    FindData data{m_process.dwProcessId, className, title, nullptr};
    ::EnumWindows(FindWindowOfProcess, reinterpret_cast<LPARAM>(&data));
    return data.found;
}

HWND CProcessDriver::WaitForWindow(const wchar_t* className, const wchar_t* title, DWORD timeoutMs) const
{
    const DWORD start = ::GetTickCount();
    do
    {
        if (HWND found = FindWindow(className, title))
            return found;
        // Doubles as the 20 ms pause between searches and gives up early once the process has
        // exited.
        if (::WaitForSingleObject(m_process.hProcess, 20) == WAIT_OBJECT_0)
            return nullptr;
    } while (::GetTickCount() - start < timeoutMs);
    return nullptr;
}

std::wstring CProcessDriver::MessageBoxText(HWND box)
{
    // The message line of a message box is its static control 0xFFFF.
    wchar_t text[1024] = {};
    ::GetDlgItemTextW(box, 0xFFFF, text, 1024);
    return text;
}

void CProcessDriver::CloseMessageBox(HWND box)
{
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
}

DWORD CProcessDriver::WaitForExit(DWORD timeoutMs)
{
    if (!m_process.hProcess || ::WaitForSingleObject(m_process.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

CTempConfig::CTempConfig(const std::string& utf8Xml, const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    m_path = std::wstring(folder) + name;
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // process is started with it.
    std::ofstream(m_path.c_str(), std::ios::binary) << utf8Xml;
}

CTempConfig::~CTempConfig()
{
    ::DeleteFileW(m_path.c_str());
}

CProgramCopy::CProgramCopy(const std::wstring& folder, const std::string& utf8Xml) : m_folder(folder)
{
    // False for a folder that already existed, which the destructor then leaves in place.
    m_createdFolder = ::CreateDirectoryW(folder.c_str(), nullptr) != FALSE;
    if (!::CopyFileW(CProcessDriver::ProgramPath().c_str(), Program().c_str(), FALSE))
        return;
    if (!utf8Xml.empty())
        std::ofstream(Config().c_str(), std::ios::binary) << utf8Xml;
    m_made = utf8Xml.empty() || ::GetFileAttributesW(Config().c_str()) != INVALID_FILE_ATTRIBUTES;
}

CProgramCopy::~CProgramCopy()
{
    ::DeleteFileW(Config().c_str());
    ::DeleteFileW(Program().c_str());
    // RemoveDirectoryW needs an empty folder, so the files go first.
    if (m_createdFolder)
        ::RemoveDirectoryW(m_folder.c_str());
}
