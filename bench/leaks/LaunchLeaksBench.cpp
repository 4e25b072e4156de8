// Launches record_args many times through a button's entry, with CommandExecuted connected,
// and prints what the process holds before and after: a leak per launch shows as growth.
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include "commands/CommandEvents.h"
#include "config/CommandItem.h"
#include "bench/common/ResourceSnapshot.h"
#include "framework/Handles.h"

namespace
{

constexpr int kDefaultLaunches = 1000;
// How long one started program may take to write its record before the run gives up on it.
constexpr auto kRecordTimeout = std::chrono::seconds(10);

// A path from the build (which may be a Unix path when cross-built and run under Wine) as the
// shell wants it.
std::wstring WindowsPath(std::wstring path)
{
    if (!path.empty() && path[0] == L'/')
        path = L"Z:" + path;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

bool WaitForFile(const std::wstring& path)
{
    const auto deadline = std::chrono::steady_clock::now() + kRecordTimeout;
    while (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    CComInit com;
    const int launches = argc > 1 ? std::max(1, _wtoi(argv[1])) : kDefaultLaunches;
    std::wstring program;
    if (argc > 2)
        program = argv[2];
#ifdef RECORD_ARGS_PATH
    else
        program = RECORD_ARGS_PATH;
#endif
    if (program.empty())
    {
        std::fprintf(stderr, "usage: bench_launch_leaks [launches] path\\of\\record_args.exe\n");
        return 1;
    }

    const std::wstring record = TempFile(L"tolvane_launch_bench.txt");
    ::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", record.c_str());
    const CCommandItem item(L"Record", WindowsPath(program) + L" Bench Run");

    int executed = 0;
    EventConnections connections;
    connections.Connect(CommandExecuted(), [&executed] { ++executed; });

    // Each launch waits for the started program's record, so programs do not pile up.
    int unrecorded = 0;
    auto launchOnce = [&] {
        ::DeleteFileW(record.c_str());
        item.Launch();
        if (!WaitForFile(record))
            ++unrecorded;
    };

    const ResourceSnapshot start = ResourceSnapshot::Take();
    // The first launch loads the shell's libraries; growth after it is what repeats.
    launchOnce();
    const ResourceSnapshot warm = ResourceSnapshot::Take();
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 1; i < launches; ++i)
        launchOnce();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const ResourceSnapshot end = ResourceSnapshot::Take();
    ::DeleteFileW(record.c_str());

    std::printf("%d launches of %ls, %d fired CommandExecuted, %d wrote no record, %.1f launches/s\n", launches,
                item.m_program.c_str(), executed, unrecorded, (launches - 1) / seconds);
    start.Print("at start");
    warm.Print("after first launch");
    end.Print("after all launches");
    std::printf("growth after the first launch: handles %+ld, USER objects %+ld, GDI objects %+ld, "
                "working set %+lld KiB\n",
                static_cast<long>(end.handles) - static_cast<long>(warm.handles),
                static_cast<long>(end.userObjects) - static_cast<long>(warm.userObjects),
                static_cast<long>(end.gdiObjects) - static_cast<long>(warm.gdiObjects),
                (static_cast<long long>(end.workingSet) - static_cast<long long>(warm.workingSet)) / 1024);
    return executed == launches ? 0 : 1;
}
