#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include <ostream>
#include <vector>
#include "animation/AnimationEngine.h"
#include "animation/AnimationService.h"
#include "framework/Handles.h"
#include "tests/animation/FakeSystemAnimation.h"
#include "tests/views/RectText.h"
#include "tests/views/TestAnimation.h"
#include "views/WindowAnimate.h"


namespace
{
using AnimationEngine::CManualFrames;

constexpr RECT kReference{0, 0, 400, 300};
constexpr double kStart = 10.0;

// A shown top-level window away from the screen's origin, so that client and screen
// coordinates differ, with page windows in it. Children go with their parent.
class CPages
{
public:
    CPages()
        : m_parent(::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"Pages", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 50,
                                     60, 500, 400, nullptr, nullptr, nullptr, nullptr))
    {
    }

    // A page on the reference, visible or not.
    HWND Add(bool visible)
    {
        return ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | (visible ? WS_VISIBLE : 0), kReference.left,
                                 kReference.top, kReference.right - kReference.left,
                                 kReference.bottom - kReference.top, m_parent.Get(), nullptr, nullptr, nullptr);
    }

    RECT RectOf(HWND page) const
    {
        RECT rect{};
        ::GetWindowRect(page, &rect);
        ::MapWindowPoints(nullptr, m_parent.Get(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

private:
    CWindowHandle m_parent;
};

bool Visible(HWND page) { return ::IsWindowVisible(page) != FALSE; }

class WindowAnimateTest : public ::testing::Test
{
protected:
    WindowAnimateTest() { animation.frames->Step(kStart); }

    ManualAnimation animation;
    CPages pages;
    CWindowAnimate slide;  // goes before the service it listens to
};

TEST_F(WindowAnimateTest, FramesMoveBothPagesAndHideTheOutgoingOneOnceItLeavesTheArea)
{
    struct Frame
    {
        const char* name;
        double time;
        RECT from, to;
        bool fromVisible;
    };
    struct Slide
    {
        SlideKind kind;
        std::vector<Frame> frames;
    } const slides[] = {
        {SlideUp,
         {
             {"start: incoming just below", kStart, {0, 0, 400, 300}, {0, 300, 400, 600}, true},
             {"offset 120", kStart + 0.208, {0, -180, 400, 120}, {0, 120, 400, 420}, true},
             {"offset 1: one row still in the area", kStart + 0.3827, {0, -299, 400, 1}, {0, 1, 400, 301}, true},
             {"last frame", kStart + 0.4, {0, -300, 400, 0}, {0, 0, 400, 300}, false},
         }},
        {SlideDown,
         {
             {"start: incoming just above", kStart, {0, 0, 400, 300}, {0, -300, 400, 0}, true},
             {"offset -120", kStart + 0.208, {0, 180, 400, 480}, {0, -120, 400, 180}, true},
             {"offset -1: one row still in the area", kStart + 0.3827, {0, 299, 400, 599}, {0, -1, 400, 299}, true},
             {"last frame: outgoing one page above", kStart + 0.4, {0, -300, 400, 0}, {0, 0, 400, 300}, false},
         }},
    };
    for (const Slide& s : slides)
    {
        HWND from = pages.Add(true);
        HWND to = pages.Add(false);
        slide.Start(from, to, s.kind);

        // Parked: shown, but without width until the first frame.
        EXPECT_TRUE(Visible(to)) << s.kind;
        EXPECT_EQ((RECT{-800, 0, -800, 300}), pages.RectOf(to)) << s.kind;
        EXPECT_EQ(kReference, pages.RectOf(from)) << s.kind;

        for (const Frame& f : s.frames)
        {
            animation.frames->Step(f.time);
            EXPECT_EQ(f.from, pages.RectOf(from)) << s.kind << ' ' << f.name;
            EXPECT_EQ(f.to, pages.RectOf(to)) << s.kind << ' ' << f.name;
            EXPECT_EQ(f.fromVisible, Visible(from)) << s.kind << ' ' << f.name;
            EXPECT_TRUE(Visible(to)) << s.kind << ' ' << f.name;
        }
        EXPECT_FALSE(animation.frames->IsRunning()) << s.kind;
        animation.frames->Step(kStart);  // the next slide starts at the same time
    }
}

TEST_F(WindowAnimateTest, SameWindowTwiceChangesNothing)
{
    HWND page = pages.Add(true);
    slide.Start(page, page, SlideUp);
    EXPECT_TRUE(Visible(page));
    EXPECT_EQ(kReference, pages.RectOf(page));
    EXPECT_FALSE(animation.frames->IsRunning());
}

TEST_F(WindowAnimateTest, StartDuringASlideEndsWithOnlyTheSelectedPageOnTheArea)
{
    struct Case
    {
        const char* name;
        int secondFrom, secondTo;  // indexes into the three pages
        SlideKind secondKind;
    } const cases[] = {
        {"on to a third page", 1, 2, SlideUp},
        {"back to the first page", 1, 0, SlideDown},
        {"from a page that was not sliding", 2, 0, SlideDown},
    };
    for (const Case& c : cases)
    {
        const HWND page[] = {pages.Add(true), pages.Add(false), pages.Add(false)};
        slide.Start(page[0], page[1], SlideUp);
        animation.frames->Step(kStart + 0.208);
        slide.Start(page[c.secondFrom], page[c.secondTo], c.secondKind);
        animation.frames->Step(kStart + 0.3);
        animation.frames->Step(kStart + 0.208 + 0.4);

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(i == c.secondTo, Visible(page[i])) << c.name << ", page " << i;
        EXPECT_EQ(kReference, pages.RectOf(page[c.secondTo])) << c.name;
        EXPECT_FALSE(animation.frames->IsRunning()) << c.name;
        animation.frames->Step(kStart);
        for (HWND p : page)
            ::ShowWindow(p, SW_HIDE);
    }
}

TEST_F(WindowAnimateTest, FramesAfterTheSlideLeaveThePagesAlone)
{
    HWND from = pages.Add(true);
    HWND to = pages.Add(false);
    slide.Start(from, to, SlideUp);
    animation.frames->Step(kStart + 0.4);

    // The area is resized after the slide; another storyboard's frames reach the same handler.
    ::MoveWindow(to, 0, 0, 450, 350, TRUE);
    CComPtr<IUIAnimationVariable> other = animation.service.CreateVariable(0.0);
    {
        CStoryboard storyboard(animation.service);
        storyboard.AddTransition(other, 1.0, 0.2);
    }
    animation.frames->Step(kStart + 0.5);
    EXPECT_EQ((RECT{0, 0, 450, 350}), pages.RectOf(to));
    EXPECT_FALSE(Visible(from));
}

TEST(WindowAnimate, WithoutAnimationSwapsAtOnce)
{
    NoAnimation none;
    CPages pages;
    CWindowAnimate slide;
    HWND from = pages.Add(true);
    HWND to = pages.Add(false);
    ::MoveWindow(to, 10, 20, 200, 100, FALSE);

    slide.Start(from, to, SlideDown);
    EXPECT_FALSE(Visible(from));
    EXPECT_TRUE(Visible(to));
    EXPECT_EQ(kReference, pages.RectOf(from));
    EXPECT_EQ((RECT{10, 20, 210, 120}), pages.RectOf(to));
}

namespace
{
// What goes wrong in the faulty animation below.
enum class Fault
{
    TransitionRefused,   // the library cannot make the curve
    NoTransition,        // it answers success with nothing
    ForeignTransition,   // the storyboard refuses the transition it is given
    TimeUnknown,         // the timer cannot tell the time to schedule at
};

// A transition no storyboard of our engine takes.
class CForeignTransition : public StackBaseObjT<IUIAnimationTransition>
{
public:
    HRESULT STDMETHODCALLTYPE SetInitialValue(double) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetInitialVelocity(double) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsDurationKnown() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDuration(double* duration) override { *duration = 0.4; return S_OK; }
};

// Our engine's transition library, failing as told once the service has checked it.
class CFaultyLibrary : public StackBaseObjT<IUIAnimationTransitionLibrary>
{
public:
    CFaultyLibrary(CComPtr<IUIAnimationTransitionLibrary> real, Fault fault) : m_real(std::move(real)), m_fault(fault) {}

    HRESULT STDMETHODCALLTYPE CreateAccelerateDecelerateTransition(double duration, double finalValue, double acceleration,
                                                                   double deceleration, IUIAnimationTransition** out) override
    {
        if (m_made++ == 0)  // the service's own check when it is built
            return m_real->CreateAccelerateDecelerateTransition(duration, finalValue, acceleration, deceleration, out);
        switch (m_fault)
        {
        case Fault::TransitionRefused:
            return E_OUTOFMEMORY;
        case Fault::NoTransition:
            *out = nullptr;
            return S_OK;
        case Fault::ForeignTransition:
            return m_foreign.QueryInterface(__uuidof(IUIAnimationTransition), reinterpret_cast<void**>(out));
        default:
            return m_real->CreateAccelerateDecelerateTransition(duration, finalValue, acceleration, deceleration, out);
        }
    }

    HRESULT STDMETHODCALLTYPE CreateInstantaneousTransition(double v, IUIAnimationTransition** t) override { return m_real->CreateInstantaneousTransition(v, t); }
    HRESULT STDMETHODCALLTYPE CreateConstantTransition(double d, IUIAnimationTransition** t) override { return m_real->CreateConstantTransition(d, t); }
    HRESULT STDMETHODCALLTYPE CreateDiscreteTransition(double a, double b, double c, IUIAnimationTransition** t) override { return m_real->CreateDiscreteTransition(a, b, c, t); }
    HRESULT STDMETHODCALLTYPE CreateLinearTransition(double a, double b, IUIAnimationTransition** t) override { return m_real->CreateLinearTransition(a, b, t); }
    HRESULT STDMETHODCALLTYPE CreateLinearTransitionFromSpeed(double a, double b, IUIAnimationTransition** t) override { return m_real->CreateLinearTransitionFromSpeed(a, b, t); }
    HRESULT STDMETHODCALLTYPE CreateSinusoidalTransitionFromVelocity(double a, double b, IUIAnimationTransition** t) override { return m_real->CreateSinusoidalTransitionFromVelocity(a, b, t); }
    HRESULT STDMETHODCALLTYPE CreateSinusoidalTransitionFromRange(double a, double b, double c, double d, UI_ANIMATION_SLOPE e, IUIAnimationTransition** t) override { return m_real->CreateSinusoidalTransitionFromRange(a, b, c, d, e, t); }
    HRESULT STDMETHODCALLTYPE CreateReversalTransition(double a, IUIAnimationTransition** t) override { return m_real->CreateReversalTransition(a, t); }
    HRESULT STDMETHODCALLTYPE CreateCubicTransition(double a, double b, double c, IUIAnimationTransition** t) override { return m_real->CreateCubicTransition(a, b, c, t); }
    HRESULT STDMETHODCALLTYPE CreateSmoothStopTransition(double a, double b, IUIAnimationTransition** t) override { return m_real->CreateSmoothStopTransition(a, b, t); }
    HRESULT STDMETHODCALLTYPE CreateParabolicTransitionFromAcceleration(double a, double b, double c, IUIAnimationTransition** t) override { return m_real->CreateParabolicTransitionFromAcceleration(a, b, c, t); }

private:
    CComPtr<IUIAnimationTransitionLibrary> m_real;
    Fault m_fault;
    int m_made = 0;
    CForeignTransition m_foreign;
};

// Our engine's timer, which cannot tell the time when told so.
class CFaultyTimer : public StackBaseObjT<IUIAnimationTimer>
{
public:
    CFaultyTimer(CComPtr<IUIAnimationTimer> real, Fault fault) : m_real(std::move(real)), m_fault(fault) {}

    HRESULT STDMETHODCALLTYPE GetTime(double* seconds) override
    {
        return m_fault == Fault::TimeUnknown ? E_FAIL : m_real->GetTime(seconds);
    }
    HRESULT STDMETHODCALLTYPE SetTimerUpdateHandler(IUIAnimationTimerUpdateHandler* h, UI_ANIMATION_IDLE_BEHAVIOR b) override { return m_real->SetTimerUpdateHandler(h, b); }
    HRESULT STDMETHODCALLTYPE SetTimerEventHandler(IUIAnimationTimerEventHandler* h) override { return m_real->SetTimerEventHandler(h); }
    HRESULT STDMETHODCALLTYPE Enable() override { return m_real->Enable(); }
    HRESULT STDMETHODCALLTYPE Disable() override { return m_real->Disable(); }
    HRESULT STDMETHODCALLTYPE IsEnabled() override { return m_real->IsEnabled(); }
    HRESULT STDMETHODCALLTYPE SetFrameRateThreshold(unsigned int f) override { return m_real->SetFrameRateThreshold(f); }

private:
    CComPtr<IUIAnimationTimer> m_real;
    Fault m_fault;
};

// The process-wide service replaced by our engine on a stepped clock, with one fault.
class CFaultyAnimation
{
public:
    explicit CFaultyAnimation(Fault fault)
        : m_fault(fault),
          m_service([this](REFCLSID clsid, REFIID iid, void** out) { return Create(clsid, iid, out); }),
          m_registry([this] { return &m_service; }),
          m_scope(m_registry)
    {
    }
    AnimationEngine::CManualFrames& Frames() { return *m_frames; }

private:
    HRESULT Create(REFCLSID clsid, REFIID iid, void** out)
    {
        if (clsid == CLSID_UIAnimationTransitionLibrary)
            return Wrap<IUIAnimationTransitionLibrary>(clsid, iid, out, m_library);
        if (clsid == CLSID_UIAnimationTimer)
            return Wrap<IUIAnimationTimer>(clsid, iid, out, m_timer);
        return m_engine(clsid, iid, out);
    }

    // The engine's object behind a proxy that the test owns.
    template <class TInterface, class TProxy>
    HRESULT Wrap(REFCLSID clsid, REFIID iid, void** out, std::unique_ptr<TProxy>& proxy)
    {
        CComPtr<TInterface> real;
        const HRESULT made = m_engine(clsid, __uuidof(TInterface), reinterpret_cast<void**>(&real));
        if (FAILED(made))
            return made;
        proxy = std::make_unique<TProxy>(real, m_fault);
        return proxy->QueryInterface(iid, out);
    }

    Fault m_fault;
    std::shared_ptr<AnimationEngine::CManualFrames> m_frames = std::make_shared<AnimationEngine::CManualFrames>();
    AnimationEngine::CreateInstanceFunction m_engine = AnimationEngine::MakeCreateInstance(m_frames);
    std::unique_ptr<CFaultyLibrary> m_library;  // not counted: they outlive the service's references
    std::unique_ptr<CFaultyTimer> m_timer;
    CAnimationService m_service;
    CAnimationServiceRegistry m_registry;
    CAnimationServiceRegistry::CScope m_scope;
};
}

TEST(WindowAnimate, ASlideThatCannotRunChangesThePagesAtOnce)
{
    struct Case { const char* name; Fault fault; } const cases[] = {
        {"the transition cannot be made", Fault::TransitionRefused},
        {"the library makes no transition", Fault::NoTransition},
        {"the storyboard does not take it", Fault::ForeignTransition},
        {"the slide cannot be scheduled", Fault::TimeUnknown},
    };
    for (const Case& c : cases)
    {
        CFaultyAnimation animation(c.fault);
        CPages pages;
        CWindowAnimate slide;  // goes before the service it listens to
        HWND from = pages.Add(true);
        HWND to = pages.Add(false);
        animation.Frames().Step(kStart);
        slide.Start(from, to, SlideUp);
        animation.Frames().Step(kStart + 0.2);
        animation.Frames().Step(kStart + 0.5);
        EXPECT_FALSE(Visible(from)) << c.name;
        EXPECT_TRUE(Visible(to)) << c.name;
        EXPECT_EQ(kReference, pages.RectOf(to)) << c.name << ": not left parked out of sight";
    }
}

TEST(WindowAnimate, SlidesWithThisSystemsTimer)
{
    CPages pages;
    CWindowAnimate slide;
    HWND from = pages.Add(true);
    HWND to = pages.Add(false);
    slide.Start(from, to, SlideUp);

    // Until the outgoing page is hidden, with a generous bound for a slow machine.
    const ULONGLONG giveUp = ::GetTickCount64() + 5000;
    while (Visible(from) && ::GetTickCount64() < giveUp)
    {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&message);
    }
    EXPECT_FALSE(Visible(from));
    EXPECT_EQ(kReference, pages.RectOf(to));
}
}

