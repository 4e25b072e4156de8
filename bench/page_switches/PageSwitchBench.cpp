// Long use: the real main dialog on 10 pages of 20 buttons, switched many times by clicks on the
// tab menu, each slide run to its end. Prints what the process holds before and after; a leak
// per switch shows as growth. Two rounds: a few switches on the real animation timer (0.4 s
// each), then many on a clock stepped by hand, which runs the same slides frame by frame. Then a
// page of 10,000 entries is scrolled by as many wheel notches, each timed with its painting.
// Run by hand: bench_page_switches [stepped switches] [timed switches].
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "app/MainDlg.h"
#include "controls/SimpleTabCtrl.h"
#include "animation/AnimationEngine.h"
#include "animation/AnimationService.h"
#include "framework/AppModule.h"
#include "bench/common/DialogPump.h"
#include "bench/common/ResourceSnapshot.h"
#include "framework/Handles.h"
#include "tests/config/ConfigTestSupport.h"
#include "views/View.h"

namespace
{
constexpr int kDefaultSteppedSwitches = 1000;
constexpr int kDefaultTimedSwitches = 20;
constexpr int kPages = 10;
constexpr int kButtonsPerPage = 20;
// Where a click lands on tab i of the tab menu: tabs are 40 pixels high, starting 10 down.
constexpr int kTabX = 40;
constexpr int kTabTop = 10;
constexpr int kTabHeight = 40;
// The stepped clock: frames 50 ms apart, and a slide must be over within a second of clock.
constexpr double kFrameStep = 0.05;
constexpr double kSlideLimit = 1.0;
// The real timer: a slide must be over within two seconds.
constexpr DWORD kTimedSlideLimitMs = 2000;

// The configuration of the run: pages of the system's programs, a separator in the middle.
std::string ConfigurationText()
{
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring folder(windows);
    const std::wstring programs[] = {folder + L"\\notepad.exe", folder + L"\\system32\\cmd.exe",
                                     folder + L"\\system32\\winecfg.exe", folder + L"\\system32\\regedit.exe"};
    std::wstring xml = L"<Tolvane>\n";
    for (int p = 0; p < kPages; ++p)
    {
        xml += L"  <CommandPage name=\"Page " + std::to_wstring(p + 1) + L"\">\n";
        for (int b = 0; b < kButtonsPerPage; ++b)
        {
            if (b == kButtonsPerPage / 2)
                xml += L"    <Separator name=\"More\"/>\n";
            xml += L"    <Button name=\"Button " + std::to_wstring(b + 1) + L"\" cmd=\"" +
                   programs[(p + b) % std::size(programs)] + L"\"/>\n";
        }
        xml += L"  </CommandPage>\n";
    }
    xml += L"</Tolvane>\n";
    return std::string(xml.begin(), xml.end());  // ASCII only
}

// The main dialog as Run builds it, with the loop registered, shown; the messages are pumped here.
class CDialogUnderTest
{
public:
    explicit CDialogUnderTest(CConfigSource& document)
    {
        g_module.AddMessageLoop(&m_loop);
        m_dialog = std::make_unique<CMainDlg>(document);
        if (!m_dialog->Create(nullptr))
            throw std::runtime_error("the main dialog could not be created");
        m_dialog->ShowWindow(SW_SHOWNORMAL);
        Pump();
    }
    ~CDialogUnderTest()
    {
        if (m_dialog && m_dialog->IsWindow())
            m_dialog->DestroyWindow();
        m_dialog.reset();
        g_module.RemoveMessageLoop();
    }
    CDialogUnderTest(const CDialogUnderTest&) = delete;
    CDialogUnderTest& operator=(const CDialogUnderTest&) = delete;

    void Pump() { DispatchQueued(*m_dialog); }

    unsigned Current() { return m_dialog->GetViewContainer().GetCurrent(); }

    void Click(unsigned tab)
    {
        HWND tabs = m_dialog->GetDlgItem(IDC_TABMENU);
        const LPARAM point = MAKELPARAM(kTabX, kTabTop + kTabHeight * static_cast<int>(tab) + kTabHeight / 2);
        ::PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::PostMessageW(tabs, WM_LBUTTONUP, 0, point);
        Pump();
    }

