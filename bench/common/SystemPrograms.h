#pragma once
// The programs of the system folder, sorted, as the benchmarks' buttons start them: real files,
// so that the checks of their existence and their icons find them.
#include <windows.h>
#include <algorithm>
#include <string>
#include <vector>

inline std::vector<std::string> SystemPrograms()
{
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring folder = std::wstring(system) + L"\\";
    std::vector<std::string> programs;
    WIN32_FIND_DATAW found{};
    struct CSearch
    {
        HANDLE handle;
        ~CSearch() { if (handle != INVALID_HANDLE_VALUE) ::FindClose(handle); }
    } search{::FindFirstFileW((folder + L"*.exe").c_str(), &found)};
    if (search.handle == INVALID_HANDLE_VALUE)
        return programs;
    do
    {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string path;
        for (const wchar_t c : folder + found.cFileName)
            path += static_cast<char>(c < 0x80 ? c : '_');
        programs.push_back(path);
    } while (::FindNextFileW(search.handle, &found));
    std::sort(programs.begin(), programs.end());
    return programs;
}
