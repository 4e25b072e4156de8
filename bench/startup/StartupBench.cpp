// Starts Tolvane.exe on generated configurations and a minimal dialog program, each many times,
// and prints the median time from process start until the window is first painted whole (the
// window and every child visible with nothing left to paint, the shown page among them), until
// the program is shown and first waits for input, and the median peak working set once the
// program has settled (its icons fetched), then each row of the targets against its baseline:
// the minimal dialog, or the same dialog after it has started the program's libraries. Where
// the file has a second page, it then clicks its tab and measures until the slide's first frame
// gives that page its width. Both programs are closed with the cancel command and must end with
// exit code 2.
// bench_startup [runs] [other Tolvane.exe]: with a second Tolvane, say the one before a change,
// every file is also opened by it, in the same alternation, and the two are compared.
// Each program's window is found by its class alone, whatever its title says.
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "bench/common/Clock.h"
#include "bench/common/PaintedWhole.h"
#include "bench/common/SystemPrograms.h"
#include "tests/app/ProcessDriver.h"

namespace
{
constexpr int kDefaultRuns = 15;
constexpr int kPages = 10;
constexpr int kButtonsPerPage = 20;
constexpr DWORD kStartTimeoutMs = 10000;
constexpr DWORD kExitTimeoutMs = 10000;
constexpr DWORD kNormalExitCode = 2;
// The peak working set is read once it has stopped growing for this long (what starts after the
// first paint, the icons above all, is then in), after this long at least and at most.
constexpr DWORD kSettleMs = 300;
constexpr DWORD kSettledForMs = 250;
constexpr DWORD kSettleAtMostMs = 3000;
constexpr DWORD kSettlePollMs = 25;

// Targets of the first whole paint: 1 x 1 against the dialog that starts the program's
// libraries, the other files against the minimal dialog, the 10,000 pages against 10 x 20.
constexpr double kOneButtonLibrariesTarget = 1.15;
constexpr double kFullTarget = 1.30;
constexpr double kDocumentsTarget = 1.30;
constexpr double kLongPageTarget = 1.55;
constexpr double kManyPagesTarget = 1.20;
// The peak working set of every file against the dialog with the libraries.
constexpr double kMemoryTarget = 1.10;
// From the click on an unbuilt page's tab to the slide's first frame.
constexpr double kFirstSwitchMs = 20.0;
constexpr int kLongPage = 10000;

// The tab menu's geometry: the second tab's middle.
constexpr int kTabX = 40;
constexpr int kSecondTabY = 10 + 40 + 20;
constexpr UINT kContentsId = 1001;

struct Variant
{
    Variant(std::string label, std::wstring program, std::wstring configuration)
        : label(std::move(label)), program(std::move(program)), configuration(std::move(configuration))
    {
    }

    std::string label;
    std::wstring program;
    std::wstring configuration;  // empty: no argument
    std::vector<double> times;
    std::vector<double> paints;
    std::vector<double> switches;  // to the first frame
    std::vector<double> builds;    // to the page's window
    std::vector<double> peaks;
    size_t entriesShown = 0;  // on the first page: its entries, all of which must be there
    int failures = 0;
    int windowAfterIdle = 0;  // runs whose window showed only after the first idle
    bool measureSwitch = false;
};

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// The shown page is there (one window draws all its entries, so painted whole is all shown);
// always true for the minimal dialog.
bool PageComplete(HWND dialog, size_t entries)
{
    if (!entries)
        return true;
    for (HWND view : Children(::GetDlgItem(dialog, kContentsId)))
        if (::IsWindowVisible(view))
            return true;
    return false;
}

int Width(HWND window)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect.right - rect.left;
}

// The milliseconds from the click on the second tab until its page's window is there, and
// until the slide's first frame gives it its width; negative when that does not happen within
// the timeout.
struct SwitchTimes
{
    double built = -1.0;
    double firstFrame = -1.0;
};

