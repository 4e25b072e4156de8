#include "animation/AnimationEngine.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include "framework/Handles.h"
#include "framework/PendingException.h"

namespace AnimationEngine
{
double AccelerateDecelerate(double timeFraction, double accelerationRatio, double decelerationRatio)
{
    if (timeFraction <= 0.0)
        return 0.0;
    if (timeFraction >= 1.0)
        return 1.0;
    // The way covered at a peak speed of one: half speed on average while accelerating and
    // decelerating, full speed in between.
    const double unitDistance = 1.0 - (accelerationRatio + decelerationRatio) / 2.0;
    if (timeFraction < accelerationRatio)
        return timeFraction * timeFraction / (2.0 * accelerationRatio) / unitDistance;
    if (timeFraction <= 1.0 - decelerationRatio)
        return (timeFraction - accelerationRatio / 2.0) / unitDistance;
    const double left = 1.0 - timeFraction;
    return 1.0 - left * left / (2.0 * decelerationRatio) / unitDistance;
}

namespace
{
// Reference counting and QueryInterface for the engine's objects. A class that the engine
// must recognise among foreign objects answers a private identifier with its own type.
template <class TSelf, class... TInterfaces>
class CObject : public TInterfaces...
{
    using TFirst = std::tuple_element_t<0, std::tuple<TInterfaces...>>;

public:
    virtual ~CObject() = default;

    static const GUID* SelfId() { return nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        const GUID* self = TSelf::SelfId();
        if (iid == __uuidof(IUnknown))
            *out = static_cast<TFirst*>(this);
        else if (self && iid == *self)
            *out = static_cast<TSelf*>(this);
        else
            (void)((iid == __uuidof(TInterfaces) && (*out = static_cast<TInterfaces*>(this), true)) || ...);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG count = --m_references;
        if (count == 0)
            delete this;
        return count;
    }

private:
    std::atomic<ULONG> m_references{0};
};

template <class T, class... Args>
CComPtr<T> Make(Args&&... args)
{
    return CComPtr<T>(new T(std::forward<Args>(args)...));
}

// The engine's own object behind an interface pointer; none for a foreign object.
template <class T>
CComPtr<T> OwnObject(IUnknown* object)
{
    CComPtr<T> own;
    if (object)
        object->QueryInterface(*T::SelfId(), reinterpret_cast<void**>(&own));
    return own;
}

class CVariable : public CObject<CVariable, IUIAnimationVariable>
{
public:
    explicit CVariable(double initial) : m_value(initial), m_previous(initial), m_final(initial) {}

    static const GUID* SelfId()
    {
        static const GUID id{0x7c55fb01, 0xcc06, 0x40ab, {0xa8, 0x0f, 0xa9, 0x65, 0xe5, 0x75, 0xa9, 0x1d}};
        return &id;
    }

    double Value() const { return m_value; }
    void SetValue(double value) { m_previous = std::exchange(m_value, value); }
    void SetFinal(double value) { m_final = value; }