TEST(WindowAnimateOnTheSystemManager, SlideEndsOnTheReferenceAndShutdownLetsEverythingGo)
{
    struct Case
    {
        const char* name;
        bool closeDuringTheSlide;
    } const cases[] = {
        {"the slide runs to its end", false},
        {"the window closes during the slide", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeSystemAnimation::Scope fake;
        {
            CPages pages;
            auto slide = std::make_unique<CWindowAnimate>();
            HWND from = pages.Add(true);
            HWND to = pages.Add(false);
            fake.Tick(kStart);
            slide->Start(from, to, SlideUp);
            fake.Tick(kStart);  // nothing moved: no frame for the pages
            EXPECT_EQ((RECT{-800, 0, -800, 300}), pages.RectOf(to));
            fake.Tick(kStart + 0.2);
            EXPECT_TRUE(slide->IsSliding());
            if (!c.closeDuringTheSlide)
            {
                fake.Tick(kStart + 0.4);
                EXPECT_EQ(kReference, pages.RectOf(to));
                EXPECT_TRUE(Visible(to));
                EXPECT_FALSE(Visible(from));
                EXPECT_FALSE(slide->IsSliding());
            }
            slide.reset();
        }
        ShutdownAnimationService();
        EXPECT_EQ("manager Shutdown", fake.record->calls.back());
        EXPECT_EQ(0, fake.record->live) << "every object released";
    }
}
