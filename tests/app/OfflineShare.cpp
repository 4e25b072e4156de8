// Tolvane as it runs when the share of every file it asks about stops answering: the real
// program, with every question through config/FileAttributes held until the process ends (the
// existence checks', the icon worker's and the file watcher's). Each question is noted before
// it waits, as "<thread> <path>" on a line of the file OFFLINE_SHARE_LOG names.
#include <windows.h>
#include <string>
#include "config/FileAttributes.h"
#include "framework/Handles.h"

namespace
{

void Note(LPCWSTR path)
{
    wchar_t log[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"OFFLINE_SHARE_LOG", log, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    std::string line = std::to_string(::GetCurrentThreadId()) + " ";
    const size_t start = line.size();
    line.resize(start + static_cast<size_t>(bytes > 0 ? bytes : 1));
    ::WideCharToMultiByte(CP_UTF8, 0, path, -1, &line[start], bytes, nullptr, nullptr);
    line.back() = '\n';  // in place of the terminating null
    // One write of the whole line, appended: lines of several threads never mix.
    const CHandle file(::CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file)
        ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

DWORD WINAPI NeverAnswers(LPCWSTR path)
{
    Note(path);
    ::Sleep(INFINITE);
    return INVALID_FILE_ATTRIBUTES;
}

const CFileAttributesScope offline(&NeverAnswers);

}  // namespace
