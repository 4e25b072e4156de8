/*
 * Moves numbers along an accelerate-decelerate curve, frame by frame. Storyboards collect tracks
 * and hand them over together to the engine state, which notes the clock's time and starts the
 * frames. A frame tells the handler, moves the running variables, drops the finished ones and
 * tells the handler again if there was anything to move. Frames tick only while a transition runs.
 * The backend keeps the engine state alive; storyboards and the frame callback hold it weakly.
 * Nothing is locked, so calls and frames belong on one thread.
 */
#include "animation/AnimationEngine.h"
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include "framework/ComObject.h"
#include "framework/Handles.h"
#include "framework/MessageWindow.h"

namespace AnimationEngine
{
// The result is the area under a speed curve shaped like a trapezoid, divided by its whole area so
// that it ends at 1. With ratios 0.2 and 0.4 the whole area is 0.7: time 0.1 gives 0.025 / 0.7 =
// 0.036, time 0.6 gives 0.5 / 0.7 = 0.714, and time 0.8 gives 1 - 0.05 / 0.7 = 0.929.
double AccelerateDecelerate(double timeFraction, double accelerationRatio, double decelerationRatio)
{
    if (timeFraction <= 0.0)
        return 0.0;
    if (timeFraction >= 1.0)
        return 1.0;
    // The way covered at a peak speed of one: half speed on average while accelerating and
    // decelerating, full speed in between.
    const double unitDistance = 1.0 - (accelerationRatio + decelerationRatio) / 2.0;
    // A ratio of zero never gets in here, as the time is above zero by now, so the division is by
    // a positive ratio.
    if (timeFraction < accelerationRatio)
        return timeFraction * timeFraction / (2.0 * accelerationRatio) / unitDistance;
    // With no deceleration this takes all the remaining times, which keeps the division by
    // decelerationRatio below from meeting zero.
    if (timeFraction <= 1.0 - decelerationRatio)
        return (timeFraction - accelerationRatio / 2.0) / unitDistance;
    // Worked backwards from the end: the way still to go grows with the square of the time left.
    const double left = 1.0 - timeFraction;
    return 1.0 - left * left / (2.0 * decelerationRatio) / unitDistance;
}

namespace
{
class CVariable : public CAnimationVariable, public std::enable_shared_from_this<CVariable>
{
public:
    explicit CVariable(double initial) : m_value(initial) {}

    double Value() const { return m_value; }
    void SetValue(double value) { m_value = value; }

    bool GetValue(double& value) const override
    {
        value = m_value;
        return true;
    }
    // To the nearest integer; a value outside the integer range has no integer reading.
    bool GetIntegerValue(int& value) const override
    {
        const double rounded = std::round(m_value);
        // Written as a negated range check so that NaN, which fails every comparison, is refused
        // too. The check must come before the cast, which is undefined for values an int cannot
        // hold.
        if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
            return false;
        value = static_cast<int>(rounded);
        return true;
    }

private:
    double m_value;
};

struct Track
{
    // A share in the variable, so it outlives its creator's reference while it waits or moves.
    std::shared_ptr<CVariable> variable;
    TransitionShape shape;
};

// The running transitions, the frames that move them and the listener told of each frame.
// Storyboards hold it weakly: one that outlives the engine can no longer be scheduled.
class CEngineState : public std::enable_shared_from_this<CEngineState>
{
public:
    explicit CEngineState(std::shared_ptr<CFrameSource> frames) : m_frames(std::move(frames)) {}
    ~CEngineState() { StopFrames(); }
    CEngineState(const CEngineState&) = delete;
    CEngineState& operator=(const CEngineState&) = delete;

    bool IsShutDown() const { return m_shutDown; }

    bool Schedule(const std::vector<Track>& tracks)
    {
        if (m_shutDown)
            return false;
        // One reading for all the tracks, so that they start together. A storyboard without tracks
        // succeeds and changes nothing.
        const double now = m_frames->Now();
        for (const Track& track : tracks)
        {
            // The newest transition of a variable takes over from where the variable stands.
            m_running.erase(std::remove_if(m_running.begin(), m_running.end(),
                                           [&](const Running& running) { return running.variable == track.variable; }),
                            m_running.end());
            // Only the position carries over, not the speed: a variable caught at 71.4 on its way
            // to 100 starts its new curve from 71.4. If one storyboard names a variable twice, the
            // later track wins.
            m_running.push_back({track.variable, track.shape, now, track.variable->Value()});
        }
        if (!m_running.empty())
            StartFrames();
        return true;
    }

