#pragma once
// What the animation service asks of an animation system: the system's animation manager
// (SystemAnimation.h) or our own engine (AnimationEngine.h).
#include <windows.h>
#include <uianimation.h>
#include <memory>

// The program's one curve: a fifth of the time accelerating, two fifths decelerating.
constexpr double kAccelerationRatio = 0.2;
constexpr double kDecelerationRatio = 0.4;

// A value that transitions move, read on the user-interface thread.
class CAnimationVariable
{
public:
    virtual ~CAnimationVariable() = default;
    virtual bool GetValue(double& value) const = 0;
    // Rounded to the nearest integer; false when the value has no integer reading.
    virtual bool GetIntegerValue(int& value) const = 0;
};

// An accelerate-decelerate move of one variable to its final value.
struct TransitionShape
{
    double duration;  // seconds
    double finalValue;
    double accelerationRatio;
    double decelerationRatio;
};

// Transitions that start together.
class CBackendStoryboard
{
public:
    virtual ~CBackendStoryboard() = default;
    // False when the transition cannot be made or taken (a variable of another system, a
    // shape the curve cannot have, a storyboard already started).
    virtual bool AddTransition(CAnimationVariable& variable, const TransitionShape& shape) = 0;
    // Starts the transitions at the clock's current time; false when they cannot be.
    virtual bool Schedule() = 0;
};

class CAnimationBackend
{
public:
    virtual ~CAnimationBackend() = default;

    // None when it cannot be made.
    virtual std::shared_ptr<CAnimationVariable> CreateVariable(double initial) = 0;
    virtual std::unique_ptr<CBackendStoryboard> CreateStoryboard() = 0;
    // The one listener told before and after each frame's update; null for none.
    virtual bool SetFrameHandler(IUIAnimationTimerEventHandler* handler) = 0;
    // Lets everything go before COM does; nothing can be made afterwards.
    virtual void Shutdown() noexcept = 0;
};
