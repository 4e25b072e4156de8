// Times loading generated configuration files of growing size against a parser pass that only
// reads every node and attribute of the same file. Prints the medians and their ratio; the load
// should cost at most 1.5 times the bare pass at every size and grow linearly.
#include <windows.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "bench/common/Clock.h"
#include "bench/common/ConfigFiles.h"
#include "config/Config.h"

namespace
{
constexpr size_t kEntriesPerPage = 40;
constexpr size_t kSizes[] = {1000, 10000, 100000};

std::wstring TempPath(size_t entries)
{
    wchar_t folder[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, folder);
    return std::wstring(folder) + L"tolvane-bench-" + std::to_wstring(entries) + L".xml";
}

void WriteConfiguration(const std::wstring& path, size_t entries)
{
    const std::string xml = MixedConfiguration(entries, kEntriesPerPage);
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(xml.data(), static_cast<std::streamsize>(xml.size()));
}
}

int wmain()
{
    std::printf("%9s %12s %12s %7s %14s\n", "entries", "bare ms", "load ms", "ratio", "load us/entry");
    for (size_t entries : kSizes)
    {
        const std::wstring path = TempPath(entries);
        WriteConfiguration(path, entries);
        const int runs = entries >= 100000 ? 11 : 31;
        try
        {
            if (CountItems(CConfig(path)) != entries)
                throw std::runtime_error("the load lost entries");
            XmlLiteWalk(path);  // warm the file cache for both
            // Alternating runs, so that a busy moment of the machine touches both sides alike.
            std::vector<double> bareTimes, loadTimes;
            for (int run = 0; run < runs; ++run)
            {
                auto start = std::chrono::steady_clock::now();
                XmlLiteWalk(path);
                bareTimes.push_back(MillisecondsSince(start));
                // The load only: the program keeps its document until it ends.
                start = std::chrono::steady_clock::now();
                {
                    auto config = std::make_unique<CConfig>(path);
                    loadTimes.push_back(MillisecondsSince(start));
                }
            }
            const double bare = Median(bareTimes);
            const double load = Median(loadTimes);
            std::printf("%9zu %12.2f %12.2f %7.2f %14.3f\n", entries, bare, load, load / bare,
                        1000.0 * load / static_cast<double>(entries));
        }
        catch (const std::exception& e)
        {
            std::printf("%9zu failed: %s\n", entries, e.what());
        }
        ::DeleteFileW(path.c_str());
    }
    return 0;
}