    void SetHandler(IUIAnimationTimerEventHandler* handler) { m_handler = handler; }

    // Running storyboards are let go and nobody is told anything more.
    void Shutdown()
    {
        m_running.clear();
        StopFrames();
        m_handler.Release();
        m_shutDown = true;
    }

private:
    struct Running
    {
        std::shared_ptr<CVariable> variable;
        TransitionShape shape;
        // Clock time in seconds at scheduling; the next field is the variable's value at that
        // moment.
        double start;
        double from;
        bool done = false;
    };

    void StartFrames()
    {
        // A storyboard scheduled while others run joins the ticking frames instead of restarting
        // the timer.
        if (m_ticking)
            return;
        // The callback below holds the engine weakly because the engine owns the frame source and
        // the source keeps the callback: a strong reference would close a circle and neither would
        // go.
        m_ticking = true;
        // Held for the frame: a handler may drop the last reference to the engine mid-frame.
        m_frames->Start([weak = weak_from_this()] {
            if (const std::shared_ptr<CEngineState> state = weak.lock())
                state->Frame();
        });
    }
    void StopFrames()
    {
        if (!m_ticking)
            return;
        m_ticking = false;
        m_frames->Stop();
    }

    void Frame()
    {
        // Copies of the handler: it may replace itself mid-frame.
        const double now = m_frames->Now();
        if (CComPtr<IUIAnimationTimerEventHandler> handler = m_handler)
            handler->OnPreUpdate();
        // As the system's timer does: only an update that moved something is followed by one.
        if (!Update(now))
            return;
        if (CComPtr<IUIAnimationTimerEventHandler> handler = m_handler)
            handler->OnPostUpdate();
    }

    bool Update(double now)
    {
        // Also reached when the handler shut the engine down in OnPreUpdate: the list is empty
        // then and no OnPostUpdate follows.
        if (m_running.empty())
            return false;
        for (Running& running : m_running)
        {
            const TransitionShape& shape = running.shape;
            // The frame's time was read before OnPreUpdate, so a transition scheduled by that
            // handler can start later than it. Start 10.002 against now 10.000 counts as 0, not as
            // -0.002.
            const double elapsed = std::max(0.0, now - running.start);
            // A duration of zero is done on its first frame and never reaches the division below.
            // The value does not jump at scheduling, only on that frame.
            running.done = shape.duration <= 0.0 || elapsed >= shape.duration;
            const double covered = running.done ? 1.0
                                                : AccelerateDecelerate(elapsed / shape.duration, shape.accelerationRatio,
                                                                       shape.decelerationRatio);
            // The last step stores the final value itself, so rounding cannot leave the variable
            // beside it. Before that, 0 to 100 over 0.4 s stands at 71.4 after 0.24 s with ratios
            // 0.2 and 0.4.
            running.variable->SetValue(running.done ? shape.finalValue
                                                    : running.from + (shape.finalValue - running.from) * covered);
        }
        m_running.erase(std::remove_if(m_running.begin(), m_running.end(), [](const Running& r) { return r.done; }),
                        m_running.end());
        // Nothing left to move: the frames stop until the next storyboard.
        if (m_running.empty())
            StopFrames();
        // True also for the frame that ended the last transition, so the listener hears of the
        // final values. A storyboard scheduled in OnPostUpdate starts the stopped frames again.
        return true;
    }

    std::shared_ptr<CFrameSource> m_frames;
    std::vector<Running> m_running;
    CComPtr<IUIAnimationTimerEventHandler> m_handler;
    bool m_ticking = false;
    bool m_shutDown = false;
};

class CEngineStoryboard : public CBackendStoryboard
{
public:
    explicit CEngineStoryboard(std::weak_ptr<CEngineState> state) : m_state(std::move(state)) {}

