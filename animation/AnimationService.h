#pragma once
// Smooth value animations for the user-interface thread: variables that move from a start to
// an end value, storyboards that start them, and a timer that tells an owner after each frame.
#include <windows.h>
#include <uianimation.h>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include "animation/AnimationBackend.h"
#include "animation/TimerEventHandler.h"

// The animations of one thread, over the system's animation manager or our engine.
class CAnimationService
{
public:
    // Without a backend the service cannot animate.
    explicit CAnimationService(std::unique_ptr<CAnimationBackend> backend);
    CAnimationService(const CAnimationService&) = delete;
    CAnimationService& operator=(const CAnimationService&) = delete;

    bool CanAnimate() const { return m_backend != nullptr; }

    std::shared_ptr<CAnimationVariable> CreateVariable(double initial) const;
    // The timer has one event handler at a time: each call replaces the one before.
    void SetTimerEventHandler(IUIAnimationTimerEventHandler* handler);
    // Takes the handler off the timer if it is still the one registered; for owners that go
    // before the service does. Failures are ignored.
    void WithdrawTimerEventHandler(IUIAnimationTimerEventHandler* handler) noexcept;
    // Lets the animation objects go, after breaking their hold on each other. The service can
    // no longer animate afterwards. Must run before COM is uninitialised on the thread.
    void Shutdown() noexcept;

    CAnimationBackend& Backend() const;

private:
    std::unique_ptr<CAnimationBackend> m_backend;
    // Not owned: only compared, to know whether a withdrawing owner is still the registered one.
    IUIAnimationTimerEventHandler* m_handler = nullptr;
};

// One service per thread that asks, in order of asking. Once the first thread has been refused
// a service, no thread gets one and creation is not tried again. Owns nothing: a service lives
// until the process ends, its animation objects until the thread shuts it down.
class CAnimationServiceRegistry
{
public:
    // A service for the calling thread that lives until the process ends, or none.
    using Factory = std::function<CAnimationService*()>;

    explicit CAnimationServiceRegistry(Factory factory) : m_factory(std::move(factory)) {}

    // The calling thread's service, created on its first call; none when animation is not
    // available, or after the thread's service was shut down.
    CAnimationService* Get();
    // Shuts the calling thread's service down, if it has one.
    void Shutdown() noexcept;

    // Puts a registry in place of the process-wide one for the life of the scope: a fake
    // animation system behind it, say.
    class CScope
    {
    public:
        explicit CScope(CAnimationServiceRegistry& registry);
        ~CScope();
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        CAnimationServiceRegistry* m_previous;
    };

private:
    friend CAnimationService* GetAnimationService();
    friend void ShutdownAnimationService() noexcept;
    static CAnimationServiceRegistry*& Current();

    Factory m_factory;
    std::vector<std::pair<DWORD, CAnimationService*>> m_entries;
};

// The calling thread's service: the system's animation manager where it is complete, our own
// engine where it is not; none when neither can be made. COM must be initialised on the thread.
CAnimationService* GetAnimationService();

// Shuts the calling thread's service down at the end of the thread's run, before COM goes.
void ShutdownAnimationService() noexcept;

// A storyboard that starts its transitions at the timer's current time when it leaves scope,
// also when an exception leaves it.
class CStoryboard
{
public:
    explicit CStoryboard(CAnimationService& service);
    ~CStoryboard();
    CStoryboard(const CStoryboard&) = delete;
    CStoryboard& operator=(const CStoryboard&) = delete;

    // Moves the variable to the final value over the duration (seconds), accelerating over the
    // first fifth and decelerating over the last two fifths. False when the transition cannot
    // be made or added: the variable then keeps its value.
    bool AddTransition(const std::shared_ptr<CAnimationVariable>& variable, double finalValue, double duration);
    // Starts the transitions now rather than at the end of the scope; false when they cannot be.
    bool Schedule();

private:
    std::unique_ptr<CBackendStoryboard> m_storyboard;
    bool m_scheduled = false;
};
