#pragma once
// Our own animation engine, for systems whose animation manager is missing or incomplete:
// variables, storyboards of accelerate-decelerate transitions, and frames on the calling
// thread's timer.
#include <windows.h>
#include <functional>
#include <memory>
#include "animation/AnimationBackend.h"

namespace AnimationEngine
{
// Fraction of the way covered after the given fraction of the time (both 0..1) by a curve
// that accelerates evenly over the first accelerationRatio of the time, keeps its speed, and
// decelerates evenly over the last decelerationRatio to rest at the end.
double AccelerateDecelerate(double timeFraction, double accelerationRatio, double decelerationRatio);

// The clock and the frame ticks of an engine timer.
class CFrameSource
{
public:
    virtual ~CFrameSource() = default;
    // Seconds, from any fixed origin.
    virtual double Now() = 0;
    // Calls frame on the calling thread, about 60 times a second, until Stop.
    virtual void Start(std::function<void()> frame) = 0;
    virtual void Stop() = 0;
};

// The performance counter, and a thread timer on a message-only window of the calling thread.
std::shared_ptr<CFrameSource> CreateSystemFrames();

// Time and frames by hand: nothing happens until Step. Makes frames deterministic.
class CManualFrames : public CFrameSource
{
public:
    double Now() override { return m_now; }
    void Start(std::function<void()> frame) override { m_frame = std::move(frame); }
    void Stop() override { m_frame = nullptr; }

    bool IsRunning() const { return static_cast<bool>(m_frame); }
    // Sets the clock and runs one frame when the timer runs.
    void Step(double now)
    {
        m_now = now;
        if (m_frame)
        {
            auto frame = m_frame;  // the frame may stop or restart the timer
            frame();
        }
    }

private:
    double m_now = 0.0;
    std::function<void()> m_frame;
};

// The engine on the given frame source; with none, on the system frames of the calling
// thread. None when those cannot be made.
std::unique_ptr<CAnimationBackend> CreateBackend(std::shared_ptr<CFrameSource> frames = nullptr);
}
