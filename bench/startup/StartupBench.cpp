// Starts Tolvane.exe on generated configurations and a minimal dialog program, each many times,
// and prints the median time from process start until the main window is shown and the program
// first waits for input, the median peak working set, and their ratios to the minimal dialog.
// Both programs are closed with the cancel command and must end with exit code 2.
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "tests/app/ProcessDriver.h"

namespace
{
constexpr int kDefaultRuns = 15;
constexpr int kPages = 10;
constexpr int kButtonsPerPage = 20;
constexpr DWORD kStartTimeoutMs = 30000;
constexpr DWORD kExitTimeoutMs = 10000;
constexpr DWORD kNormalExitCode = 2;

// Targets against the minimal dialog.
constexpr double kOneButtonTimeTarget = 1.25;
constexpr double kFullTimeTarget = 2.0;
constexpr double kMemoryTarget = 1.5;

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency);
}

LARGE_INTEGER Now()
{
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now;
}

struct Variant
{
    Variant(std::string label, std::wstring program, std::wstring configuration, const wchar_t* title)
        : label(std::move(label)), program(std::move(program)), configuration(std::move(configuration)), title(title)
    {
    }

    std::string label;
    std::wstring program;
    std::wstring configuration;  // empty: no argument
    const wchar_t* title;
    std::vector<double> times;
    std::vector<double> peaks;
    int failures = 0;
    int windowAfterIdle = 0;  // runs whose window showed only after the first idle
};

// One start: the time until shown and idle, and the peak working set before the close.
void RunOnce(Variant& variant, bool record)
{
    const LARGE_INTEGER start = Now();
    CProcessDriver process(variant.configuration.empty() ? L"" : Quote(variant.configuration), variant.program);
    if (!process.Started())
    {
        ++variant.failures;
        return;
    }
    ::WaitForInputIdle(process.ProcessHandle(), kStartTimeoutMs);
    HWND dialog = process.FindWindow(L"#32770", variant.title);
    const bool late = dialog == nullptr;
    for (DWORD waited = 0; !dialog && waited < kStartTimeoutMs; ++waited)
    {
        ::Sleep(1);
        dialog = process.FindWindow(L"#32770", variant.title);
    }
    const LARGE_INTEGER ready = Now();

    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    const bool measured = ::GetProcessMemoryInfo(process.ProcessHandle(), &memory, sizeof(memory)) != FALSE;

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
    if (measured)
        variant.peaks.push_back(static_cast<double>(memory.PeakWorkingSetSize) / 1024.0);
    if (late)
        ++variant.windowAfterIdle;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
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

// The programs of the system folder, sorted, as buttons can start them.
std::vector<std::string> SystemPrograms()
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
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            programs.push_back(Narrow(folder + found.cFileName));
    } while (::FindNextFileW(search.handle, &found));
    std::sort(programs.begin(), programs.end());
    return programs;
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

void PrintRatio(const char* what, double value, double reference, double target)
{
    const double ratio = reference > 0.0 ? value / reference : 0.0;
    std::printf("  %-44s %6.2f  (target <= %.2f: %s)\n", what, ratio, target, ratio <= target ? "met" : "MISSED");
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : kDefaultRuns;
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
    const std::wstring same = TempFile(L"tolvane-startup-10x20-one-program.xml");
    const std::wstring texts = TempFile(L"tolvane-startup-10x20-documents.xml");
    WriteConfiguration(empty, 0, 0, sameProgram);
    WriteConfiguration(one, 1, 1, sameProgram);
    WriteConfiguration(different, kPages, kButtonsPerPage, programs);
    WriteConfiguration(same, kPages, kButtonsPerPage, sameProgram);
    WriteConfiguration(texts, kPages, kButtonsPerPage, documents);

    const std::string programsLabel =
        "10 x 20, " + std::to_string(std::min(programs.size(), static_cast<size_t>(buttons))) + " programs";
    Variant variants[] = {
        {"minimal dialog", folder + L"MinimalDialog.exe", L"", L"Minimal"},
        {"minimal dialog, program's libraries", folder + L"MinimalDialogLibraries.exe", L"", L"Minimal"},
        {"no page", tolvane, empty, L"Tolvane"},
        {"1 page x 1 button", tolvane, one, L"Tolvane"},
        {programsLabel, tolvane, different, L"Tolvane"},
        {"10 x 20, one program", tolvane, same, L"Tolvane"},
        {"10 x 20, 200 documents", tolvane, texts, L"Tolvane"},
    };
    enum { kMinimal, kLibraries, kEmpty, kOne, kPrograms, kSame, kDocuments };

    // A first round loads everything into the caches; the runs then alternate the variants so
    // that drift in the machine's load touches all of them alike.
    for (Variant& variant : variants)
        RunOnce(variant, false);
    for (int r = 0; r < runs; ++r)
        for (Variant& variant : variants)
            RunOnce(variant, true);

    std::printf("Start-up until the window is shown and idle, medians of %d runs\n", runs);
    int failures = 0;
    for (const Variant& variant : variants)
    {
        std::printf("  %-36s %7.1f ms  (min %6.1f, max %6.1f)  peak working set %7.0f KiB",
                    variant.label.c_str(), Median(variant.times),
                    variant.times.empty() ? 0.0 : *std::min_element(variant.times.begin(), variant.times.end()),
                    variant.times.empty() ? 0.0 : *std::max_element(variant.times.begin(), variant.times.end()),
                    Median(variant.peaks));
        if (variant.windowAfterIdle)
            std::printf("  [window after first idle in %d runs]", variant.windowAfterIdle);
        if (variant.failures)
            std::printf("  [%d failed]", variant.failures);
        std::printf("\n");
        failures += variant.failures;
    }

    auto time = [&](int v) { return Median(variants[v].times); };
    auto peak = [&](int v) { return Median(variants[v].peaks); };
    std::printf("Ratios to the minimal dialog\n");
    PrintRatio("time, 1 page x 1 button", time(kOne), time(kMinimal), kOneButtonTimeTarget);
    for (int v : {kPrograms, kSame, kDocuments})
        PrintRatio((std::string("time, ") + variants[v].label).c_str(), time(v), time(kMinimal), kFullTimeTarget);
    for (int v : {kOne, kPrograms, kSame, kDocuments})
        PrintRatio((std::string("peak working set, ") + variants[v].label).c_str(), peak(v), peak(kMinimal),
                   kMemoryTarget);

    const double extraButtons = buttons - 1;
    std::printf("Cost per button, (t(10 x 20) - t(1 x 1)) / %d:", buttons - 1);
    for (int v : {kPrograms, kSame, kDocuments})
        std::printf("  %.2f ms (%s)", (time(v) - time(kOne)) / extraButtons, variants[v].label.substr(std::strlen("10 x 20, ")).c_str());
    std::printf("\n");
    std::printf("Fixed cost over the minimal dialog (no page): %.1f ms, of which starting the libraries %.1f ms\n",
                time(kEmpty) - time(kMinimal), time(kLibraries) - time(kMinimal));

    for (const std::wstring& path : {empty, one, different, same, texts})
        ::DeleteFileW(path.c_str());
    for (const std::wstring& path : documentPaths)
        ::DeleteFileW(path.c_str());
    ::RemoveDirectoryW(documentFolder.c_str());
    return failures ? 1 : 0;
}
