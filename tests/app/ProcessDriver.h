#pragma once
// Starts Tolvane.exe (copied beside the test executable) and watches it from outside, as a
// user would: its windows, their texts and its exit code. The start-up benchmark uses it too.
#include <windows.h>
#include <string>
#include <vector>

class CProcessDriver
{
public:
    // Starts the program with the given arguments (already quoted as needed), in the given
    // current folder (empty: the test's own).
    explicit CProcessDriver(const std::wstring& arguments, const std::wstring& program = ProgramPath(),
                            const std::wstring& currentFolder = std::wstring());
    ~CProcessDriver();
    CProcessDriver(const CProcessDriver&) = delete;
    CProcessDriver& operator=(const CProcessDriver&) = delete;

    static std::wstring ProgramPath();
    static std::wstring TestFolder();

    bool Started() const { return m_process.hProcess != nullptr; }
    DWORD ProcessId() const { return m_process.dwProcessId; }
    HANDLE ProcessHandle() const { return m_process.hProcess; }

    // A visible top-level window of the process with that class (null: any) and title, or null.
    HWND FindWindow(const wchar_t* className, const wchar_t* title) const;
    // The same, waiting for it; null after the timeout or when the process has ended. The
    // timeouts are generous: a Wine start on a busy machine can take seconds, and a wait that
    // succeeds returns at once.
    HWND WaitForWindow(const wchar_t* className, const wchar_t* title, DWORD timeoutMs = 30000) const;
    // The texts of a message box: its caption and its message line.
    static std::wstring MessageBoxText(HWND box);
    // Presses the box's OK (or its only) button.
    static void CloseMessageBox(HWND box);

    // The exit code, or STILL_ACTIVE after the timeout (the process is then killed).
    DWORD WaitForExit(DWORD timeoutMs = 30000);

private:
    PROCESS_INFORMATION m_process{};
};

// A configuration file written to the temporary folder for one test, removed afterwards.
class CTempConfig
{
public:
    explicit CTempConfig(const std::string& utf8Xml, const wchar_t* name = L"tolvane-test.xml");
    ~CTempConfig();
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

// A copy of Tolvane.exe in a folder of its own, with its configuration file beside it when one
// is given; all of it removed afterwards.
class CProgramCopy
{
public:
    explicit CProgramCopy(const std::wstring& folder, const std::string& utf8Xml = std::string());
    ~CProgramCopy();
    CProgramCopy(const CProgramCopy&) = delete;
    CProgramCopy& operator=(const CProgramCopy&) = delete;

    bool Made() const { return m_made; }
    const std::wstring& Folder() const { return m_folder; }
    std::wstring Program() const { return m_folder + L"\\Tolvane.exe"; }
    std::wstring Config() const { return m_folder + L"\\Tolvane.xml"; }

private:
    std::wstring m_folder;
    bool m_createdFolder = false;
    bool m_made = false;
};

std::wstring Quote(const std::wstring& argument);
