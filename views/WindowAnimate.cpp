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

CWindowAnimate::CWindowAnimate() : m_reference{}, m_from(nullptr), m_to(nullptr), m_kind(SlideUp) {}

CWindowAnimate::~CWindowAnimate()
{
    // The timer keeps its last handler: it must not call one that is gone.
    if (m_service)
        m_service->WithdrawTimerEventHandler(this);
}

void CWindowAnimate::Start(HWND newFrom, HWND newTo, SlideKind newKind)
{
    if (newFrom == newTo)
        return;
    FinishRunningSlide(newFrom);
    m_from = newFrom;
    m_to = newTo;

    CAnimationService* animation = Ready();
    // Without a way to the windows' thread a slide could not be seen through: none at all.
    if (!animation)
    {
        ::ShowWindow(m_from, SW_HIDE);
        ::ShowWindow(m_to, SW_SHOW);
        return;
    }

    RECT rect{};
    ::GetWindowRect(m_from, &rect);
    HWND parent = ::GetParent(m_from);
    POINT* corners = reinterpret_cast<POINT*>(&rect);
    if (::ScreenToClient(parent, &corners[0]))
        ::ScreenToClient(parent, &corners[1]);
    m_reference = rect;

    // Visible but without width until the first frame places it.
    ::MoveWindow(m_to, -2 * m_reference.right, 0, 0, m_reference.bottom, TRUE);
    ::ShowWindow(m_to, SW_SHOW);

    try
    {
        animation->SetTimerEventHandler(this);
        m_service = animation;
        CStoryboard storyboard(*animation);
        m_kind = newKind;
        const int height = m_reference.bottom - m_reference.top;
        m_lastOffset = m_kind == SlideUp ? height : -height;
        m_offset = animation->CreateVariable(m_lastOffset);
        m_sliding = true;
        if (!storyboard.AddTransition(m_offset, 0.0, kSlideDuration) || !storyboard.Schedule())
        {
            // A slide that cannot run must not leave the new page parked out of sight.
            m_sliding = false;
            SwapAtOnce();
            return;
        }
        // The first frame as soon as this thread is free, not at the frame timer's first tick.
        PostFrame();
    }
    catch (...)
    {
        m_sliding = false;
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
    if (animation && !m_relay)
    {
        m_windowThread = ::GetCurrentThreadId();
        m_relay = std::make_unique<CMessageWindow>([this](UINT message, WPARAM, LPARAM) {
            if (message != kFrameMessage)
                return false;
            m_framePending = false;  // a frame heard from now on is passed on again
            ApplyFrame();
            return true;
        });
    }
    return animation && *m_relay ? animation : nullptr;
}

void CWindowAnimate::PostFrame()
{
    if (!m_framePending.exchange(true) && !::PostMessageW(m_relay->Get(), kFrameMessage, 0, 0))
        m_framePending = false;
}

void CWindowAnimate::SwapAtOnce()
{
    ::ShowWindow(m_from, SW_HIDE);
    MoveTo(m_to, m_reference);
    ::ShowWindow(m_to, SW_SHOW);
}

void CWindowAnimate::Resize(const RECT& area)
{
    if (!m_sliding)
        return;
    m_reference = area;
    MoveToOffset(m_lastOffset);
}

// A new slide starts from a settled area: the outgoing page of the running slide is hidden and
// the incoming one put in place, or hidden too when the new slide does not start from it, so
// that only the newest page stays visible.
void CWindowAnimate::FinishRunningSlide(HWND nextFrom)
{
    if (!m_sliding)
        return;
    m_sliding = false;
    ::ShowWindow(m_from, SW_HIDE);
    if (m_to == nextFrom)
        MoveTo(m_to, m_reference);
    else
        ::ShowWindow(m_to, SW_HIDE);
}

HRESULT CWindowAnimate::OnPostUpdate()
{
    // Windows are moved on their own thread: moving them from another would wait on it, and
    // their state is that thread's.
    if (::GetCurrentThreadId() != m_windowThread)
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
    if (!m_sliding || !m_offset || !m_offset->GetIntegerValue(y))
        return;
    MoveToOffset(y);
    ::InvalidateRect(m_to, nullptr, TRUE);

    // The offset has arrived: frames of other storyboards leave the pages alone.
    if (y == 0)
        m_sliding = false;
}

void CWindowAnimate::MoveToOffset(int y)
{
    m_lastOffset = y;
    // The outgoing page keeps one page away from the incoming one, on the side it leaves to.
    const int height = m_reference.bottom - m_reference.top;
    RECT outgoing = m_reference;
    ::OffsetRect(&outgoing, 0, y >= 0 ? y - height : y + height);
    RECT incoming = m_reference;
    ::OffsetRect(&incoming, 0, y);

    RECT overlap{};
    if (!::IntersectRect(&overlap, &outgoing, &m_reference) || ::IsRectEmpty(&overlap))
        ::ShowWindow(m_from, SW_HIDE);
    MoveTo(m_from, outgoing);
    MoveTo(m_to, incoming);
}
