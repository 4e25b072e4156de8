// Find by typing over 100,000 buttons (100 pages of 1,000, some names with accents, 1,000 of them
// started before, so that the most used come first): the cost of one key, which must stay
// within 16 ms, a frame at 60 Hz. First the search alone, then the whole key on the real main
// window: the character through the dialog's filter, the search, the page of found buttons laid
// out and the window painted again. The first key of a window's first search is timed in
// processes of their own, each window left idle first as a user's is. Prints the median of each kind of key over many
// runs, and its ratio to the shown page painted again in the same run, as the machine's load
// moves both alike, then the first key against its target. Run by hand: bench_search [runs].
#include <windows.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "app/MainDlg.h"
#include "app/Settings.h"
#include "bench/common/RunSelf.h"
#include "config/CommandSearch.h"
#include "config/UseCounts.h"
#include "framework/AppModule.h"
#include "framework/PendingException.h"
#include "tests/config/ConfigTestSupport.h"
#include "views/SearchPage.h"

namespace
{
constexpr int kDefaultRuns = 31;
constexpr size_t kPages = 100;
constexpr size_t kButtonsPerPage = 1000;
constexpr double kBudgetMs = 16.0;
// Buttons started before, one in so many, over the last weeks.
constexpr size_t kCountedEvery = 100;
// Fresh windows whose first search is timed.
constexpr int kFirstSearches = 7;

// Names and commands like those of a large real file: a few words each, one in ten accented.
struct Button
{
    std::wstring page;
    std::wstring name;
    std::wstring command;
};

std::vector<Button> MakeButtons()
{
    const wchar_t* const words[] = {L"Registry", L"Editor",  L"Report",   L"Caf\u00E9",  L"Backup",
                                    L"Server",   L"R\u00E9sum\u00E9", L"Console", L"Deploy", L"Gr\u00F6\u00DFe",
                                    L"Notes",    L"Build",   L"Monitor",  L"Terminal", L"Invoice"};
    const size_t wordCount = sizeof(words) / sizeof(words[0]);
    std::vector<Button> buttons;
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    for (size_t n = 0; n < kPages * kButtonsPerPage; ++n)
    {
        Button button;
        button.page = L"Page " + std::to_wstring(n / kButtonsPerPage + 1);
        button.name = std::wstring(words[n % wordCount]) + L" " + words[(n / wordCount) % wordCount] + L" " +
                      std::to_wstring(n);
        switch (n % 3)
        {
        // A few programs that exist, so that the window draws their icons from the cache.
        case 0: button.command = std::wstring(windows) + (n % 2 ? L"\\notepad.exe" : L"\\regedit.exe") + L" --profile " + std::to_wstring(n); break;
        case 1: button.command = L"D:\\Documents\\Projects\\Report " + std::to_wstring(n) + L".pdf"; break;
        default: button.command = L"https://intranet.example.org/pages/" + std::to_wstring(n); break;
        }
        buttons.push_back(std::move(button));
    }
    return buttons;
}

CNamedList<CCommandPage> MakePages(const std::vector<Button>& buttons)
{
    CNamedList<CCommandPage> pages;
    for (size_t first = 0; first < buttons.size(); first += kButtonsPerPage)
    {
        CCommandPage page{buttons[first].page, {}};
        for (size_t b = first; b < first + kButtonsPerPage && b < buttons.size(); ++b)
        {
            if ((b - first) % 25 == 0)
                page.m_items.push_back(CCommandItem::Separator(L"Group " + std::to_wstring((b - first) / 25)));
            page.m_items.emplace_back(buttons[b].name, buttons[b].command);
        }
        pages.AddIfAbsent(std::move(page));
    }
    return pages;
}

std::string Utf8(const std::wstring& text)
{
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                             nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], length, nullptr,
                          nullptr);
    return bytes;
}

// The same buttons as a configuration file's text.
std::string ConfigurationText(const std::vector<Button>& buttons)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tolvane>\n"
                      "<Config><Item key=\"RemoveMissing\" value=\"0\"/></Config>\n";
    for (size_t b = 0; b < buttons.size(); ++b)
    {
        if (b % kButtonsPerPage == 0)
            xml += (b ? "</CommandPage>\n" : "") + std::string("<CommandPage name=\"") + Utf8(buttons[b].page) + "\">\n";
        if (b % 25 == 0)
            xml += "<Separator name=\"Group " + std::to_string((b % kButtonsPerPage) / 25) + "\"/>\n";
        xml += "<Button name=\"" + Utf8(buttons[b].name) + "\" cmd=\"" + Utf8(buttons[b].command) + "\"/>\n";
    }
    return xml + "</CommandPage>\n</Tolvane>\n";
}

