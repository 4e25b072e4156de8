#pragma once
// A measurement in a process of its own: this benchmark run again with other arguments, its
// answer the exit code.
#include <windows.h>
#include <optional>
#include <string>
#include "framework/Handles.h"

// Runs this program with `arguments` and waits for it; its exit code, or nothing when it could
// not be started.
inline std::optional<DWORD> RunSelf(const std::wstring& arguments)
{
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return std::nullopt;
    CHandle process(started.hProcess), thread(started.hThread);
    ::WaitForSingleObject(process.Get(), INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.Get(), &code);
    return code;
}
