// Long use of the commands: launches record_args many times through a button's entry, with
// CommandExecuted connected, then asks the icon cache for the pictures of many distinct programs
// in turn, as a long page scrolled through would, and releases them as a reload does. Prints
// what the process holds before and after: a leak shows as growth, and the icons stay within
// the cache's bound. Run by hand: bench_launch_leaks [launches] [record_args.exe] [programs].
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "commands/CommandEvents.h"
#include "icons/IconCache.h"
#include "config/CommandItem.h"
#include "config/Config.h"
#include "bench/common/ResourceSnapshot.h"
#include "framework/Handles.h"

namespace
{

constexpr int kDefaultLaunches = 1000;
// Distinct programs whose icons are asked for: several times the cache's bound.
constexpr int kDefaultPrograms = 2000;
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

// Hard links to one program in a folder of their own: distinct program files, each its own
// picture, that take no room.
class CProgramLinks
{
public:
    CProgramLinks(const std::wstring& program, int count) : m_folder(TempFile(L"tolvane-icon-bench"))
    {
        ::CreateDirectoryW(m_folder.c_str(), nullptr);
        for (int i = 0; i < count; ++i)
        {
            const std::wstring path = m_folder + L"\\tool-" + std::to_wstring(i) + L".exe";
            if (::CreateHardLinkW(path.c_str(), program.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS)
                m_paths.push_back(path);
        }
    }
    ~CProgramLinks()
    {
        for (const std::wstring& path : m_paths)
            ::DeleteFileW(path.c_str());
        ::RemoveDirectoryW(m_folder.c_str());
    }
    CProgramLinks(const CProgramLinks&) = delete;
    CProgramLinks& operator=(const CProgramLinks&) = delete;
    const std::vector<std::wstring>& Paths() const { return m_paths; }

private:
    std::wstring m_folder;
    std::vector<std::wstring> m_paths;
};

// Each program's icon asked for and waited for in turn; answers the most icons held at once.
long AskForEachIcon(const std::vector<std::wstring>& paths, int& unanswered)
{
    constexpr int kIconSize = 32;
    long most = HandleCounts::User();
    for (const std::wstring& path : paths)
    {
        const CCommandItem item(L"Tool", path);
        HICON icon = nullptr;
        const auto deadline = std::chrono::steady_clock::now() + kRecordTimeout;
        while (!IconCache::Find(item, kIconSize, nullptr, 0, &icon))
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                ++unanswered;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        most = std::max<long>(most, HandleCounts::User());
    }
    return most;
}

// The icon round: one pass over the programs, a second (the first ones went for the later
// ones), then a reload to a file without them. True when every icon came.
bool IconRound(int programs)
{
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    const CProgramLinks links(std::wstring(windows) + L"\\notepad.exe", programs);
    const std::wstring emptyFile = TempFile(L"tolvane-icon-bench.xml");
    if (FILE* file = _wfopen(emptyFile.c_str(), L"wb"))
    {
        std::fputs("<Tolvane/>", file);
        std::fclose(file);
    }

    const ResourceSnapshot start = ResourceSnapshot::Take();
    int unanswered = 0;
    const auto begin = std::chrono::steady_clock::now();
    const long mostFirst = AskForEachIcon(links.Paths(), unanswered);
    const ResourceSnapshot first = ResourceSnapshot::Take();
    const long mostSecond = AskForEachIcon(links.Paths(), unanswered);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const ResourceSnapshot second = ResourceSnapshot::Take();
    IconCache::KeepOnly(CConfig(emptyFile));
    const ResourceSnapshot reloaded = ResourceSnapshot::Take();
    ::DeleteFileW(emptyFile.c_str());

    std::printf("\nIcons of %zu distinct programs, asked for in turn twice (%.0f icons/s), %d not answered\n",
                links.Paths().size(), 2.0 * static_cast<double>(links.Paths().size()) / seconds, unanswered);
    std::printf("  most own USER objects at once: %ld in the first pass, %ld in the second\n",
                mostFirst - start.ownUser, mostSecond - start.ownUser);
    start.Print("before");
    first.Print("after the first pass");
    second.Print("after the second pass");
    reloaded.Print("after a reload");
    ResourceSnapshot::PrintGrowth(start, reloaded);
    reloaded.PrintCountsSource();
    return unanswered == 0 && !links.Paths().empty();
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
        std::fprintf(stderr, "usage: bench_launch_leaks [launches] path\\of\\record_args.exe [programs]\n");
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
                std::wstring(item.Program()).c_str(), executed, unrecorded, (launches - 1) / seconds);
    start.Print("at start");
    warm.Print("after first launch");
    end.Print("after all launches");
    std::printf("growth after the first launch: handles %+ld, USER objects %+ld, GDI objects %+ld, "
                "working set %+lld KiB\n",
                static_cast<long>(end.handles) - static_cast<long>(warm.handles),
                static_cast<long>(end.userObjects) - static_cast<long>(warm.userObjects),
                static_cast<long>(end.gdiObjects) - static_cast<long>(warm.gdiObjects),
                (static_cast<long long>(end.workingSet) - static_cast<long long>(warm.workingSet)) / 1024);
    end.PrintCountsSource();

    const int programs = argc > 3 ? std::max(1, _wtoi(argv[3])) : kDefaultPrograms;
    const bool iconsCame = IconRound(programs);
    IconCache::Shutdown();
    return executed == launches && iconsCame ? 0 : 1;
}
