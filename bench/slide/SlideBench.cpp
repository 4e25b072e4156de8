// Measures the page slide on two pages of 20 command links each:
//   1. one frame (two window moves and one invalidation), alone and with the painting it causes,
//      with frames stepped by hand;
//   2. the frames that this system's animation timer delivers during one 0.4-second slide, and
//      the thread it calls on.
// Targets: at least 22 frames a slide, and a frame of at most about 2 ms.
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "config/CommandPage.h"
#include "animation/AnimationEngine.h"
#include "animation/AnimationService.h"
#include "animation/SystemAnimation.h"
#include "framework/AppModule.h"
#include "framework/Handles.h"
#include "views/View.h"
#include "views/WindowAnimate.h"

namespace
{
// Twenty buttons on each of two pages; the stepped part takes 20 slides of 25 samples, so 500
// frames go into its medians.
constexpr int kButtonsPerPage = 20;
constexpr RECT kArea{0, 0, 560, 520};
constexpr int kSteppedSlides = 20;
// Steps of 0.4 s / 24, about 16.7 ms, the pace of a 60 Hz display.
constexpr int kFramesPerSteppedSlide = 24;
constexpr int kTimedSlides = 8;
constexpr double kSlideSeconds = 0.4;

// Seconds on the performance counter; only differences between two calls mean anything. The
// frequency is read once, in a static whose initialisation is thread-safe, because the timed slide
// may call this from a timer thread.
double Now()
{
    static const double frequency = [] {
        LARGE_INTEGER f{};
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / frequency;
}

// Never waits: returns as soon as the queue is empty. Paint messages count as pending, so the
// child windows' invalid areas are painted here too.
void PumpPending()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

CCommandPage MakePage(const wchar_t* name)
{
    CCommandPage page;
    page.m_name = name;
    for (int i = 0; i < kButtonsPerPage; ++i)
        page.m_items.emplace_back(std::wstring(name) + L" tool " + std::to_wstring(i),
                                  L"C:\\windows\\system32\\notepad.exe C:\\notes" + std::to_wstring(i) + L".txt");
    return page;
}

struct Stats
{
    double median, worst;
};

// Takes a copy because it sorts. The list must not be empty. With an even count the median is the
// upper middle value: of 8 values, index 4, the fifth smallest. The worst is the largest, which
// suits times but not frame counts, where fewer is worse.
Stats Summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}

// Notes when each frame arrives, and on which thread the timer calls.
class CTimedSlide : public CWindowAnimate
{
public:
    // The time is noted before the base class does its work, so it marks the frame's arrival. The
    // lock is released before the base call, so that work never runs while the list is locked.
    HRESULT STDMETHODCALLTYPE OnPostUpdate() override
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_frameTimes.push_back(Now());
        }
        ++(::GetCurrentThreadId() == m_thread ? onThisThread : onOtherThreads);
        return CWindowAnimate::OnPostUpdate();
    }
    // Hands out a copy made under the lock, as a late frame may still be appended from another
    // thread.
    std::vector<double> FrameTimes()
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_frameTimes;
    }

    std::atomic<int> onThisThread{0};
    std::atomic<int> onOtherThreads{0};

private:
    // Taken at construction, so the object has to be made on the user-interface thread for the two
    // counters to mean what they say.
    const DWORD m_thread = ::GetCurrentThreadId();
    std::mutex m_lock;
    std::vector<double> m_frameTimes;
};
}

