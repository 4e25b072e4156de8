#pragma once
#include <windows.h>
#include <atomic>
#include <memory>
#include "animation/TimerEventHandler.h"
#include "framework/MessageWindow.h"

// Direction of a page slide.
enum SlideKind
{
    SlideUp = 0,    // both pages move up; the new one comes from below
    SlideDown = 1,  // both pages move down; the new one comes from above
};

class CAnimationService;
class CAnimationVariable;

// Slides one page window out and another in over the same place. It is the animation timer's
// frame listener while a slide runs; the timer never ends its life (it is a member of its owner).
// The windows are moved only on the thread that started the slide, whichever thread the timer
// calls on.
class CWindowAnimate : public CTimerEventHandlerImpl
{
public:
    CWindowAnimate();
    ~CWindowAnimate() override;
    CWindowAnimate(const CWindowAnimate&) = delete;
    CWindowAnimate& operator=(const CWindowAnimate&) = delete;

    // Begins a slide from `from` to `to`; without animation the windows are swapped at once.
    // A slide still running is first brought to its end.
    void Start(HWND from, HWND to, SlideKind kind);

    // Makes what a slide needs before the first one (the animation service, the way its frames
    // reach this thread), so that the first switch does not wait for them. A failure here is
    // met again, and told, by the slide that needs them.
    void Prepare() noexcept;

    bool IsSliding() const { return m_sliding; }
    // Ends a running slide where it stands, its windows left alone: they are about to go.
    void Abandon() { m_sliding = false; m_from = m_to = nullptr; }

    // The page area now has this rectangle: a running slide goes on over it and ends on it.
    void Resize(const RECT& area);

    // One frame: moves both windows to the offset's current value, or, heard on another
    // thread, has them moved on theirs.
    HRESULT STDMETHODCALLTYPE OnPostUpdate() override;

private:
    // The service when a slide can be seen through, else null.
    CAnimationService* Ready();
    void ApplyFrame();
    // Has the windows' thread apply a frame with the offset as it then stands.
    void PostFrame();
    void FinishRunningSlide(HWND nextFrom);
    // The change without a slide: the incoming window on the reference, the outgoing one hidden.
    void SwapAtOnce();
    void MoveToOffset(int y);

    RECT m_reference;
    HWND m_from;
    HWND m_to;
    SlideKind m_kind;
    std::shared_ptr<CAnimationVariable> m_offset;
    // Not owned: services live until the process ends. The one this object registered with.
    CAnimationService* m_service = nullptr;
    bool m_sliding = false;
    int m_lastOffset = 0;  // of the last frame applied
    // Where frames heard on another thread are passed to the windows' thread, made with the
    // first slide; frames heard before it runs make one.
    std::unique_ptr<CMessageWindow> m_relay;
    DWORD m_windowThread = 0;
    std::atomic<bool> m_framePending{false};
};