    // The slide is over: only the current page is visible, and it stands at the container's origin.
    bool Settled()
    {
        const CViewContainer& container = m_dialog->GetViewContainer();
        const unsigned current = Current();
        for (unsigned i = 0; i < container.GetPageCount(); ++i)
        {
            const CView* view = container.GetView(i);
            if (view && (i == current) != (::IsWindowVisible(*view) != FALSE))
                return false;
        }
        if (!container.GetView(current))
            return false;
        HWND shown = *container.GetView(current);
        RECT rect{};
        ::GetWindowRect(shown, &rect);
        POINT corner{rect.left, rect.top};
        ::ScreenToClient(::GetParent(shown), &corner);
        return corner.x == 0 && corner.y == 0;
    }

private:
    CMessageLoop m_loop;
    std::unique_ptr<CMainDlg> m_dialog;
};

// The k-th switch goes 1 to 9 tabs further (wrapping), so slides run both ways.
unsigned NextTab(unsigned current, int k)
{
    return (current + 1 + static_cast<unsigned>(k % (kPages - 1))) % kPages;
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now()
{
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now;
}

// Switches on the real timer, each waited for until it has settled. Answers the unsettled ones.
int TimedSwitches(CDialogUnderTest& dialog, int count, std::vector<double>& durations)
{
    int unsettled = 0;
    for (int k = 0; k < count; ++k)
    {
        const LARGE_INTEGER start = Now();
        dialog.Click(NextTab(dialog.Current(), k));
        // The click has parked the incoming page: the area is not settled until the slide ends.
        while (!dialog.Settled())
        {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            dialog.Pump();
            if (Milliseconds(start, Now()) > kTimedSlideLimitMs)
            {
                ++unsettled;
                break;
            }
        }
        durations.push_back(Milliseconds(start, Now()));
    }
    return unsettled;
}

// Switches on the stepped clock: frames until the timer stops. Answers the unsettled ones.
int SteppedSwitches(CDialogUnderTest& dialog, AnimationEngine::CManualFrames& frames, double& clock, int count)
{
    int unsettled = 0;
    for (int k = 0; k < count; ++k)
    {
        dialog.Click(NextTab(dialog.Current(), k));
        const double end = clock + kSlideLimit;
        while (frames.IsRunning() && clock < end)
        {
            clock += kFrameStep;
            frames.Step(clock);
            dialog.Pump();
        }
        if (!dialog.Settled())
            ++unsettled;
    }
    return unsettled;
}

int Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return static_cast<int>(values[values.size() / 2]);
}

// A wheel notch on a page of this many entries, painted, takes at most this long.
constexpr int kLongPage = 10000;
constexpr double kWheelNotchMs = 8.0;

void PumpAll()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Wheel notches over a page of 10,000 entries (a separator after every tenth), each with the
// painting it causes, down to the end and back; the pictures fetched on the way are drawn
// between notches, as the loop would. Answers whether resources grew.
bool Scrolls(int count)
{
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring folder(windows);
    const std::wstring programs[] = {folder + L"\\notepad.exe", folder + L"\\system32\\cmd.exe",
                                     folder + L"\\system32\\winecfg.exe", folder + L"\\system32\\regedit.exe"};
    CCommandPage page;
    page.m_name = L"Long";
    for (int i = 0; i < kLongPage; ++i)
    {
        page.m_items.emplace_back(L"Button " + std::to_wstring(i + 1), programs[i % std::size(programs)]);
        if (i % 10 == 9)
            page.m_items.push_back(CCommandItem::Separator(L"More"));
    }
    const RECT area{0, 0, 560, 520};
    const CWindowHandle parent(::CreateWindowExW(0, L"STATIC", L"Scrolls", WS_POPUP | WS_CLIPCHILDREN | WS_VISIBLE, 40,
                                                 40, area.right, area.bottom, nullptr, nullptr, nullptr, nullptr));
    CView view(page);
    if (!view.Create(parent, area))
    {
        std::printf("cannot create the page\n");
        return false;
    }
    view.ShowWindow(SW_SHOW);
    ::UpdateWindow(view);
    PumpAll();

    int direction = -1;  // down
    auto notch = [&] {
        const int before = view.GetScrollPosition();
        const LARGE_INTEGER start = Now();
        ::SendMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(direction * WHEEL_DELTA)), 0);
        ::UpdateWindow(view);
        const double took = Milliseconds(start, Now());
        if (view.GetScrollPosition() == before)
            direction = -direction;  // an end: back the other way
        PumpAll();
        return took;
    };
    for (int k = 0; k < 50; ++k)
        notch();
    const ResourceSnapshot warm = ResourceSnapshot::Take();
    std::vector<double> durations;
    for (int k = 0; k < count; ++k)
        durations.push_back(notch());
    const ResourceSnapshot end = ResourceSnapshot::Take();
    std::sort(durations.begin(), durations.end());
    const double median = durations[durations.size() / 2];
    std::printf("Scrolls: %d wheel notches on a page of %d entries, each with its painting: median %.2f ms, "
                "worst %.2f ms (target <= %.0f: %s)\n",
                count, kLongPage, median, durations.back(), kWheelNotchMs, median <= kWheelNotchMs ? "met" : "MISSED");
    warm.Print("after warm-up");
    end.Print("after the scrolls");
    ResourceSnapshot::PrintGrowth(warm, end);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const int stepped = argc > 1 ? std::max(1, _wtoi(argv[1])) : kDefaultSteppedSwitches;
    const int timed = argc > 2 ? std::max(0, _wtoi(argv[2])) : kDefaultTimedSwitches;

    CComInit com;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    g_module.Init(::GetModuleHandleW(nullptr));

    int result = 0;
    try
    {
        const configtest::CTempFile file(ConfigurationText());
        CConfigSource document(file.Path());
        std::printf("%zu pages; a warm-up cycle of %d switches before each round\n", document.Get().GetPages().size(),
                    kPages);

        const ResourceSnapshot start = ResourceSnapshot::Take();
        if (timed > 0)
        {
            // The process's own animation service, on the real timer.
            CDialogUnderTest dialog(document);
            std::vector<double> durations;
            TimedSwitches(dialog, kPages, durations);
            const ResourceSnapshot warm = ResourceSnapshot::Take();
            durations.clear();
            const int unsettled = TimedSwitches(dialog, timed, durations);
            const ResourceSnapshot end = ResourceSnapshot::Take();
            std::printf("Real timer: %d switches, median %d ms each, %d not settled in time\n", timed,
                        Median(durations), unsettled);
            start.Print("at start");
            warm.Print("after warm-up");
            end.Print("after the switches");
            ResourceSnapshot::PrintGrowth(warm, end);
            result |= unsettled ? 1 : 0;
        }
        {
            // The engine on a clock stepped by hand, through a registry of its own.
            auto frames = std::make_shared<AnimationEngine::CManualFrames>();
            CAnimationServiceRegistry registry([frames] {
                // Lives until the process ends, as the timer's handlers expect of a service.
                return new CAnimationService(AnimationEngine::CreateBackend(frames));
            });
            CAnimationServiceRegistry::CScope scope(registry);
            double clock = 0.0;

            CDialogUnderTest dialog(document);
            SteppedSwitches(dialog, *frames, clock, kPages);
            const ResourceSnapshot warm = ResourceSnapshot::Take();
            const LARGE_INTEGER begin = Now();
            const int unsettled = SteppedSwitches(dialog, *frames, clock, stepped);
            const double seconds = Milliseconds(begin, Now()) / 1000.0;
            const ResourceSnapshot end = ResourceSnapshot::Take();
            std::printf("Stepped clock (frames %.0f ms apart): %d switches in %.1f s, %d not settled\n",
                        kFrameStep * 1000.0, stepped, seconds, unsettled);
            warm.Print("after warm-up");
            end.Print("after the switches");
            ResourceSnapshot::PrintGrowth(warm, end);
            result |= unsettled ? 1 : 0;
        }
        if (!Scrolls(stepped))
            result = 1;
        const ResourceSnapshot destroyed = ResourceSnapshot::Take();
        destroyed.Print("dialogs destroyed");
        destroyed.PrintCountsSource();
    }
    catch (const std::exception& error)
    {
        std::printf("failed: %s\n", error.what());
        result = 1;
    }

    g_module.Term();
    return result;
}