int wmain()
{
    CComInit com;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    g_module.Init(::GetModuleHandleW(nullptr));

    // Visible from the start, since a child of a hidden parent never counts as visible and the
    // timed loop below relies on that test. Clipping the children keeps the parent from painting
    // over the pages.
    const CWindowHandle parent(
        ::CreateWindowExW(0, L"STATIC", L"Slide", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 40, 40,
                          kArea.right + 40, kArea.bottom + 60, nullptr, nullptr, nullptr, nullptr));
    const CCommandPage firstPage = MakePage(L"First");
    const CCommandPage secondPage = MakePage(L"Second");
    CView first(firstPage);
    CView second(secondPage);
    HWND pages[] = {first.Create(parent.Get(), kArea), second.Create(parent.Get(), kArea)};
    if (!pages[0] || !pages[1])
    {
        std::printf("cannot create the page views\n");
        return 1;
    }
    ::ShowWindow(pages[0], SW_SHOW);
    ::UpdateWindow(parent.Get());
    PumpPending();

    // Only asked whether it can animate, for the line printed next; neither measurement hands this
    // service to its slides.
    CAnimationService system(CreateSystemAnimation(&CreateSystemInstance));
    std::printf("system animation manager complete: %s\n", system.CanAnimate() ? "yes" : "no (our engine is used)");

    // 1. Frames stepped by hand.
    {
        auto frames = std::make_shared<AnimationEngine::CManualFrames>();
        CAnimationService service(AnimationEngine::CreateBackend(frames));
        // The registry refers to the local service, which is declared first and so outlives it.
        // The scope ends with this block, before the real timer is measured.
        CAnimationServiceRegistry registry([&] { return &service; });
        CAnimationServiceRegistry::CScope scope(registry);
        CWindowAnimate slide;

        std::vector<double> frameOnly, withPaint;
        double clock = 0.0;
        int current = 0;
        for (int s = 0; s < kSteppedSlides; ++s)
        {
            // Brings the manual clock to the slide's starting time before Start, so that the
            // frames below count from there.
            frames->Step(clock);
            const int next = 1 - current;
            slide.Start(pages[current], pages[next], s % 2 ? SlideDown : SlideUp);
            // Both ends are included: f = 0 is the start, f = 12 is 0.2 s in and f = 24 is the
            // full 0.4 s, 25 samples a slide.
            for (int f = 0; f <= kFramesPerSteppedSlide; ++f)
            {
                const double begin = Now();
                frames->Step(clock + kSlideSeconds * f / kFramesPerSteppedSlide);
                const double moved = Now();
                ::UpdateWindow(parent.Get());
                // UpdateWindow paints only the parent itself; the pages get their paint messages
                // from this pump, so it must come before the second time is taken.
                PumpPending();
                const double painted = Now();
                frameOnly.push_back((moved - begin) * 1000.0);
                // Counted from the same beginning, so this figure includes the moves as well as
                // the painting.
                withPaint.push_back((painted - begin) * 1000.0);
            }
            // A whole second, longer than the 0.4 s slide, so the next slide starts after this
            // one's last frame and the clock never runs backwards.
            clock += 1.0;
            current = next;
        }
        const Stats alone = Summarise(frameOnly);
        const Stats painted = Summarise(withPaint);
        std::printf("one frame, moves and invalidation: median %.3f ms, worst %.3f ms (%zu frames)\n", alone.median,
                    alone.worst, frameOnly.size());
        std::printf("one frame with its painting:       median %.3f ms, worst %.3f ms\n", painted.median,
                    painted.worst);
    }

    // 2. The real timer.
    {
        std::vector<double> counts, lengths;
        int onThisThread = 0, onOtherThreads = 0;
        int current = 0;
        for (int s = 0; s < kTimedSlides; ++s)
        {
            // A new object for each slide, so its frame list and thread counters start empty.
            CTimedSlide slide;
            const int next = 1 - current;
            const double begin = Now();
            slide.Start(pages[current], pages[next], s % 2 ? SlideDown : SlideUp);
            MSG message;
            // The slide is over once the outgoing page is hidden; the 5-second limit and a quit
            // message also end the wait.
            while (::IsWindowVisible(pages[current]) && Now() - begin < 5.0 && ::GetMessageW(&message, nullptr, 0, 0))
            {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
            PumpPending();
            const std::vector<double> frameTimes = slide.FrameTimes();
            counts.push_back(static_cast<double>(frameTimes.size()));
            // Measured from just before Start to the arrival of the last frame, so it includes the
            // wait for the first one. A slide without frames counts as 0.
            lengths.push_back(frameTimes.empty() ? 0.0 : (frameTimes.back() - begin) * 1000.0);
            onThisThread += slide.onThisThread;
            onOtherThreads += slide.onOtherThreads;
            current = next;
        }
        const Stats frames = Summarise(counts);
        const Stats length = Summarise(lengths);
        // The fewest is looked up separately because the worst from Summarise is the largest
        // count.
        std::printf("real timer: frames per slide median %.0f, fewest %.0f; slide to last frame median %.1f ms\n",
                    frames.median, *std::min_element(counts.begin(), counts.end()), length.median);
        std::printf("the timer calls OnPostUpdate on the user-interface thread %d times, on other threads %d "
                    "times (those are passed to the user-interface thread)\n",
                    onThisThread, onOtherThreads);
        // The poorest slide decides: a single one with 21 frames misses the target, even when the
        // median is 24.
        std::printf("target: at least 22 frames per slide -> %s\n",
                    *std::min_element(counts.begin(), counts.end()) >= 22 ? "met" : "NOT met");
    }
    g_module.Term();
    return 0;
}
