// Find by typing over 10,000 buttons (100 pages of 100, some names with accents): the cost of
// one key, which must stay within 16 ms, a frame at 60 Hz. Prints the median of each kind of
// key over many runs. Run by hand: bench_search [runs].
#include <windows.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "config/CommandSearch.h"

namespace
{
constexpr int kDefaultRuns = 31;
constexpr size_t kPages = 100;
constexpr size_t kButtonsPerPage = 100;
constexpr double kBudgetMs = 16.0;

// Names and commands like those of a large real file: a few words each, one in ten accented.
CNamedList<CCommandPage> MakePages()
{
    const wchar_t* const words[] = {L"Registry", L"Editor",  L"Report",   L"Caf\u00E9",  L"Backup",
                                    L"Server",   L"R\u00E9sum\u00E9", L"Console", L"Deploy", L"Gr\u00F6\u00DFe",
                                    L"Notes",    L"Build",   L"Monitor",  L"Terminal", L"Invoice"};
    const size_t wordCount = sizeof(words) / sizeof(words[0]);
    CNamedList<CCommandPage> pages;
    size_t n = 0;
    for (size_t p = 0; p < kPages; ++p)
    {
        CCommandPage page{L"Page " + std::to_wstring(p + 1), {}};
        for (size_t b = 0; b < kButtonsPerPage; ++b, ++n)
        {
            if (b % 25 == 0)
                page.m_items.push_back(CCommandItem::Separator(L"Group " + std::to_wstring(b / 25)));
            const std::wstring name = std::wstring(words[n % wordCount]) + L" " + words[(n / wordCount) % wordCount] +
                                      L" " + std::to_wstring(n);
            std::wstring command;
            switch (n % 3)
            {
            case 0: command = L"C:\\Program Files\\Tools\\tool" + std::to_wstring(n) + L".exe --profile work"; break;
            case 1: command = L"D:\\Documents\\Projects\\Report " + std::to_wstring(n) + L".pdf"; break;
            default: command = L"https://intranet.example.org/pages/" + std::to_wstring(n); break;
            }
            page.m_items.emplace_back(name, command);
        }
        pages.AddIfAbsent(std::move(page));
    }
    return pages;
}

double Milliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Key
{
    const char* what;
    std::wstring typed;  // the text after the key
};
}

int wmain(int argc, wchar_t** argv)
{
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : kDefaultRuns;
    const CNamedList<CCommandPage> pages = MakePages();

    const Key keys[] = {
        {"first letter (most buttons found)", L"e"},
        {"second letter", L"ed"},
        {"a word and a half", L"registry ed"},
        {"an accent typed", L"caf\u00E9"},
        {"found only in commands", L"intranet"},
        {"nothing found", L"zq"},
        {"1,000 characters", std::wstring(1000, L'e')},
        {"100 words", [] {
             std::wstring text;
             for (int i = 0; i < 100; ++i)
                 text += L"e ";
             return text;
         }()},
    };

    std::vector<double> builds;
    std::vector<std::vector<double>> times(std::size(keys));
    std::vector<size_t> found(std::size(keys));
    size_t buttons = 0;
    for (int run = 0; run < runs; ++run)
    {
        // A search folds every name and command when it starts, with its first key.
        auto start = std::chrono::steady_clock::now();
        const CCommandSearch search(pages);
        builds.push_back(Milliseconds(start));
        buttons = search.ButtonCount();
        for (size_t k = 0; k < std::size(keys); ++k)
        {
            start = std::chrono::steady_clock::now();
            found[k] = search.Find(keys[k].typed).size();
            times[k].push_back(Milliseconds(start));
        }
    }

    std::printf("%zu buttons on %zu pages, medians of %d runs\n\n", buttons, kPages, runs);
    std::printf("%-36s %9s %8s\n", "key", "ms", "found");
    std::printf("%-36s %9.2f %8s\n", "start of a search (folding)", Median(builds), "");
    double worst = 0;
    for (size_t k = 0; k < std::size(keys); ++k)
    {
        const double median = Median(times[k]);
        worst = std::max(worst, median);
        std::printf("%-36s %9.2f %8zu\n", keys[k].what, median, found[k]);
    }
    const double firstKey = Median(builds) + Median(times[0]);
    std::printf("\nfirst key of a search (folding and finding): %.2f ms; slowest later key: %.2f ms; budget %.0f ms: %s\n",
                firstKey, worst, kBudgetMs, std::max(firstKey, worst) <= kBudgetMs ? "within" : "OVER");
    return 0;
}