SwitchTimes FirstSwitch(HWND dialog)
{
    SwitchTimes times;
    HWND contents = ::GetDlgItem(dialog, kContentsId);
    const std::vector<HWND> before = Children(contents);
    HWND tabs = ::GetDlgItem(dialog, 1000);
    const LPARAM point = MAKELPARAM(kTabX, kSecondTabY);
    const LARGE_INTEGER start = Now();
    ::PostMessageW(tabs, WM_MOUSEMOVE, 0, point);
    ::PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, point);
    ::PostMessageW(tabs, WM_LBUTTONUP, 0, point);
    for (;;)
    {
        for (HWND view : Children(contents))
        {
            if (std::find(before.begin(), before.end(), view) != before.end())
                continue;
            if (times.built < 0.0)
                times.built = Milliseconds(start, Now());
            if (::IsWindowVisible(view) && Width(view) > 0)
            {
                times.firstFrame = Milliseconds(start, Now());
                return times;
            }
        }
        if (Milliseconds(start, Now()) > kStartTimeoutMs)
            return times;
        ::Sleep(0);
    }
}

// The peak working set in KiB once it has stopped growing, or a negative value when it cannot
// be read.
double SettledPeak(HANDLE process)
{
    ::Sleep(kSettleMs);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    SIZE_T peak = 0;
    DWORD still = 0;
    for (DWORD waited = kSettleMs; waited < kSettleAtMostMs && still < kSettledForMs; waited += kSettlePollMs)
    {
        if (!::GetProcessMemoryInfo(process, &memory, sizeof(memory)))
            return -1.0;
        still = memory.PeakWorkingSetSize == peak ? still + kSettlePollMs : 0;
        peak = memory.PeakWorkingSetSize;
        ::Sleep(kSettlePollMs);
    }
    return static_cast<double>(peak) / 1024.0;
}

// One start: the time until painted whole, until shown and idle, the peak working set once it
// has settled, and the first switch.
void RunOnce(Variant& variant, bool record)
{
    // Every run starts on the first page, so that the second one is not built yet: each file's
    // last page is stored, so all the values go.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quenby Works\\Tolvane");
    const LARGE_INTEGER start = Now();
    CProcessDriver process(variant.configuration.empty() ? L"" : Quote(variant.configuration), variant.program);
    if (!process.Started())
    {
        ++variant.failures;
        return;
    }
    HWND dialog = nullptr;
    double painted = -1.0;
    while (Milliseconds(start, Now()) < kStartTimeoutMs)
    {
        if (!dialog)
            dialog = process.FindWindow(L"#32770", nullptr);
        if (dialog && PaintedWhole(dialog) && PageComplete(dialog, variant.entriesShown))
        {
            painted = Milliseconds(start, Now());
            break;
        }
        if (::WaitForSingleObject(process.ProcessHandle(), 0) == WAIT_OBJECT_0)
            break;
        ::Sleep(0);
    }
    if (painted < 0.0)
        std::printf("  %s: not painted whole\n", variant.label.c_str());
    ::WaitForInputIdle(process.ProcessHandle(), kStartTimeoutMs);
    const bool late = dialog == nullptr;
    for (DWORD waited = 0; !dialog && waited < kStartTimeoutMs; ++waited)
    {
        ::Sleep(1);
        dialog = process.FindWindow(L"#32770", nullptr);
    }
    const LARGE_INTEGER ready = Now();
    // What the program starts once it is painted (its icons, the file's watcher) is counted in
    // the peak, as a user meets it, and has its time before the click.
    const double peak = SettledPeak(process.ProcessHandle());
    const SwitchTimes switched = dialog && variant.measureSwitch ? FirstSwitch(dialog) : SwitchTimes{};

    DWORD exitCode = 0;
    if (dialog)
    {
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        if (::WaitForSingleObject(process.ProcessHandle(), kExitTimeoutMs) == WAIT_OBJECT_0)
            ::GetExitCodeProcess(process.ProcessHandle(), &exitCode);
    }
    if (!dialog || exitCode != kNormalExitCode)
    {
        std::printf("  %s: %s (exit code %lu)\n", variant.label.c_str(), dialog ? "wrong exit" : "no window",
                    static_cast<unsigned long>(exitCode));
        ++variant.failures;
        return;
    }
    if (!record)
        return;
    variant.times.push_back(Milliseconds(start, ready));
    if (painted >= 0.0)
        variant.paints.push_back(painted);
    if (switched.firstFrame >= 0.0)
        variant.switches.push_back(switched.firstFrame);
    if (switched.built >= 0.0)
        variant.builds.push_back(switched.built);
    if (peak >= 0.0)
        variant.peaks.push_back(peak);
    if (late)
        ++variant.windowAfterIdle;
}

