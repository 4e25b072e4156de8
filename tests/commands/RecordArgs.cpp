// Records its own command line, whole, its current folder and its search path (PATH), as three
// UTF-8 lines (each ended by "\n") in the file named by RECORD_ARGS_OUTPUT, or in
// "<its own path>.txt" when that is unset, then exits with 0.
#include <windows.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "tests/commands/Utf8.h"

namespace
{

std::wstring Variable(const wchar_t* name)
{
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size > 0)
    {
        std::vector<wchar_t> value(size);
        const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
        if (length > 0 && length < size)
            return std::wstring(value.data(), length);
    }
    return std::wstring();
}

std::wstring OutputPath()
{
    const std::wstring named = Variable(L"RECORD_ARGS_OUTPUT");
    if (!named.empty())
        return named;
    std::vector<wchar_t> self(MAX_PATH);
    for (;;)
    {
        const DWORD length = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length < self.size())
            return std::wstring(self.data(), length) + L".txt";
        self.resize(self.size() * 2);
    }
}


}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const std::wstring path = OutputPath();
    // Written to a side file and renamed, so a reader never sees half a line.
    const std::wstring partial = path + L".partial";
    {
        std::ofstream out(std::filesystem::path(partial), std::ios::binary | std::ios::trunc);
        std::vector<wchar_t> folder(::GetCurrentDirectoryW(0, nullptr) + 1);
        folder.resize(::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
        out << ToUtf8(::GetCommandLineW()) << '\n' << ToUtf8(std::wstring(folder.begin(), folder.end())) << '\n'
            << ToUtf8(Variable(L"PATH")) << '\n';
    }
    // A test polling for the record holds the last one open for a moment, and the system
    // refuses to replace an open file: tried again until it gives way, for ten seconds at most.
    for (int attempt = 0; attempt < 1000 && !::MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
         ++attempt)
        ::Sleep(10);
    return 0;
}