    bool AddTransition(CAnimationVariable& variable, const TransitionShape& shape) override
    {
        auto* own = dynamic_cast<CVariable*>(&variable);
        // Ratios adding up to at most 1 keep the curve's whole area at 0.5 or more, so it can be
        // divided by. NaN ratios fail the comparisons.
        const bool valid = std::isfinite(shape.duration) && std::isfinite(shape.finalValue) && shape.duration >= 0.0 &&
                           shape.accelerationRatio >= 0.0 && shape.decelerationRatio >= 0.0 &&
                           shape.accelerationRatio + shape.decelerationRatio <= 1.0;
        if (m_scheduled || !own || !valid)
            return false;
        return GuardAllocation(false, [&] {
            // Works only for variables owned by a shared_ptr, as CreateVariable makes them.
            m_tracks.push_back({own->shared_from_this(), shape});
            return true;
        });
    }
    bool Schedule() override
    {
        const std::shared_ptr<CEngineState> state = m_state.lock();
        if (m_scheduled || !state)
            return false;
        if (!GuardAllocation(false, [&] { return state->Schedule(m_tracks); }))
            return false;
        // Set only after success, so a failed attempt does not close the storyboard.
        m_scheduled = true;
        return true;
    }

private:
    std::weak_ptr<CEngineState> m_state;
    std::vector<Track> m_tracks;
    bool m_scheduled = false;
};

class CEngine : public CAnimationBackend
{
public:
    explicit CEngine(std::shared_ptr<CFrameSource> frames) : m_state(std::make_shared<CEngineState>(std::move(frames))) {}

    std::shared_ptr<CAnimationVariable> CreateVariable(double initial) override
    {
        if (m_state->IsShutDown())
            return nullptr;
        return GuardAllocation(std::shared_ptr<CAnimationVariable>(),
                               [&] { return std::make_shared<CVariable>(initial); });
    }
    std::unique_ptr<CBackendStoryboard> CreateStoryboard() override
    {
        if (m_state->IsShutDown())
            return nullptr;
        return GuardAllocation(std::unique_ptr<CBackendStoryboard>(),
                               [&] { return std::make_unique<CEngineStoryboard>(m_state); });
    }
    bool SetFrameHandler(IUIAnimationTimerEventHandler* handler) override
    {
        m_state->SetHandler(handler);
        return true;
    }
    void Shutdown() noexcept override { m_state->Shutdown(); }

private:
    std::shared_ptr<CEngineState> m_state;
};

class CSystemFrames : public CFrameSource
{
public:
    // Windows rounds timer periods up to its tick of about 15.6 ms; asking for less than one
    // tick gives one tick, near 64 frames a second.
    static constexpr UINT kFrameInterval = 15;
    // Setting a timer again with the same window and identifier replaces it, so there is one at a
    // time.
    static constexpr UINT_PTR kTimerId = 1;

    CSystemFrames() { ::QueryPerformanceFrequency(&m_frequency); }
    ~CSystemFrames() override { Stop(); }

    bool IsReady() const { return static_cast<bool>(m_window); }

    double Now() override
    {
        LARGE_INTEGER counter{};
        ::QueryPerformanceCounter(&counter);
        // Counts divided by counts per second: 25,000,000 at a frequency of 10,000,000 is 2.5
        // seconds.
        return static_cast<double>(counter.QuadPart) / static_cast<double>(m_frequency.QuadPart);
    }
    void Start(std::function<void()> frame) override
    {
        m_frame = std::move(frame);
        ::SetTimer(m_window.Get(), kTimerId, kFrameInterval, nullptr);
    }
    void Stop() override
    {
        // Stop also runs from the destructor of an object whose window could not be made.
        if (m_window)
            ::KillTimer(m_window.Get(), kTimerId);
        m_frame = nullptr;
    }

private:
    bool OnMessage(UINT message)
    {
        if (message != WM_TIMER)
            return false;
        // KillTimer leaves a WM_TIMER already in the queue, so one can still arrive after Stop has
        // cleared the callback.
        if (m_frame)
        {
            // A copy: the frame may stop or restart the timer.
            std::function<void()> frame = m_frame;
            frame();
        }
        return true;
    }

    LARGE_INTEGER m_frequency{};
    std::function<void()> m_frame;
    // Declared last, so it is made after the callback member and destroyed before it: messages
    // sent while the window comes or goes find that member alive.
    CMessageWindow m_window{[this](UINT message, WPARAM, LPARAM) { return OnMessage(message); }};
};

}  // namespace

std::shared_ptr<CFrameSource> CreateSystemFrames()
{
    auto frames = std::make_shared<CSystemFrames>();
    if (!frames->IsReady())
        return nullptr;
    return frames;
}

std::unique_ptr<CAnimationBackend> CreateBackend(std::shared_ptr<CFrameSource> frames)
{
    if (!frames)
        frames = CreateSystemFrames();
    if (!frames)
        return nullptr;
    return std::make_unique<CEngine>(std::move(frames));
}
}