std::wstring Folder(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/") + 1); }

std::wstring OwnFolder()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return Folder(path);
}

std::wstring TempFile(const wchar_t* name)
{
    wchar_t folder[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, folder);
    return std::wstring(folder) + name;
}

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += static_cast<char>(c < 0x80 ? c : '_');
    return out;
}

void WriteTextFile(const std::wstring& path, const std::string& content)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return;
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
}

// pages x buttons, button k of the whole file starting programs[k % programs.size()].
void WriteConfiguration(const std::wstring& path, int pages, int buttons, const std::vector<std::string>& programs)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tolvane>\n";
    int k = 0;
    for (int p = 0; p < pages; ++p)
    {
        xml += "  <CommandPage name=\"Page " + std::to_string(p + 1) + "\">\n";
        for (int b = 0; b < buttons; ++b, ++k)
            xml += "    <Button name=\"Button " + std::to_string(k + 1) + "\" cmd=\"" +
                   programs[k % programs.size()] + "\"/>\n";
        xml += "  </CommandPage>\n";
    }
    xml += "</Tolvane>\n";
    WriteTextFile(path, xml);
}

void PrintRatio(const std::string& what, double value, double reference, double target)
{
    const double ratio = reference > 0.0 ? value / reference : 0.0;
    std::printf("  %-56s %6.2f  (target <= %.2f: %s)\n", what.c_str(), ratio, target, ratio <= target ? "met" : "MISSED");
}

