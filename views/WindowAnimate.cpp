#include "views/WindowAnimate.h"
#include <exception>
#include "animation/SlideDuration.h"
#include "animation/AnimationService.h"

namespace
{
const UINT kFrameMessage = WM_APP;

void MoveTo(HWND window, const RECT& rect)
{
    // A window already there is left alone: Wine would draw its frame and scroll bar again.
    RECT now{};
    ::GetWindowRect(window, &now);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&now), 2);
    if (::EqualRect(&now, &rect))
        return;
    ::MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}
}

CWindowAnimate::CWindowAnimate() : reference{}, from(nullptr), to(nullptr), kind(SlideUp) {}

CWindowAnimate::~CWindowAnimate()
{
    // The timer keeps its last handler: it must not call one that is gone.
    if (service)
        service->WithdrawTimerEventHandler(this);
}

void CWindowAnimate::Start(HWND newFrom, HWND newTo, SlideKind newKind)
{
    if (newFrom == newTo)
        return;
    FinishRunningSlide(newFrom);
    from = newFrom;
    to = newTo;

    CAnimationService* animation = Ready();
    // Without a way to the windows' thread a slide could not be seen through: none at all.
    if (!animation)
    {
        ::ShowWindow(from, SW_HIDE);
        ::ShowWindow(to, SW_SHOW);
        return;
    }

    RECT rect{};
    ::GetWindowRect(from, &rect);
    HWND parent = ::GetParent(from);
    POINT* corners = reinterpret_cast<POINT*>(&rect);
    if (::ScreenToClient(parent, &corners[0]))
        ::ScreenToClient(parent, &corners[1]);
    reference = rect;

    // Visible but without width until the first frame places it.
    ::MoveWindow(to, -2 * reference.right, 0, 0, reference.bottom, TRUE);
    ::ShowWindow(to, SW_SHOW);

    try
    {
        animation->SetTimerEventHandler(this);
        service = animation;
        CStoryboard storyboard(*animation);
        kind = newKind;
        const int height = reference.bottom - reference.top;
        lastOffset = kind == SlideUp ? height : -height;
        offset = animation->CreateVariable(lastOffset);
        sliding = true;
        if (!storyboard.AddTransition(offset, 0.0, kSlideDuration) || !storyboard.Schedule())
        {
            // A slide that cannot run must not leave the new page parked out of sight.
            sliding = false;
            SwapAtOnce();
            return;
        }
        // The first frame as soon as this thread is free, not at the frame timer's first tick.
        PostFrame();
    }
    catch (...)
    {
        sliding = false;
        SwapAtOnce();
        throw;
    }
}

void CWindowAnimate::Prepare() noexcept
{
    try
    {
        Ready();
    }
    catch (const std::exception&)
    {
    }
}

CAnimationService* CWindowAnimate::Ready()
{
    CAnimationService* animation = GetAnimationService();
    if (animation && !relay)
    {
        windowThread = ::GetCurrentThreadId();
        relay = std::make_unique<CMessageWindow>([this](UINT message, WPARAM, LPARAM) {
            if (message != kFrameMessage)
                return false;
            framePending = false;  // a frame heard from now on is passed on again
            ApplyFrame();
            return true;
        });
    }
    return animation && *relay ? animation : nullptr;
}

void CWindowAnimate::PostFrame()
{
    if (!framePending.exchange(true) && !::PostMessageW(relay->Get(), kFrameMessage, 0, 0))
        framePending = false;
}

void CWindowAnimate::SwapAtOnce()
{
    ::ShowWindow(from, SW_HIDE);
    MoveTo(to, reference);
    ::ShowWindow(to, SW_SHOW);
}

void CWindowAnimate::Resize(const RECT& area)
{
    if (!sliding)
        return;
    reference = area;
    MoveToOffset(lastOffset);
}

// A new slide starts from a settled area: the outgoing page of the running slide is hidden and
// the incoming one put in place, or hidden too when the new slide does not start from it, so
// that only the newest page stays visible.
void CWindowAnimate::FinishRunningSlide(HWND nextFrom)
{
    if (!sliding)
        return;
    sliding = false;
    ::ShowWindow(from, SW_HIDE);
    if (to == nextFrom)
        MoveTo(to, reference);
    else
        ::ShowWindow(to, SW_HIDE);
}

HRESULT CWindowAnimate::OnPostUpdate()
{
    // Windows are moved on their own thread: moving them from another would wait on it, and
    // their state is that thread's.
    if (::GetCurrentThreadId() != windowThread)
    {
        PostFrame();
        return S_OK;
    }
    ApplyFrame();
    return S_OK;
}

void CWindowAnimate::ApplyFrame()
{
    int y = 0;
    if (!sliding || !offset || !offset->GetIntegerValue(y))
        return;
    MoveToOffset(y);
    ::InvalidateRect(to, nullptr, TRUE);

    // The offset has arrived: frames of other storyboards leave the pages alone.
    if (y == 0)
        sliding = false;
}

void CWindowAnimate::MoveToOffset(int y)
{
    lastOffset = y;
    // The outgoing page keeps one page away from the incoming one, on the side it leaves to.
    const int height = reference.bottom - reference.top;
    RECT outgoing = reference;
    ::OffsetRect(&outgoing, 0, y >= 0 ? y - height : y + height);
    RECT incoming = reference;
    ::OffsetRect(&incoming, 0, y);

    RECT overlap{};
    if (!::IntersectRect(&overlap, &outgoing, &reference) || ::IsRectEmpty(&overlap))
        ::ShowWindow(from, SW_HIDE);
    MoveTo(from, outgoing);
    MoveTo(to, incoming);
}