// Starts of one in kCountedEvery buttons over the last weeks, a few each.
CUseCounts MakeCounts(const std::vector<Button>& buttons)
{
    CUseCounts counts;
    const double now = CUseCounts::Now();
    for (size_t b = 0; b < buttons.size(); b += kCountedEvery)
        for (size_t start = 0; start <= b % 5; ++start)
            counts.Count(CUseCounts::KeyOf(buttons[b].name, buttons[b].command), now - static_cast<double>(b % 40));
    return counts;
}

// Dispatches what is queued, through the dialog's filter as the loop does, and paints what that
// left to paint.
void Pump(CMainDlg& dialog)
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (!dialog.PreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        PendingException::RethrowIfAny();
    }
    ::RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    ::GdiFlush();
}

// Pumps until nothing has come for a while, with the idle passes the loop gives the window and
// its document: the icons asked for have arrived and been drawn, and what waits for the window
// to be idle is done, so that a timed key pays for no work of the one before.
void Settle(CMainDlg& dialog, CConfigSource& document)
{
    do
    {
        Pump(dialog);
        dialog.OnIdle();
        document.OnIdle();
    } while (::MsgWaitForMultipleObjects(0, nullptr, FALSE, 60, QS_ALLINPUT) != WAIT_TIMEOUT);
}

// From a character's arrival at the keyboard's window until the window is painted whole.
double TimeKey(CMainDlg& dialog, wchar_t character)
{
    const HWND focus = ::GetFocus() ? ::GetFocus() : dialog.m_hWnd;
    const auto start = std::chrono::steady_clock::now();
    // Escape comes as its key, the others as the characters the keys make.
    if (character == L'\x1B')
        ::PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 1);
    else
        ::PostMessageW(focus, WM_CHAR, character, 1);
    Pump(dialog);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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

// The first key of the first search of a window opened on `file`, in microseconds; 0 when the
// window cannot be made.
int FirstSearch(const std::wstring& file)
{
    GetSettings().UseCounts = MakeCounts(MakeButtons());
    CConfigSource document(file);
    CMessageLoop loop;
    g_module.AddMessageLoop(&loop);
    double time = 0;
    {
        CMainDlg dialog(document);
        if (!dialog.Create(nullptr))
            return 0;
        dialog.ShowWindow(SW_SHOWNORMAL);
        Settle(dialog, document);
        time = TimeKey(dialog, L'e');
        dialog.DestroyWindow();
        Pump(dialog);
    }
    g_module.RemoveMessageLoop();
    return static_cast<int>(time * 1000);
}

// The same, in a process of its own: this program run with /first on the file.
double FirstSearchOfAProcess(const std::wstring& file)
{
    return RunSelf(L"/first \"" + file + L"\"").value_or(0) / 1000.0;
}

struct Key
{
    const char* what;
    std::wstring typed;  // the text after the key
};
}