// A ratio for comparison, without a target.
void PrintRatio(const std::string& what, double value, double reference)
{
    std::printf("  %-56s %6.2f\n", what.c_str(), reference > 0.0 ? value / reference : 0.0);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : kDefaultRuns;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::wstring folder = OwnFolder();
    const std::wstring tolvane = folder + L"Tolvane.exe";
    const int buttons = kPages * kButtonsPerPage;

    std::vector<std::string> programs = SystemPrograms();
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    const std::string notepad = Narrow(std::wstring(windows) + L"\\notepad.exe");
    if (programs.empty())
        programs.push_back(notepad);
    const std::vector<std::string> sameProgram{notepad};

    // Documents, one per button: each has its own path, so each icon is fetched from the shell.
    const std::wstring documentFolder = TempFile(L"tolvane-startup-documents");
    ::CreateDirectoryW(documentFolder.c_str(), nullptr);
    std::vector<std::wstring> documentPaths;
    std::vector<std::string> documents;
    for (int k = 0; k < buttons; ++k)
    {
        documentPaths.push_back(documentFolder + L"\\note" + std::to_wstring(k + 1) + L".txt");
        WriteTextFile(documentPaths.back(), "note\r\n");
        documents.push_back(Narrow(documentPaths.back()));
    }

    const std::wstring empty = TempFile(L"tolvane-startup-0.xml");
    const std::wstring one = TempFile(L"tolvane-startup-1x1.xml");
    const std::wstring different = TempFile(L"tolvane-startup-10x20-programs.xml");
    const std::wstring texts = TempFile(L"tolvane-startup-1x200-documents.xml");
    const std::wstring longPages = TempFile(L"tolvane-startup-2x10000.xml");
    const std::wstring manyPages = TempFile(L"tolvane-startup-10000x1.xml");
    WriteConfiguration(empty, 0, 0, sameProgram);
    WriteConfiguration(one, 1, 1, sameProgram);
    WriteConfiguration(different, kPages, kButtonsPerPage, programs);
    WriteConfiguration(texts, 1, buttons, documents);
    WriteConfiguration(longPages, 2, kLongPage, programs);
    WriteConfiguration(manyPages, 10000, 1, programs);

    const std::string programsLabel =
        "10 x 20, " + std::to_string(std::min(programs.size(), static_cast<size_t>(buttons))) + " programs";
    std::vector<Variant> variants = {
        {"minimal dialog", folder + L"MinimalDialog.exe", L""},
        {"minimal dialog, program's libraries", folder + L"MinimalDialogLibraries.exe", L""},
        {"no page", tolvane, empty},
        {"1 page x 1 button", tolvane, one},
        {programsLabel, tolvane, different},
        {"1 page x 200 documents", tolvane, texts},
        {"2 pages x 10,000 programs", tolvane, longPages},
        {"10,000 pages x 1 program", tolvane, manyPages},
    };
    enum { kMinimal, kLibraries, kEmpty, kOne, kPrograms, kDocuments, kLong, kManyPages };
    for (int v : {kOne, kPrograms, kDocuments, kLong, kManyPages})
        variants[v].entriesShown = 1;
    for (int v : {kPrograms, kLong, kManyPages})
        variants[v].measureSwitch = true;
    const std::wstring other = argc > 2 ? argv[2] : L"";
    const size_t ours = variants.size();
    if (!other.empty())
        for (size_t v = kEmpty; v < ours; ++v)
        {
            Variant compared = variants[v];
            compared.label = "  other: " + compared.label;
            compared.program = other;
            variants.push_back(compared);
        }

    // A first round loads everything into the caches; the runs then alternate the variants so
    // that drift in the machine's load touches all of them alike.
    for (Variant& variant : variants)
        RunOnce(variant, false);
    // The other Tolvane opens each file right after this one, so that the two are compared in
    // pairs, through the same moment of the machine's load.
    std::vector<std::vector<double>> pairs(ours);
    for (int r = 0; r < runs; ++r)
        for (size_t v = 0; v < ours; ++v)
        {
            RunOnce(variants[v], true);
            if (other.empty() || v < kEmpty)
                continue;
            Variant& compared = variants[ours + v - kEmpty];
            const size_t before = compared.paints.size();
            RunOnce(compared, true);
            if (compared.paints.size() > before && variants[v].paints.size() == static_cast<size_t>(r + 1))
                pairs[v].push_back(variants[v].paints.back() - compared.paints.back());
        }

    auto low = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); };
    auto high = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    std::printf("Medians of %d runs (ms; min-max)\n", runs);
    std::printf("  %-36s %22s %22s %9s %s\n", "", "painted whole", "shown and idle", "peak KiB", "first switch");
    int failures = 0;
    for (const Variant& variant : variants)
    {
        std::printf("  %-36s %7.1f (%5.0f-%5.0f) %7.1f (%5.0f-%5.0f) %9.0f", variant.label.c_str(),
                    Median(variant.paints), low(variant.paints), high(variant.paints), Median(variant.times),
                    low(variant.times), high(variant.times), Median(variant.peaks));
        if (!variant.switches.empty())
            std::printf(" %6.1f (%3.0f-%3.0f)", Median(variant.switches), low(variant.switches), high(variant.switches));
        if (variant.windowAfterIdle)
            std::printf("  [window after first idle in %d runs]", variant.windowAfterIdle);
        if (variant.failures)
            std::printf("  [%d failed]", variant.failures);
        std::printf("\n");
        failures += variant.failures;
    }

    auto paint = [&](int v) { return Median(variants[v].paints); };
    auto peak = [&](int v) { return Median(variants[v].peaks); };
    const std::string withLibraries = " / minimal with the libraries";
    std::printf("Targets: the first whole paint\n");
    PrintRatio(variants[kOne].label + withLibraries, paint(kOne), paint(kLibraries), kOneButtonLibrariesTarget);
    PrintRatio(programsLabel + " / minimal dialog", paint(kPrograms), paint(kMinimal), kFullTarget);
    PrintRatio(variants[kDocuments].label + " / minimal dialog", paint(kDocuments), paint(kMinimal), kDocumentsTarget);
    PrintRatio("a page of 10,000 programs / minimal dialog", paint(kLong), paint(kMinimal), kLongPageTarget);
    PrintRatio("10,000 pages x 1 / " + programsLabel, paint(kManyPages), paint(kPrograms), kManyPagesTarget);
    std::printf("Targets: the peak working set, icons in\n");
    for (int v : {kOne, kPrograms, kDocuments, kLong, kManyPages})
        PrintRatio(variants[v].label + withLibraries, peak(v), peak(kLibraries), kMemoryTarget);
    std::printf("Beside them\n");
    PrintRatio(variants[kOne].label + " / minimal dialog", paint(kOne), paint(kMinimal));
    PrintRatio(variants[kEmpty].label + withLibraries, paint(kEmpty), paint(kLibraries));
    PrintRatio(programsLabel + " / " + variants[kDocuments].label, paint(kPrograms), paint(kDocuments));
    PrintRatio("peak working set, " + variants[kEmpty].label + withLibraries, peak(kEmpty), peak(kLibraries));
    PrintRatio("peak working set, " + variants[kLibraries].label + " / minimal dialog", peak(kLibraries),
               peak(kMinimal));
    auto switched = [&](int v) { return Median(variants[v].switches); };
    std::printf("First switch to an unbuilt page, click to first frame (and to the page's window)\n");
    for (int v : {kPrograms, kLong, kManyPages})
        std::printf("  %-44s %6.1f ms (target <= %.0f: %s)  (window %.1f ms)\n", variants[v].label.c_str(),
                    switched(v), kFirstSwitchMs, switched(v) <= kFirstSwitchMs ? "met" : "MISSED",
                    Median(variants[v].builds));
    std::printf("Fixed cost over the minimal dialog (no page): %.1f ms, of which starting the libraries %.1f ms\n",
                paint(kEmpty) - paint(kMinimal), paint(kLibraries) - paint(kMinimal));
    if (!other.empty())
    {
        std::printf("This Tolvane against the other (painted whole: medians' difference and ratio, median of the\n"
                    "differences in pairs; peak working set)\n");
        for (size_t v = kEmpty; v < ours; ++v)
        {
            const size_t w = ours + v - kEmpty;
            std::printf("  %-36s %+7.1f ms (%5.3f) pairs %+6.1f ms  %+7.0f KiB (%5.3f)\n", variants[v].label.c_str(),
                        paint(static_cast<int>(v)) - paint(static_cast<int>(w)),
                        paint(static_cast<int>(v)) / std::max(1.0, paint(static_cast<int>(w))), Median(pairs[v]),
                        peak(static_cast<int>(v)) - peak(static_cast<int>(w)),
                        peak(static_cast<int>(v)) / std::max(1.0, peak(static_cast<int>(w))));
            if (!variants[v].switches.empty())
                std::printf("  %-36s first switch %.1f ms, the other's %.1f ms\n", "", switched(static_cast<int>(v)),
                            switched(static_cast<int>(w)));
        }
    }

    for (const std::wstring& path : {empty, one, different, texts, longPages, manyPages})
        ::DeleteFileW(path.c_str());
    for (const std::wstring& path : documentPaths)
        ::DeleteFileW(path.c_str());
    ::RemoveDirectoryW(documentFolder.c_str());
    return failures ? 1 : 0;
}
