/*
 * Drives a page slide over real child windows and checks the pages' rectangles and visibility at
 * chosen moments. Time comes from three sources: frames stepped by hand, a fake of the system's
 * animation objects ticked by hand, and, in one test, the real timer. A test adds pages to a shown
 * parent window, starts the slide from one page to another, advances the time and reads the
 * windows back in the parent's client coordinates. Declaration order matters throughout: members
 * and locals are destroyed in reverse, so the slide goes first, then the pages, then the animation
 * source.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>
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

// The height sets the travel: an incoming page starts 300 pixels away from its final place, below
// it for SlideUp and above it for SlideDown.
constexpr RECT kReference{0, 0, 400, 300};
constexpr double kStart = 10.0;

// A shown top-level window away from the screen's origin, so that client and screen
// coordinates differ, with page windows in it. Children go with their parent.
class CPages
{
public:
    // The parent has to be shown itself, because IsWindowVisible reports a child as visible only
    // if its ancestors are too. A borderless popup has its client origin at its window corner,
    // here (50, 60) on the screen.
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
        // GetWindowRect gives screen coordinates, so both corners are mapped into the parent as
        // two points: {50, 60, 450, 360} becomes {0, 0, 400, 300}.
        RECT rect{};
        ::GetWindowRect(page, &rect);
        ::MapWindowPoints(nullptr, m_parent.Get(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

private:
    CWindowHandle m_parent;
};

// Tells whether the page and its parent are shown, not whether a pixel can be seen: a page without
// width or outside the parent's area still counts as visible.
bool Visible(HWND page) { return ::IsWindowVisible(page) != FALSE; }

// Runs work on a thread of its own while this one answers only the messages sent to it, as a
// busy user-interface thread would: what is posted waits.
void OnAnotherThread(const std::function<void()>& work)
{
    // Written by the worker and read by the loop below, hence atomic.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    // The wait ends after 10 ms at the latest, so the loop notices the finished worker even if no
    // message arrives.
    while (!done)
    {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
        // Stays unused: sent messages are delivered inside PeekMessage itself, and PM_NOREMOVE
        // leaves the queue as it is.
        MSG message;
        ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    // The worker holds references to this function's locals and to the work, so it must have ended
    // before the return.
    worker.join();
}

// Empties this thread's queue without waiting for more. Messages posted by a handler during the
// loop are dispatched as well.
void DispatchPosted()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&message);
}

// A slide up over the fake system's objects, started at kStart.
struct SystemSlide
{
    FakeSystemAnimation::Scope fake;
    CPages pages;
    CWindowAnimate slide;  // goes before the service it listens to
    // Initialized through the pages member, so both handles must stay declared after it.
    HWND from = pages.Add(true);
    HWND to = pages.Add(false);

    void Start()
    {
        fake.Tick(kStart);
        slide.Start(from, to, SlideUp);
    }
};

class WindowAnimateTest : public ::testing::Test
{
protected:
    // Puts the clock at kStart before a test starts its slide, so that the times in the tests
    // count from there.
    WindowAnimateTest() { animation.frames->Step(kStart); }

    ManualAnimation animation;
    CPages pages;
    CWindowAnimate slide;  // goes before the service it listens to
};

// Pins positions along the whole 0.4 second slide. For SlideUp the outgoing page sits 300 above
// the incoming one: offset 120 gives tops of 120 and -180. For SlideDown it sits 300 below, so
// -120 gives -120 and 180, except in the last frame, where it is expected above at -300. The times
// also pin the easing: constant speed would give 144 at 0.208 seconds, not 120.
TEST_F(WindowAnimateTest, FramesMoveBothPagesAndHideTheOutgoingOneOnceItLeavesTheArea)
{
    struct Frame
    {
        const char* name;
        double time;
        RECT from, to;
        // The outgoing page stays shown while one row of it is inside the area, as with a bottom
        // edge of 1, and is hidden once none is.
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
        // New pages for each direction, but the same slide object, which must be usable again
        // after a finished slide.
        HWND from = pages.Add(true);
        HWND to = pages.Add(false);
        slide.Start(from, to, s.kind);

        // Parked: shown, but without width until the first frame.
        EXPECT_TRUE(Visible(to)) << s.kind;
        EXPECT_EQ((RECT{-800, 0, -800, 300}), pages.RectOf(to)) << s.kind;
        EXPECT_EQ(kReference, pages.RectOf(from)) << s.kind;

        for (const Frame& f : s.frames)
        {
            // The first step repeats the start time: no time has passed, yet the frame must bring
            // the parked page to its start offset.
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

TEST_F(WindowAnimateTest, TheFirstFrameComesWithoutWaitingForTheFrameTimer)
{
    HWND from = pages.Add(true);
    HWND to = pages.Add(false);
    slide.Start(from, to, SlideUp);
    // No Step comes after Start, so the incoming page can only be placed by a message already
    // waiting in the queue.
    DispatchPosted();  // no frame of the timer yet
    EXPECT_EQ((RECT{0, 300, 400, 600}), pages.RectOf(to)) << "at its start offset, just below";
    EXPECT_EQ(kReference, pages.RectOf(from));
    EXPECT_TRUE(Visible(from));
    EXPECT_TRUE(animation.frames->IsRunning());
}

// Treated as an ordinary slide, this would end by hiding the outgoing page, which here is also the
// selected one.
TEST_F(WindowAnimateTest, SameWindowTwiceChangesNothing)
{
    HWND page = pages.Add(true);
    slide.Start(page, page, SlideUp);
    EXPECT_TRUE(Visible(page));
    EXPECT_EQ(kReference, pages.RectOf(page));
    EXPECT_FALSE(animation.frames->IsRunning());
}

// The second slide begins while pages 0 and 1 are both partly on the area. In the first and third
// cases one of them takes no part in the new slide, so it must be hidden although neither argument
// of the second Start names it.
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
        // The second slide has its own 0.4 seconds from its start at 0.208, so it ends at 0.608
        // and not when the first would have.
        animation.frames->Step(kStart + 0.208 + 0.4);

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(i == c.secondTo, Visible(page[i])) << c.name << ", page " << i;
        EXPECT_EQ(kReference, pages.RectOf(page[c.secondTo])) << c.name;
        EXPECT_FALSE(animation.frames->IsRunning()) << c.name;
        animation.frames->Step(kStart);
        // Hides the pages of this case, and the step before it turns the clock back, so the next
        // case begins from the same state.
        for (HWND p : page)
            ::ShowWindow(p, SW_HIDE);
    }
}

// A handler that still placed pages after the end would put the incoming page back to 400 by 300
// and undo the resize.
TEST_F(WindowAnimateTest, FramesAfterTheSlideLeaveThePagesAlone)
{
    HWND from = pages.Add(true);
    HWND to = pages.Add(false);
    slide.Start(from, to, SlideUp);
    animation.frames->Step(kStart + 0.4);

    // The area is resized after the slide; another storyboard's frames reach the same handler.
    ::MoveWindow(to, 0, 0, 450, 350, TRUE);
    std::shared_ptr<CAnimationVariable> other = animation.service.CreateVariable(0.0);
    {
        // The block ends the storyboard's life before the next step, as no other call here sets it
        // going.
        CStoryboard storyboard(animation.service);
        storyboard.AddTransition(other, 1.0, 0.2);
    }
    // Halfway through the other storyboard's 0.2 seconds if it begins at 0.4, so a frame is due
    // while the slide itself is over.
    animation.frames->Step(kStart + 0.5);
    EXPECT_EQ((RECT{0, 0, 450, 350}), pages.RectOf(to));
    EXPECT_FALSE(Visible(from));
}

// The incoming page is given a rectangle unlike the reference, which shows that the immediate swap
// changes visibility alone and moves neither page.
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

TEST(WindowAnimate, ASlideThatCannotRunChangesThePagesAtOnce)
{
    using Record = FakeSystemAnimation::Record;
    // A pointer to member picks the flag to set, so one loop covers a failure at different stages
    // of building the slide.
    struct Case { const char* name; bool Record::*fault; } const cases[] = {
        {"the transition cannot be made", &Record::failTransition},
        {"the library makes no transition", &Record::noTransition},
        {"the storyboard does not take it", &Record::refuseTransition},
        {"the slide cannot be scheduled", &Record::failTime},
    };
    for (const Case& c : cases)
    {
        SystemSlide s;
        (*s.fake.record).*c.fault = true;  // once the service has checked its objects
        s.Start();
        // The ticks fall inside and after the 0.4 seconds a slide would take: neither may undo the
        // swap.
        s.fake.Tick(kStart + 0.2);
        s.fake.Tick(kStart + 0.5);
        EXPECT_FALSE(Visible(s.from)) << c.name;
        EXPECT_TRUE(Visible(s.to)) << c.name;
        EXPECT_EQ(kReference, s.pages.RectOf(s.to)) << c.name << ": not left parked out of sight";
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
    // Hiding the outgoing page belongs to the last frame, so it serves as the end signal. On a
    // timeout the checks below fail instead of the test hanging.
    while (Visible(from) && ::GetTickCount64() < giveUp)
    {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        // The wait only reports input; without this dispatch, posted frames would never reach the
        // pages.
        DispatchPosted();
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
            // The inner block destroys the pages before the shutdown, while the fake outlives
            // both, so its record can still be read afterwards.
            CPages pages;
            auto slide = std::make_unique<CWindowAnimate>();
            HWND from = pages.Add(true);
            HWND to = pages.Add(false);
            fake.Tick(kStart);
            slide->Start(from, to, SlideUp);
            fake.Tick(kStart);  // nothing moved: no frame for the pages
            // The queue is not drained here either, so the page must still be parked, without
            // width.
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
            // In the second case this destroys the slide halfway, with its animation still
            // scheduled; the shutdown below must leave no object alive all the same.
            slide.reset();
        }
        ShutdownAnimationService();
        EXPECT_EQ("manager Shutdown", fake.record->calls.back());
        EXPECT_EQ(0, fake.record->live) << "every object released";
    }
}

// Follows a frame from the thread that hears it, through the message queue, to the thread that
// owns the pages.
TEST(WindowAnimateOnTheSystemManager, FramesHeardOnAnotherThreadMoveThePagesOnTheirOwnThread)
{
    SystemSlide s;
    s.Start();
    const RECT parked = s.pages.RectOf(s.to);

    // Sent messages are answered during this call, so a page moved directly from the worker would
    // show up in the next check; only posted work is held back.
    OnAnotherThread([&] { s.fake.Tick(kStart + 0.2); });
    EXPECT_EQ(parked, s.pages.RectOf(s.to)) << "nothing moved from the timer's thread";
    DispatchPosted();
    // At 0.2 of 0.4 seconds the offset is 150 of 300, which puts the tops at 150 and -150.
    EXPECT_EQ((RECT{0, 150, 400, 450}), s.pages.RectOf(s.to)) << "halfway, on the pages' thread";
    EXPECT_EQ((RECT{0, -150, 400, 150}), s.pages.RectOf(s.from));

    // Frames heard before this thread gets to them: the latest one counts.
    OnAnotherThread([&] {
        s.fake.Tick(kStart + 0.3);
        s.fake.Tick(kStart + 0.4);
    });
    // Both ticks are heard before this dispatch, and it must leave the pages in the state of the
    // second one, the slide's end.
    DispatchPosted();
    EXPECT_EQ(kReference, s.pages.RectOf(s.to));
    EXPECT_FALSE(Visible(s.from));
    EXPECT_FALSE(s.slide.IsSliding());
}
