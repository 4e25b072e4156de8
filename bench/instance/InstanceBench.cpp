// Starts Tolvane.exe again with a file whose window is open, many times, and prints the median
// time from the second start until that window is in front (from behind another window, and
// from minimised until restored), with its ratio to a bare dialog's start (until it is painted
// whole) measured in the same run, alternating. Each second start must end with exit code 0.
// bench_instance [runs]
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "bench/common/Clock.h"
#include "bench/common/PaintedWhole.h"
#include "tests/app/ProcessDriver.h"

namespace
{
constexpr int kDefaultRuns = 21;
constexpr DWORD kTimeoutMs = 10000;
constexpr DWORD kSettleMs = 200;
// A second start makes no window: it should cost less than the barest start that makes one.
constexpr double kTarget = 0.8;

// Milliseconds from the start until `done` holds, or -1 after the timeout.
template <class Done>
double Until(LARGE_INTEGER start, Done done)
{
    while (Milliseconds(start, Now()) < kTimeoutMs)
    {
        if (done())
            return Milliseconds(start, Now());
        ::Sleep(0);
    }
    return -1.0;
}

// The bare dialog: from its start until its window is painted whole; then closed.
double BareDialog(const std::wstring& program)
{
    const LARGE_INTEGER start = Now();
    CProcessDriver process(L"", program);
    HWND dialog = nullptr;
    const double painted = Until(start, [&] {
        if (!dialog)
            dialog = process.FindWindow(L"#32770", L"Minimal");
        return dialog && PaintedWhole(dialog);
    });
    if (dialog)
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return process.WaitForExit(kTimeoutMs) == 2 ? painted : -1.0;
}

// A second start of the file: from it until the file's window is in front and not minimised.
// It must end with 0.
double SecondStart(const std::wstring& program, const std::wstring& file, HWND window)
{
    const LARGE_INTEGER start = Now();
    CProcessDriver process(Quote(file), program);
    const double inFront = Until(start, [&] { return ::GetForegroundWindow() == window && !::IsIconic(window); });
    return process.WaitForExit(kTimeoutMs) == 0 ? inFront : -1.0;
}

void Print(const char* what, const std::vector<double>& times, double reference)
{
    const double median = Median(times);
    const double ratio = reference > 0.0 ? median / reference : 0.0;
    std::printf("  %-40s %7.1f ms  %5.2f  (target <= %.2f: %s)\n", what, median, ratio, kTarget,
                ratio <= kTarget ? "met" : "MISSED");
}
}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : kDefaultRuns;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::wstring tolvane = CProcessDriver::ProgramPath();
    const std::wstring minimal = CProcessDriver::TestFolder() + L"MinimalDialog.exe";
    const char xml[] = "<Tolvane><CommandPage name='One'><Button name='Notepad' cmd='notepad.exe'/></CommandPage></Tolvane>";
    const CTempConfig file(xml, L"tolvane-instance-bench.xml");
    const CTempConfig other(xml, L"tolvane-instance-bench-other.xml");

    // The file's Tolvane, and another file's whose window takes the front between the runs.
    CProcessDriver first(Quote(file.Path()), tolvane);
    CProcessDriver second(Quote(other.Path()), tolvane);
    const HWND window = first.WaitForWindow(L"#32770", L"tolvane-instance-bench.xml - Tolvane", kTimeoutMs);
    const HWND otherWindow = second.WaitForWindow(L"#32770", L"tolvane-instance-bench-other.xml - Tolvane", kTimeoutMs);
    if (!window || !otherWindow)
    {
        std::printf("Tolvane did not open its windows\n");
        return 1;
    }
    ::WaitForInputIdle(first.ProcessHandle(), kTimeoutMs);
    ::WaitForInputIdle(second.ProcessHandle(), kTimeoutMs);

    std::vector<double> bare, behind, minimised;
    int failures = 0;
    const auto record = [&](std::vector<double>& times, double time, bool keep) {
        if (time < 0.0)
            ++failures;
        else if (keep)
            times.push_back(time);
    };
    // A first round loads everything into the caches; then the three alternate, so that drift in
    // the machine's load touches all of them alike.
    for (int r = 0; r <= runs; ++r)
    {
        const bool keep = r > 0;
        record(bare, BareDialog(minimal), keep);
        ::SetForegroundWindow(otherWindow);
        ::Sleep(kSettleMs);
        record(behind, SecondStart(tolvane, file.Path(), window), keep);
        ::ShowWindow(window, SW_MINIMIZE);
        ::SetForegroundWindow(otherWindow);
        ::Sleep(kSettleMs);
        record(minimised, SecondStart(tolvane, file.Path(), window), keep);
    }

    std::printf("Medians of %d runs, and ratios to the bare dialog\n", runs);
    std::printf("  %-40s %7.1f ms\n", "bare dialog, start to painted whole", Median(bare));
    Print("second start, window behind another", behind, Median(bare));
    Print("second start, window minimised", minimised, Median(bare));
    if (failures)
        std::printf("  [%d runs failed]\n", failures);
    ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    ::PostMessageW(otherWindow, WM_COMMAND, IDCANCEL, 0);
    first.WaitForExit(kTimeoutMs);
    second.WaitForExit(kTimeoutMs);
    return failures ? 1 : 0;
}