int wmain(int argc, wchar_t** argv)
{
    // A window of its own on the file: its first key, in microseconds, as the exit code.
    if (argc == 3 && std::wstring(argv[1]) == L"/first")
        return FirstSearch(argv[2]);
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : kDefaultRuns;
    const std::vector<Button> buttons = MakeButtons();
    const CNamedList<CCommandPage> pages = MakePages(buttons);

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
                 text += L"e" + std::to_wstring(i % 10) + L" ";
             return text;
         }()},
    };

    const CUseCounts counts = MakeCounts(buttons);
    std::vector<double> builds;
    std::vector<std::vector<double>> times(std::size(keys));
    std::vector<size_t> found(std::size(keys));
    size_t searched = 0;
    for (int run = 0; run < runs; ++run)
    {
        // What a window folds once it is idle, before its first search.
        auto start = std::chrono::steady_clock::now();
        const CCommandSearch search(pages);
        builds.push_back(Milliseconds(start));
        searched = search.ButtonCount();
        for (size_t k = 0; k < std::size(keys); ++k)
        {
            start = std::chrono::steady_clock::now();
            found[k] = search.Find(keys[k].typed, &counts).size();
            times[k].push_back(Milliseconds(start));
        }
    }

    std::printf("%zu buttons on %zu pages, %zu of them started before; medians of %d runs\n\nThe search alone\n",
                searched, kPages, counts.Size(), runs);
    std::printf("%-36s %9s %8s\n", "key", "ms", "found");
    std::printf("%-36s %9.2f %8s\n", "folding every name (once idle)", Median(builds), "");
    double worst = 0;
    for (size_t k = 0; k < std::size(keys); ++k)
    {
        const double median = Median(times[k]);
        worst = std::max(worst, median);
        std::printf("%-36s %9.2f %8zu\n", keys[k].what, median, found[k]);
    }

    // The whole key on the real window: from the character's arrival to the window painted.
    const configtest::CTempFile file(ConfigurationText(buttons));
    CConfigSource document(file.Path());
    CMessageLoop loop;
    g_module.AddMessageLoop(&loop);
    GetSettings().UseCounts = counts;
    // The first key of a window's first search, each window in a process of its own (as every
    // window is), left idle first as a user's is.
    std::vector<double> firstSearches;
    for (int window = 0; window < kFirstSearches; ++window)
        firstSearches.push_back(FirstSearchOfAProcess(file.Path()));
    double windowWorst = 0;
    {
        CMainDlg dialog(document);
        if (!dialog.Create(nullptr))
        {
            std::printf("the main window could not be made\n");
            return 1;
        }
        dialog.ShowWindow(SW_SHOWNORMAL);
        Settle(dialog, document);
        // Each typed one after another; the last one is timed, from its arrival until the
        // window is painted whole (the icons of the buttons found follow, as on a page).
        struct Typed
        {
            const char* what;
            std::wstring characters;
        } const typed[] = {
            {"first key of a later search", L"e"},
            {"second letter", L"ed"},
            {"a word and a half", L"registry ed"},
            {"nothing found", L"zq"},
            {"Backspace back to most buttons", L"ed\b"},
            {"the 1,000th character", std::wstring(1000, L'e')},
            {"Escape, back to the page", L"e\x1B"},
        };
        std::vector<std::vector<double>> windowTimes(std::size(typed));
        // What a key is worth on this machine now: the shown page painted again, once a run.
        std::vector<double> repaints;
        for (int run = 0; run < runs; ++run)
        {
            if (CView* page = dialog.GetViewContainer().GetCurrentView())
            {
                Settle(dialog, document);
                const auto start = std::chrono::steady_clock::now();
                ::InvalidateRect(*page, nullptr, FALSE);
                Pump(dialog);
                repaints.push_back(Milliseconds(start));
            }
            for (size_t t = 0; t < std::size(typed); ++t)
            {
                const std::wstring& characters = typed[t].characters;
                for (size_t c = 0; c < characters.size(); ++c)
                {
                    const bool timed = c + 1 == characters.size();
                    if (timed)
                        Settle(dialog, document);
                    const double time = TimeKey(dialog, characters[c]);
                    if (timed)
                        windowTimes[t].push_back(time);
                }
                dialog.GetViewContainer().EndSearch();
                Pump(dialog);
            }
        }
        const double repaint = repaints.empty() ? 0 : Median(repaints);
        std::printf("\nThe whole key on the real window\n%-36s %9s %8s\n", "key", "ms", "ratio");
        std::printf("%-36s %9.2f %8.2f\n", "(a page painted again, no key)", repaint, 1.0);
        const double first = Median(firstSearches);
        std::printf("%-36s %9.2f %8.2f\n", "first key, the window's first search", first, repaint > 0 ? first / repaint : 0);
        windowWorst = first;
        for (size_t t = 0; t < std::size(typed); ++t)
        {
            const double median = Median(windowTimes[t]);
            windowWorst = std::max(windowWorst, median);
            std::printf("%-36s %9.2f %8.2f\n", typed[t].what, median, repaint > 0 ? median / repaint : 0);
        }
        dialog.DestroyWindow();
        Pump(dialog);
    }
    g_module.RemoveMessageLoop();

    const double first = Median(firstSearches);
    std::printf("\nfirst key of the window's first search, %zu buttons: %.2f ms (median of %d processes); target "
                "%.0f ms: %s\n",
                searched, first, kFirstSearches, kBudgetMs, first <= kBudgetMs ? "within" : "OVER");
    std::printf("slowest key: %.2f ms alone, %.2f ms on the window; budget %.0f ms: %s\n", worst, windowWorst,
                kBudgetMs, std::max(worst, windowWorst) <= kBudgetMs ? "within" : "OVER");
    return 0;
}