    HRESULT STDMETHODCALLTYPE GetValue(double* value) override { return Read(m_value, value); }
    HRESULT STDMETHODCALLTYPE GetFinalValue(double* value) override { return Read(m_final, value); }
    HRESULT STDMETHODCALLTYPE GetPreviousValue(double* value) override { return Read(m_previous, value); }
    HRESULT STDMETHODCALLTYPE GetIntegerValue(int* value) override { return Round(m_value, value); }
    HRESULT STDMETHODCALLTYPE GetFinalIntegerValue(int* value) override { return Round(m_final, value); }
    HRESULT STDMETHODCALLTYPE GetPreviousIntegerValue(int* value) override { return Round(m_previous, value); }
    HRESULT STDMETHODCALLTYPE GetCurrentStoryboard(IUIAnimationStoryboard**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetLowerBound(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUpperBound(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRoundingMode(UI_ANIMATION_ROUNDING_MODE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTag(IUnknown*, unsigned int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTag(IUnknown**, unsigned int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVariableChangeHandler(IUIAnimationVariableChangeHandler*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVariableIntegerChangeHandler(IUIAnimationVariableIntegerChangeHandler*) override
    {
        return E_NOTIMPL;
    }

private:
    static HRESULT Read(double source, double* value)
    {
        if (!value)
            return E_POINTER;
        *value = source;
        return S_OK;
    }
    // To the nearest integer; a value outside the integer range has no integer reading.
    static HRESULT Round(double source, int* value)
    {
        if (!value)
            return E_POINTER;
        const double rounded = std::round(source);
        if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
            return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
        *value = static_cast<int>(rounded);
        return S_OK;
    }

    double m_value;
    double m_previous;
    double m_final;
};

struct TransitionShape
{
    double duration;
    double finalValue;
    double accelerationRatio;
    double decelerationRatio;
};

class CTransition : public CObject<CTransition, IUIAnimationTransition>
{
public:
    explicit CTransition(const TransitionShape& shape) : m_shape(shape) {}

    static const GUID* SelfId()
    {
        static const GUID id{0xd17ab505, 0xb069, 0x480e, {0x9e, 0xd7, 0x7e, 0x6c, 0x9f, 0xf7, 0x29, 0x0a}};
        return &id;
    }

    const TransitionShape& Shape() const { return m_shape; }

    HRESULT STDMETHODCALLTYPE SetInitialValue(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetInitialVelocity(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDurationKnown() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDuration(double* duration) override
    {
        if (!duration)
            return E_POINTER;
        *duration = m_shape.duration;
        return S_OK;
    }

private:
    TransitionShape m_shape;
};

struct Track
{
    CComPtr<CVariable> variable;
    TransitionShape shape;
};

// The running transitions of one manager. Tells the timer when it turns busy or idle.
class CScheduler
{
public:
    // Not owned: the timer clears it before it goes.
    IUIAnimationTimerClientEventHandler* client = nullptr;

    void Schedule(const std::vector<Track>& tracks, double now)
    {
        const bool wasIdle = m_running.empty();
        for (const Track& track : tracks)
        {
            // The newest transition of a variable takes over from where the variable stands.
            m_running.erase(std::remove_if(m_running.begin(), m_running.end(),
                                           [&](const Running& running) { return running.variable == track.variable; }),
                            m_running.end());
            m_running.push_back({track.variable, track.shape, now, track.variable->Value()});
            track.variable->SetFinal(track.shape.finalValue);
        }
        if (wasIdle && !m_running.empty())
            Notify(UI_ANIMATION_TIMER_CLIENT_BUSY, UI_ANIMATION_TIMER_CLIENT_IDLE);
    }

    bool Update(double now)
    {
        if (m_running.empty())
            return false;
        for (Running& running : m_running)
        {
            const TransitionShape& shape = running.shape;
            const double elapsed = std::max(0.0, now - running.start);
            running.done = shape.duration <= 0.0 || elapsed >= shape.duration;
            const double covered = running.done ? 1.0
                                                : AccelerateDecelerate(elapsed / shape.duration, shape.accelerationRatio,
                                                                       shape.decelerationRatio);
            running.variable->SetValue(running.done ? shape.finalValue
                                                    : running.from + (shape.finalValue - running.from) * covered);
        }
        m_running.erase(std::remove_if(m_running.begin(), m_running.end(), [](const Running& r) { return r.done; }),
                        m_running.end());
        if (m_running.empty())
            Notify(UI_ANIMATION_TIMER_CLIENT_IDLE, UI_ANIMATION_TIMER_CLIENT_BUSY);
        return true;
    }

    bool IsIdle() const { return m_running.empty(); }

    void Abandon()
    {
        const bool wasBusy = !m_running.empty();
        m_running.clear();
        if (wasBusy)
            Notify(UI_ANIMATION_TIMER_CLIENT_IDLE, UI_ANIMATION_TIMER_CLIENT_BUSY);
    }

private:
    struct Running
    {
        CComPtr<CVariable> variable;
        TransitionShape shape;
        double start;
        double from;
        bool done = false;
    };

    void Notify(UI_ANIMATION_TIMER_CLIENT_STATUS now, UI_ANIMATION_TIMER_CLIENT_STATUS before)
    {
        if (client)
            client->OnTimerClientStatusChanged(now, before);
    }

    std::vector<Running> m_running;
};

class CStoryboardObject : public CObject<CStoryboardObject, IUIAnimationStoryboard>
{
public:
    explicit CStoryboardObject(std::weak_ptr<CScheduler> scheduler) : m_scheduler(std::move(scheduler)) {}

    HRESULT STDMETHODCALLTYPE AddTransition(IUIAnimationVariable* variable, IUIAnimationTransition* transition) override
    {
        if (m_scheduled)
            return E_UNEXPECTED;
        CComPtr<CVariable> ownVariable = OwnObject<CVariable>(variable);
        CComPtr<CTransition> ownTransition = OwnObject<CTransition>(transition);
        if (!ownVariable || !ownTransition)
            return E_INVALIDARG;
        try
        {
            m_tracks.push_back({ownVariable, ownTransition->Shape()});
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Schedule(double now, UI_ANIMATION_SCHEDULING_RESULT* result) override
    {
        std::shared_ptr<CScheduler> scheduler = m_scheduler.lock();
        if (m_scheduled || !scheduler)
            return E_UNEXPECTED;
        try
        {
            scheduler->Schedule(m_tracks, now);
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
        m_scheduled = true;
        if (result)
            *result = UI_ANIMATION_SCHEDULING_SUCCEEDED;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE AddKeyframeAtOffset(UI_ANIMATION_KEYFRAME, double, UI_ANIMATION_KEYFRAME*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AddKeyframeAfterTransition(IUIAnimationTransition*, UI_ANIMATION_KEYFRAME*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AddTransitionAtKeyframe(IUIAnimationVariable*, IUIAnimationTransition*,
                                                      UI_ANIMATION_KEYFRAME) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AddTransitionBetweenKeyframes(IUIAnimationVariable*, IUIAnimationTransition*,
                                                            UI_ANIMATION_KEYFRAME, UI_ANIMATION_KEYFRAME) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RepeatBetweenKeyframes(UI_ANIMATION_KEYFRAME, UI_ANIMATION_KEYFRAME, int) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE HoldVariable(IUIAnimationVariable*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetLongestAcceptableDelay(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Conclude() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Finish(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Abandon() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTag(IUnknown*, unsigned int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTag(IUnknown**, unsigned int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStatus(UI_ANIMATION_STORYBOARD_STATUS*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetElapsedTime(double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStoryboardEventHandler(IUIAnimationStoryboardEventHandler*) override
    {
        return E_NOTIMPL;
    }

private:
    // Weak: a storyboard that outlives its manager can no longer be scheduled.
    std::weak_ptr<CScheduler> m_scheduler;
    std::vector<Track> m_tracks;
    bool m_scheduled = false;
};

class CManager : public CObject<CManager, IUIAnimationManager, IUIAnimationTimerUpdateHandler>
{
public:
    HRESULT STDMETHODCALLTYPE CreateAnimationVariable(double initial, IUIAnimationVariable** variable) override
    {
        if (m_shutDown)
            return kShutdownCalled;
        return Hand(variable, [&] { return Make<CVariable>(initial); });
    }
    HRESULT STDMETHODCALLTYPE CreateStoryboard(IUIAnimationStoryboard** storyboard) override
    {
        if (m_shutDown)
            return kShutdownCalled;
        return Hand(storyboard, [&] { return Make<CStoryboardObject>(m_scheduler); });
    }
    HRESULT STDMETHODCALLTYPE ScheduleTransition(IUIAnimationVariable* variable, IUIAnimationTransition* transition,
                                                 double now) override
    {
        CComPtr<CVariable> ownVariable = OwnObject<CVariable>(variable);
        CComPtr<CTransition> ownTransition = OwnObject<CTransition>(transition);
        if (!ownVariable || !ownTransition)
            return E_INVALIDARG;
        try
        {
            m_scheduler->Schedule({{ownVariable, ownTransition->Shape()}}, now);
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Update(double now, UI_ANIMATION_UPDATE_RESULT* result) override
    {
        const bool changed = m_scheduler->Update(now);
        if (result)
            *result = changed ? UI_ANIMATION_UPDATE_VARIABLES_CHANGED : UI_ANIMATION_UPDATE_NO_CHANGE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStatus(UI_ANIMATION_MANAGER_STATUS* status) override
    {
        if (!status)
            return E_POINTER;
        *status = m_scheduler->IsIdle() ? UI_ANIMATION_MANAGER_IDLE : UI_ANIMATION_MANAGER_BUSY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AbandonAllStoryboards() override
    {
        m_scheduler->Abandon();
        return S_OK;
    }

    // The timer's side.
    HRESULT STDMETHODCALLTYPE OnUpdate(double now, UI_ANIMATION_UPDATE_RESULT* result) override
    {
        return Update(now, result);
    }
    HRESULT STDMETHODCALLTYPE SetTimerClientEventHandler(IUIAnimationTimerClientEventHandler* handler) override
    {
        m_scheduler->client = handler;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ClearTimerClientEventHandler() override
    {
        m_scheduler->client = nullptr;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE FinishAllStoryboards(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVariableFromTag(IUnknown*, UINT32, IUIAnimationVariable**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStoryboardFromTag(IUnknown*, UINT32, IUIAnimationStoryboard**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetAnimationMode(UI_ANIMATION_MODE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetManagerEventHandler(IUIAnimationManagerEventHandler*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCancelPriorityComparison(IUIAnimationPriorityComparison*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTrimPriorityComparison(IUIAnimationPriorityComparison*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCompressPriorityComparison(IUIAnimationPriorityComparison*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetConcludePriorityComparison(IUIAnimationPriorityComparison*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetDefaultLongestAcceptableDelay(double) override { return E_NOTIMPL; }
    // Running storyboards are let go and the timer is no longer told anything; nothing can be
    // made afterwards.
    HRESULT STDMETHODCALLTYPE Shutdown() override
    {
        m_scheduler->Abandon();
        m_scheduler->client = nullptr;
        m_shutDown = true;
        return S_OK;
    }

private:
    template <class TInterface, class Maker>
    static HRESULT Hand(TInterface** out, Maker&& make)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        try
        {
            *out = make().Detach();
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    // The system manager's answer after Shutdown (UI_E_SHUTDOWN_CALLED).
    static constexpr HRESULT kShutdownCalled = static_cast<HRESULT>(0x802A0002);

    std::shared_ptr<CScheduler> m_scheduler = std::make_shared<CScheduler>();
    bool m_shutDown = false;
};

class CTimer : public CObject<CTimer, IUIAnimationTimer, IUIAnimationTimerClientEventHandler>
{
public:
    explicit CTimer(std::shared_ptr<CFrameSource> frames) : m_frames(std::move(frames)) {}
    ~CTimer() override
    {
        Disable();
        if (m_updateHandler)
            m_updateHandler->ClearTimerClientEventHandler();
    }

    HRESULT STDMETHODCALLTYPE SetTimerUpdateHandler(IUIAnimationTimerUpdateHandler* handler,
                                                    UI_ANIMATION_IDLE_BEHAVIOR idleBehavior) override
    {
        if (m_updateHandler)
            m_updateHandler->ClearTimerClientEventHandler();
        m_updateHandler = handler;
        m_idleBehavior = idleBehavior;
        if (handler)
            handler->SetTimerClientEventHandler(this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTimerEventHandler(IUIAnimationTimerEventHandler* handler) override
    {
        m_eventHandler = handler;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Enable() override
    {
        if (!m_enabled)
        {
            m_enabled = true;
            m_frames->Start([this] { Frame(); });
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Disable() override
    {
        if (m_enabled)
        {
            m_enabled = false;
            m_frames->Stop();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsEnabled() override { return m_enabled ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetTime(double* seconds) override
    {
        if (!seconds)
            return E_POINTER;
        *seconds = m_frames->Now();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFrameRateThreshold(unsigned int) override { return E_NOTIMPL; }

    // The manager turns busy or idle.
    HRESULT STDMETHODCALLTYPE OnTimerClientStatusChanged(UI_ANIMATION_TIMER_CLIENT_STATUS now,
                                                         UI_ANIMATION_TIMER_CLIENT_STATUS) override
    {
        if (now == UI_ANIMATION_TIMER_CLIENT_BUSY)
            return Enable();
        if (m_idleBehavior == UI_ANIMATION_IDLE_BEHAVIOR_DISABLE)
            return Disable();
        return S_OK;
    }

private:
    void Frame()
    {
        // A handler may drop the last reference to the timer, or replace itself, mid-frame.
        CComPtr<IUIAnimationTimer> self(this);
        const double now = m_frames->Now();
        if (CComPtr<IUIAnimationTimerEventHandler> handler = m_eventHandler)
            handler->OnPreUpdate();
        UI_ANIMATION_UPDATE_RESULT result = UI_ANIMATION_UPDATE_NO_CHANGE;
        if (CComPtr<IUIAnimationTimerUpdateHandler> update = m_updateHandler)
            update->OnUpdate(now, &result);
        // As the system's timer does: only an update that changed a variable is followed by one.
        if (result != UI_ANIMATION_UPDATE_VARIABLES_CHANGED)
            return;
        if (CComPtr<IUIAnimationTimerEventHandler> handler = m_eventHandler)
            handler->OnPostUpdate();
    }

    std::shared_ptr<CFrameSource> m_frames;
    CComPtr<IUIAnimationTimerUpdateHandler> m_updateHandler;
    CComPtr<IUIAnimationTimerEventHandler> m_eventHandler;
    UI_ANIMATION_IDLE_BEHAVIOR m_idleBehavior = UI_ANIMATION_IDLE_BEHAVIOR_CONTINUE;
    bool m_enabled = false;
};

class CTransitionLibrary : public CObject<CTransitionLibrary, IUIAnimationTransitionLibrary>
{
public:
    HRESULT STDMETHODCALLTYPE CreateAccelerateDecelerateTransition(double duration, double finalValue,
                                                                   double accelerationRatio, double decelerationRatio,
                                                                   IUIAnimationTransition** transition) override
    {
        if (!transition)
            return E_POINTER;
        *transition = nullptr;
        const bool valid = std::isfinite(duration) && std::isfinite(finalValue) && duration >= 0.0 &&
                           accelerationRatio >= 0.0 && decelerationRatio >= 0.0 &&
                           accelerationRatio + decelerationRatio <= 1.0;
        if (!valid)
            return E_INVALIDARG;
        try
        {
            *transition = Make<CTransition>(TransitionShape{duration, finalValue, accelerationRatio, decelerationRatio})
                              .Detach();
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CreateInstantaneousTransition(double, IUIAnimationTransition**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateConstantTransition(double, IUIAnimationTransition**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateDiscreteTransition(double, double, double, IUIAnimationTransition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateLinearTransition(double, double, IUIAnimationTransition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateLinearTransitionFromSpeed(double, double, IUIAnimationTransition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateSinusoidalTransitionFromVelocity(double, double, IUIAnimationTransition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateSinusoidalTransitionFromRange(double, double, double, double, UI_ANIMATION_SLOPE,
                                                                  IUIAnimationTransition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateReversalTransition(double, IUIAnimationTransition**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateCubicTransition(double, double, double, IUIAnimationTransition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateSmoothStopTransition(double, double, IUIAnimationTransition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateParabolicTransitionFromAcceleration(double, double, double,
                                                                        IUIAnimationTransition**) override
    {
        return E_NOTIMPL;
    }
};

class CSystemFrames : public CFrameSource
{
public:
    // Windows rounds timer periods up to its tick of about 15.6 ms; asking for less than one
    // tick gives one tick, near 64 frames a second.
    static constexpr UINT kFrameInterval = 15;
    static constexpr UINT_PTR kTimerId = 1;

    CSystemFrames()
    {
        ::QueryPerformanceFrequency(&m_frequency);
        static const wchar_t* const className = RegisterFrameWindowClass();
        if (className)
            m_window.Reset(::CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                             ::GetModuleHandleW(nullptr), nullptr));
        if (m_window)
            ::SetWindowLongPtrW(m_window.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CSystemFrames() override { Stop(); }

    bool IsReady() const { return m_window.Get() != nullptr; }

    double Now() override
    {
        LARGE_INTEGER counter{};
        ::QueryPerformanceCounter(&counter);
        return static_cast<double>(counter.QuadPart) / static_cast<double>(m_frequency.QuadPart);
    }
    void Start(std::function<void()> frame) override
    {
        m_frame = std::move(frame);
        ::SetTimer(m_window.Get(), kTimerId, kFrameInterval, nullptr);
    }
    void Stop() override
    {
        if (m_window)
            ::KillTimer(m_window.Get(), kTimerId);
        m_frame = nullptr;
    }

private:
    static const wchar_t* RegisterFrameWindowClass()
    {
        static const wchar_t kClassName[] = L"TolvaneAnimationFrames";
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &CSystemFrames::WindowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return nullptr;
        return kClassName;
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != WM_TIMER)
            return ::DefWindowProcW(window, message, wParam, lParam);
        auto* frames = reinterpret_cast<CSystemFrames*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (frames && frames->m_frame)
        {
            // A copy: the frame may stop or restart the timer.
            std::function<void()> frame = frames->m_frame;
            return GuardWindowProc([&] { frame(); return LRESULT{0}; }, LRESULT{0});
        }
        return 0;
    }

    LARGE_INTEGER m_frequency{};
    CWindowHandle m_window;
    std::function<void()> m_frame;
};

template <class T>
HRESULT QueryNew(CComPtr<T> object, REFIID iid, void** out)
{
    return object->QueryInterface(iid, out);
}
}

std::shared_ptr<CFrameSource> CreateSystemFrames()
{
    auto frames = std::make_shared<CSystemFrames>();
    if (!frames->IsReady())
        return nullptr;
    return frames;
}

CreateInstanceFunction MakeCreateInstance(std::shared_ptr<CFrameSource> frames)
{
    return [frames](REFCLSID clsid, REFIID iid, void** out) -> HRESULT {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        try
        {
            if (clsid == CLSID_UIAnimationManager)
                return QueryNew(Make<CManager>(), iid, out);
            if (clsid == CLSID_UIAnimationTransitionLibrary)
                return QueryNew(Make<CTransitionLibrary>(), iid, out);
            if (clsid == CLSID_UIAnimationTimer)
            {
                std::shared_ptr<CFrameSource> source = frames ? frames : CreateSystemFrames();
                if (!source)
                    return E_FAIL;
                return QueryNew(Make<CTimer>(std::move(source)), iid, out);
            }
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
        return REGDB_E_CLASSNOTREG;
    };
}
}
