// The configuration at scale, each row against its target in one run:
// - the file's load of 20,000 and of 200,000 elements, as a ratio to XmlLite's own walk over the
//   same file with every name and attribute read (alternating runs, medians);
// - a reload of 100,000 buttons on the real main window: from the request to the window painted
//   whole again, beside the walk of the same file;
// - the peak working set per entry of a process that reads 100,000 buttons, over that of one
//   that reads a file without entries (each in a process of its own, alternating, medians).
// Run by hand: bench_scale [runs]. The program runs itself with /peak FILE for the memory row.
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#include "app/ConfigSource.h"
#include "app/MainDlg.h"
#include "bench/common/Clock.h"
#include "bench/common/ConfigFiles.h"
#include "bench/common/DialogPump.h"
#include "bench/common/PaintedWhole.h"
#include "bench/common/RunSelf.h"
#include "bench/common/SystemPrograms.h"
#include "config/Config.h"
#include "framework/AppModule.h"
#include "framework/Handles.h"
#include "tests/config/ConfigTestSupport.h"

namespace
{
constexpr int kDefaultRuns = 15;
constexpr size_t kEntriesPerPage = 40;
constexpr double kLoadTarget = 1.6;       // times the walk
constexpr double kReloadTargetMs = 150;
constexpr double kBytesPerEntryTarget = 250;

// Buttons as bench_startup writes them, button k starting the system's program k, in pages of
// 1,000; their programs are looked for, as by default.
std::string Buttons(size_t buttons)
{
    static const std::vector<std::string> programs = [] {
        std::vector<std::string> found = SystemPrograms();
        return found.empty() ? std::vector<std::string>{"C:\\windows\\notepad.exe"} : found;
    }();
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tolvane>\n";
    for (size_t i = 0; i < buttons; ++i)
    {
        if (i % 1000 == 0)
            xml += std::string(i ? "  </CommandPage>\n" : "") + "  <CommandPage name=\"Page " + std::to_string(i / 1000 + 1) + "\">\n";
        xml += "    <Button name=\"Button " + std::to_string(i + 1) + "\" cmd=\"" + programs[i % programs.size()] + "\"/>\n";
    }
    return xml + (buttons ? "  </CommandPage>\n" : "") + "</Tolvane>\n";
}

void PrintRow(const char* row, double value, double target, const char* unit, const char* extra = "")
{
    std::printf("%-44s %10.2f %-6s target %7.2f %-6s %s%s\n", row, value, unit, target, unit,
                value <= target ? "within" : "OVER", extra);
}

// The load of the file against the walk over it, alternating: the medians' ratio.
void LoadRow(const char* row, size_t entries, int runs)
{
    const configtest::CTempFile file(MixedConfiguration(entries, kEntriesPerPage));
    if (CountItems(CConfig(file.Path())) != entries)
        throw std::runtime_error("the load lost entries");
    XmlLiteWalk(file.Path());  // the file cache warm for both
    std::vector<double> walks, loads;
    for (int run = 0; run < runs; ++run)
    {
        auto start = std::chrono::steady_clock::now();
        XmlLiteWalk(file.Path());
        walks.push_back(MillisecondsSince(start));
        start = std::chrono::steady_clock::now();
        {
            const auto config = std::make_unique<CConfig>(file.Path());
            loads.push_back(MillisecondsSince(start));
        }  // the program keeps its document: its end is not the load's
    }
    char extra[96];
    std::snprintf(extra, sizeof(extra), "  (load %.1f ms, walk %.1f ms)", Median(loads), Median(walks));
    PrintRow(row, Median(loads) / Median(walks), kLoadTarget, "x walk", extra);
}

// Dispatches what is queued, through the dialog's filter as the loop does, then the idle passes
// of the window and of the document (which reloads in one), and paints what that left to paint.
void Pump(CMainDlg& dialog, CConfigSource& document)
{
    DispatchQueued(dialog);
    dialog.OnIdle();
    document.OnIdle();
    ::RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    ::GdiFlush();
}

void Settle(CMainDlg& dialog, CConfigSource& document)
{
    Pump(dialog, document);
    while (::MsgWaitForMultipleObjects(0, nullptr, FALSE, 60, QS_ALLINPUT) != WAIT_TIMEOUT)
        Pump(dialog, document);
}

void ReloadRow(int runs)
{
    const configtest::CTempFile file(Buttons(100000));
    CConfigSource document(file.Path());
    if (CountItems(document.Get()) != 100000)
        throw std::runtime_error("the load lost buttons");
    CMessageLoop loop;
    g_module.AddMessageLoop(&loop);
    std::vector<double> reloads, walks, loads;
    {
        CMainDlg dialog(document);
        if (!dialog.Create(nullptr))
            throw std::runtime_error("the main window could not be made");
        dialog.ShowWindow(SW_SHOWNORMAL);
        Settle(dialog, document);
        int changes = 0;
        EventConnections connections;
        connections.Connect(document.changed, [&] { ++changes; });
        for (int run = 0; run < runs; ++run)
        {
            auto start = std::chrono::steady_clock::now();
            XmlLiteWalk(file.Path());
            walks.push_back(MillisecondsSince(start));
            start = std::chrono::steady_clock::now();
            {
                const CConfig alone(file.Path());
                loads.push_back(MillisecondsSince(start));
            }
            Settle(dialog, document);
            const int before = changes;
            start = std::chrono::steady_clock::now();
            document.RequestReload();
            while (changes == before || !PaintedWhole(dialog))
                Pump(dialog, document);
            reloads.push_back(MillisecondsSince(start));
        }
        dialog.DestroyWindow();
        Pump(dialog, document);
    }
    g_module.RemoveMessageLoop();
    char extra[128];
    std::snprintf(extra, sizeof(extra), "  (%.2f x the walk of its file, %.1f ms; its load alone %.1f ms)",
                  Median(reloads) / Median(walks), Median(walks), Median(loads));
    PrintRow("reload of 100,000 buttons, window painted", Median(reloads), kReloadTargetMs, "ms", extra);
}

// The peak working set of this program run with /peak on the file, in a process of its own.
double PeakOfAProcess(const std::wstring& file)
{
    const std::optional<DWORD> kilobytes = RunSelf(L"/peak \"" + file + L"\"");
    if (!kilobytes)
        throw std::runtime_error("the measuring process could not be started");
    if (*kilobytes == 0)
        throw std::runtime_error("the measuring process failed");
    return 1024.0 * *kilobytes;
}

void MemoryRow(int runs)
{
    constexpr size_t kButtons = 100000;
    const configtest::CTempFile file(Buttons(kButtons));
    const configtest::CTempFile empty(Buttons(0));
    std::vector<double> full, none;
    for (int run = 0; run < runs; ++run)
    {
        full.push_back(PeakOfAProcess(file.Path()));
        none.push_back(PeakOfAProcess(empty.Path()));
    }
    char extra[96];
    std::snprintf(extra, sizeof(extra), "  (peak %.1f MB, without entries %.1f MB)", Median(full) / 1048576.0,
                  Median(none) / 1048576.0);
    PrintRow("peak working set per entry, 100,000 buttons", (Median(full) - Median(none)) / kButtons,
             kBytesPerEntryTarget, "bytes", extra);
}
}

int wmain(int argc, wchar_t** argv)
{
    // Reads the file once and ends with its peak working set in kilobytes.
    if (argc == 3 && std::wstring(argv[1]) == L"/peak")
    {
        const CConfig config(argv[2]);
        PROCESS_MEMORY_COUNTERS memory{};
        memory.cb = sizeof(memory);
        if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof(memory)) || CountItems(config) == size_t(-1))
            return 0;
        return static_cast<int>(memory.PeakWorkingSetSize / 1024);
    }
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : kDefaultRuns;
    std::printf("medians of %d runs\n", runs);
    try
    {
        LoadRow("the file's load, 20,000 elements", 20000, runs * 2);
        LoadRow("the file's load, 200,000 elements", 200000, std::max(3, runs / 2));
        ReloadRow(runs);
        MemoryRow(std::max(3, runs / 2));
    }
    catch (const std::exception& error)
    {
        std::printf("failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
