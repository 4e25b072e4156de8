/*
 * Lets a test run the program's animation code by hand, with no real clock and a straight line in
 * place of the system's curves. The function from MakeCreateInstance builds the manager, timer and
 * library around one shared Record, which holds the failure switches and the log. A storyboard
 * collects tracks and moves them into the manager's Schedule, whose client, the timer, is then
 * told to switch on. Each Tick of an enabled timer runs OnPreUpdate, the manager's OnUpdate and,
 * if a value moved, OnPostUpdate. Scope ties all this to the program's service and must outlive
 * whatever listens to it.
 */
#pragma once
// A stand-in for the system's animation manager, timer and transition library that keeps the
// rules of their documentation:
// - the timer calls OnPostUpdate only after an update that changed a variable;
// - every object counts its references and is destroyed by its last Release;
// - the timer holds the manager as its update handler and the manager holds the timer as its
//   client, so the two keep each other alive until SetTimerUpdateHandler(NULL) or the manager's
//   Shutdown breaks the link;
// - SetTimerEventHandler(NULL) and SetTimerUpdateHandler(NULL) release what they held;
// - after Shutdown the manager makes nothing more.
// What the program calls is recorded; the timer ticks only when the test says so.
#include <windows.h>
#include <uianimation.h>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <algorithm>
#include <tuple>
#include "animation/AnimationService.h"
#include "animation/SystemAnimation.h"
#include "framework/ComObject.h"

namespace FakeSystemAnimation
{
// Declared ahead because Record points at the timer, while the timer's base class needs the
// complete Record.
class CTimer;

// What the objects share with the test.
struct Record
{
    // Setting a handler is logged here too, under the plain method name, so a test that compares
    // the whole list must count the set-up calls as well as the ones that pass NULL.
    std::vector<std::string> calls;  // the calls that shut things down, in order
    // Raised and lowered by CObject. A count above zero after the service is gone means a
    // reference is still held somewhere, for instance by the cycle of timer and manager.
    int live = 0;                    // objects not yet destroyed
    // Counted only on ticks that find the timer enabled and an event handler set.
    int preUpdates = 0;
    int postUpdates = 0;
    double now = 0.0;                // the timer's clock
    CTimer* timer = nullptr;         // not owned; null once the timer is gone
    // Failures to answer with.
    bool failVariable = false;
    // Refuses NULL as well as a real handler. The call is still logged, and the handler set before
    // stays in place.
    bool failTimerHandler = false;
    bool failStoryboard = false;
    bool failTransition = false;    // the library cannot make the curve
    bool noTransition = false;      // it answers success with nothing
    bool refuseTransition = false;  // the storyboard does not take it
    bool failTime = false;          // the timer cannot tell the time
    bool noTimer = false;           // the timer cannot be made
};

// The fake objects count as live until their last Release.
template <class... TInterfaces>
class CObject : public CComObject<TInterfaces...>
{
public:
    // The parameter is empty once it has been moved from, so the body has to count through the
    // member.
    explicit CObject(std::shared_ptr<Record> record) : m_record(std::move(record)) { ++m_record->live; }
    // Members are destroyed after this body, so the record is still there to be counted down.
    ~CObject() override { --m_record->live; }

protected:
    // Shared ownership keeps the record valid for an object that the program releases only after
    // the test's own pointer is gone.
    std::shared_ptr<Record> m_record;
};

class CVariable : public CObject<IUIAnimationVariable>
{
public:
    CVariable(std::shared_ptr<Record> record, double value) : CObject(std::move(record)), value(value) {}
    // Public because a storyboard reads it as the starting point of a track and the manager writes
    // it on each update.
    double value;

    // The comma expression stores the value first and then yields S_OK; a null pointer gets
    // E_POINTER and nothing is written.
    HRESULT STDMETHODCALLTYPE GetValue(double* out) override { return out ? (*out = value, S_OK) : E_POINTER; }
    HRESULT STDMETHODCALLTYPE GetIntegerValue(int* out) override
    {
        // lround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        return out ? (*out = static_cast<int>(std::lround(value)), S_OK) : E_POINTER;
    }
    // The interface's remaining methods must be defined for the class to be instantiable. They
    // answer E_NOTIMPL, so code that starts to depend on one gets a failure instead of a made-up
    // result.
    HRESULT STDMETHODCALLTYPE GetFinalValue(double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPreviousValue(double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFinalIntegerValue(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPreviousIntegerValue(int*) override { return E_NOTIMPL; }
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
};

class CTransition : public CObject<IUIAnimationTransition>
{
public:
    CTransition(std::shared_ptr<Record> record, double duration, double finalValue)
        : CObject(std::move(record)), duration(duration), finalValue(finalValue)
    {
    }
    // In seconds, on the same clock as Tick. With a duration of 0 the track is done on the first
    // update at or after its start, and OnUpdate then never divides by it.
    const double duration;
    const double finalValue;

    HRESULT STDMETHODCALLTYPE SetInitialValue(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetInitialVelocity(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDurationKnown() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDuration(double* out) override { return out ? (*out = duration, S_OK) : E_POINTER; }
};

// One variable on its way, held by the manager while it runs.
struct Track
{
    // Counted references: the program may release its variable or transition while the track still
    // runs.
    CComPtr<CVariable> variable;
    CComPtr<CTransition> transition;
    // Both numbers stay 0 until CStoryboard::Schedule fills them in.
    double start = 0.0;
    double from = 0.0;
};

// The manager's running tracks; storyboards reach it without holding the manager.
struct Schedule
{
    // Tracks are updated in the order they were added. A second track on the same variable does
    // not replace the first: both write on each update, and the later one's value stays.
    std::vector<Track> running;
    // Never goes back to false. The manager's Make and the storyboard's Schedule both check it.
    bool shutDown = false;
    // A strong reference to the timer, as the system's manager keeps: the cycle to break.
    CComPtr<IUIAnimationTimerClientEventHandler> client;
};

class CStoryboard : public CObject<IUIAnimationStoryboard>
{
public:
    // The type is written with its namespace because inside this class the plain name Schedule
    // means the method.
    CStoryboard(std::shared_ptr<Record> record, std::weak_ptr<FakeSystemAnimation::Schedule> schedule)
        : CObject(std::move(record)), m_schedule(std::move(schedule))
    {
    }

    // Only collects the pair, taking a reference to each; nothing moves until Schedule. The casts
    // below hold only for objects made by this header's manager and library.
    HRESULT STDMETHODCALLTYPE AddTransition(IUIAnimationVariable* variable, IUIAnimationTransition* transition) override
    {
        if (!variable || !transition)
            return E_POINTER;
        // The refusal comes before anything is stored, so tracks added earlier stay as they were.
        if (m_record->refuseTransition)
            return E_INVALIDARG;
        // Only fakes are ever handed in.
        m_tracks.push_back({static_cast<CVariable*>(variable), static_cast<CTransition*>(transition)});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Schedule(double now, UI_ANIMATION_SCHEDULING_RESULT* result) override
    {
        // The lock fails once the manager is destroyed. While it holds, the schedule stays alive
        // through the call to the client below.
        std::shared_ptr<FakeSystemAnimation::Schedule> schedule = m_schedule.lock();
        if (!schedule || schedule->shutDown)
            return E_UNEXPECTED;
        // Must be read before the loop adds tracks, or the step from idle to busy could no longer
        // be told.
        const bool wasIdle = schedule->running.empty();
        for (Track track : m_tracks)
        {
            track.start = now;
            // The start is the value at this moment, not at AddTransition: a variable caught at 40
            // on its way to 100 sets out from 40.
            track.from = track.variable->value;
            schedule->running.push_back(track);
        }
        // The tracks now belong to the manager, so scheduling the same storyboard again adds
        // nothing and still succeeds.
        m_tracks.clear();
        // The client hears only of the change from idle to busy, which switches the timer on. An
        // empty storyboard, or one joining tracks already running, sends nothing.
        if (wasIdle && !schedule->running.empty() && schedule->client)
            schedule->client->OnTimerClientStatusChanged(UI_ANIMATION_TIMER_CLIENT_BUSY, UI_ANIMATION_TIMER_CLIENT_IDLE);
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
    // A weak reference, so a storyboard the program holds on to does not keep the schedule alive,
    // nor through its client the timer.
    std::weak_ptr<FakeSystemAnimation::Schedule> m_schedule;
    // Waiting tracks; if Schedule is never called, their references go with the storyboard.
    std::vector<Track> m_tracks;
};

class CManager : public CObject<IUIAnimationManager, IUIAnimationTimerUpdateHandler>
{
public:
    explicit CManager(std::shared_ptr<Record> record) : CObject(std::move(record)) {}

    HRESULT STDMETHODCALLTYPE CreateAnimationVariable(double initial, IUIAnimationVariable** out) override
    {
        // The lambda runs only after Make's checks have passed, so a refused request constructs
        // nothing and leaves the live count alone.
        return Make(out, m_record->failVariable, [&] { return new CVariable(m_record, initial); });
    }
    HRESULT STDMETHODCALLTYPE CreateStoryboard(IUIAnimationStoryboard** out) override
    {
        return Make(out, m_record->failStoryboard, [&] { return new CStoryboard(m_record, m_schedule); });
    }
    HRESULT STDMETHODCALLTYPE Shutdown() override
    {
        m_record->calls.push_back("manager Shutdown");
        // Raised first, so that from here on storyboards are refused as well as new objects.
        m_schedule->shutDown = true;
        // Dropped tracks leave their variables at the last value written; none jumps to its final
        // value.
        m_schedule->running.clear();
        // Breaks the manager's half of the cycle. The timer is not told of an idle state, so if it
        // was enabled it stays so, and its later updates report no change.
        m_schedule->client.Release();
        return S_OK;
    }

    // The timer's side. An update that moves nothing reports no change.
    HRESULT STDMETHODCALLTYPE OnUpdate(double now, UI_ANIMATION_UPDATE_RESULT* result) override
    {
        bool changed = false;
        std::vector<Track>& running = m_schedule->running;
        for (auto it = running.begin(); it != running.end();)
        {
            // Example: start 10, duration 0.5, from 0 to 100. At 10.25 elapsed is 0.25 and the
            // value 100 * 0.25 / 0.5 = 50; at 10.5 the track is done and the value is exactly 100.
            const double elapsed = now - it->start;
            const bool done = elapsed >= it->transition->duration;
            // A finished track takes the final value itself, free of rounding and of overshoot
            // from a late tick. The max keeps a clock that lies before the start at the starting
            // value.
            const double value = done ? it->transition->finalValue
                                      : it->from + (it->transition->finalValue - it->from) *
                                                       std::max(0.0, elapsed) / it->transition->duration;
            // Compared before the value is overwritten, and kept across all tracks. A tick at the
            // very start of a track yields its starting value and so counts as no change.
            changed = changed || value != it->variable->value;
            it->variable->value = value;
            // erase returns the element after the removed one, so the iterator is advanced only
            // when the track stays.
            it = done ? running.erase(it) : it + 1;
        }
        if (result)
            *result = changed ? UI_ANIMATION_UPDATE_VARIABLES_CHANGED : UI_ANIMATION_UPDATE_NO_CHANGE;
        // Sent on every update that ends with nothing running, not just the one that finished the
        // last track. The second argument is therefore a fixed BUSY, which CTimer ignores.
        if (running.empty() && m_schedule->client)
            m_schedule->client->OnTimerClientStatusChanged(UI_ANIMATION_TIMER_CLIENT_IDLE, UI_ANIMATION_TIMER_CLIENT_BUSY);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTimerClientEventHandler(IUIAnimationTimerClientEventHandler* handler) override
    {
        // Takes the reference that completes the cycle when the timer calls this from
        // SetTimerUpdateHandler.
        m_schedule->client = handler;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ClearTimerClientEventHandler() override
    {
        // Does not call back into the timer, which lets go of its own half in
        // SetTimerUpdateHandler.
        m_schedule->client.Release();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ScheduleTransition(IUIAnimationVariable*, IUIAnimationTransition*, double) override
    {
        return E_NOTIMPL;
    }
    // The manager moves only through OnUpdate, called by the timer.
    HRESULT STDMETHODCALLTYPE Update(double, UI_ANIMATION_UPDATE_RESULT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStatus(UI_ANIMATION_MANAGER_STATUS*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AbandonAllStoryboards() override { return E_NOTIMPL; }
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

private:
    static constexpr HRESULT kShutdownCalled = static_cast<HRESULT>(0x802A0002);  // UI_E_SHUTDOWN_CALLED

    // A new object through an output pointer; nothing after Shutdown or when told to fail.
    template <class TInterface, class TMaker>
    HRESULT Make(TInterface** out, bool fail, TMaker make)
    {
        // The output is cleared before the other checks, so a caller never finds an old pointer
        // there after a failure. Shutdown is tested before the injected failure and decides the
        // code when both apply.
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (m_schedule->shutDown)
            return kShutdownCalled;
        if (fail)
            return E_FAIL;
        // The smart pointer takes a reference and Detach passes it on without releasing it, so the
        // caller owns it.
        CComPtr<TInterface> made(make());
        *out = made.Detach();
        return S_OK;
    }

    // The manager owns it; storyboards get a weak reference and lock it just for the length of a
    // Schedule call.
    std::shared_ptr<FakeSystemAnimation::Schedule> m_schedule = std::make_shared<FakeSystemAnimation::Schedule>();
};

class CTimer : public CObject<IUIAnimationTimer, IUIAnimationTimerClientEventHandler>
{
public:
    // Publishes the address for the test without a reference, which would spoil the live count.
    // One record serves one timer at a time, since a second would take over this pointer.
    explicit CTimer(std::shared_ptr<Record> record) : CObject(std::move(record)) { m_record->timer = this; }
    ~CTimer() override { m_record->timer = nullptr; }

    // One tick of the clock, as the system's timer makes while enabled.
    void Tick(double now)
    {
        // Set even while the timer is disabled, so GetTime is current when the program schedules
        // its next animation from rest.
        m_record->now = now;
        if (!m_enabled)
            return;
        CComPtr<IUIAnimationTimer> self(this);  // a handler may drop the last other reference
        // The copy serves the whole tick: a handler that unsets itself in OnPreUpdate still
        // exists, and can still get OnPostUpdate, until the tick ends.
        CComPtr<IUIAnimationTimerEventHandler> handler = m_handler;
        if (handler)
        {
            ++m_record->preUpdates;
            handler->OnPreUpdate();
        }
        // This value stands if no update handler is set, and OnPostUpdate is then not called.
        UI_ANIMATION_UPDATE_RESULT result = UI_ANIMATION_UPDATE_NO_CHANGE;
        // Read after OnPreUpdate, so a manager unlinked there is no longer updated. The local
        // reference keeps it alive during its own update.
        if (CComPtr<IUIAnimationTimerUpdateHandler> update = m_update)
            update->OnUpdate(now, &result);
        // m_enabled is not looked at again: the update that ends the last track may have switched
        // the timer off, yet its change must still be announced.
        if (handler && result == UI_ANIMATION_UPDATE_VARIABLES_CHANGED)
        {
            ++m_record->postUpdates;
            handler->OnPostUpdate();
        }
    }
    // For const access only. Through a plain CTimer pointer, such as the record's, the HRESULT
    // overload below is chosen, where enabled is S_OK, which is 0.
    bool IsEnabled() const { return m_enabled; }

    HRESULT STDMETHODCALLTYPE SetTimerUpdateHandler(IUIAnimationTimerUpdateHandler* update,
                                                    UI_ANIMATION_IDLE_BEHAVIOR idle) override
    {
        m_record->calls.push_back(update ? "SetTimerUpdateHandler" : "SetTimerUpdateHandler(NULL)");
        // The old manager must drop its reference to this timer before it is replaced; otherwise
        // it would keep the timer alive and go on switching it.
        if (m_update)
            m_update->ClearTimerClientEventHandler();
        m_update = update;
        m_idle = idle;
        // Builds the other half of the link. With NULL both halves are now gone, and each object
        // lives only by its remaining references.
        if (update)
            update->SetTimerClientEventHandler(this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTimerEventHandler(IUIAnimationTimerEventHandler* handler) override
    {
        // Logged ahead of the failure check, so a refused call shows up too.
        m_record->calls.push_back(handler ? "SetTimerEventHandler" : "SetTimerEventHandler(NULL)");
        if (m_record->failTimerHandler)
            return E_FAIL;
        m_handler = handler;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Enable() override { m_enabled = true; return S_OK; }
    HRESULT STDMETHODCALLTYPE Disable() override { m_enabled = false; return S_OK; }
    // S_FALSE is a success code, so callers must compare with S_OK; SUCCEEDED is true for both
    // answers.
    HRESULT STDMETHODCALLTYPE IsEnabled() override { return m_enabled ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetTime(double* seconds) override
    {
        if (m_record->failTime)
            return E_FAIL;
        return seconds ? (*seconds = m_record->now, S_OK) : E_POINTER;
    }
    HRESULT STDMETHODCALLTYPE SetFrameRateThreshold(unsigned int) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE OnTimerClientStatusChanged(UI_ANIMATION_TIMER_CLIENT_STATUS now,
                                                         UI_ANIMATION_TIMER_CLIENT_STATUS) override
    {
        // Busy switches on whatever the idle behavior is; idle switches off only under DISABLE.
        // Under CONTINUE the timer stays as it was and ticks go on running the handlers.
        if (now == UI_ANIMATION_TIMER_CLIENT_BUSY)
            m_enabled = true;
        else if (m_idle == UI_ANIMATION_IDLE_BEHAVIOR_DISABLE)
            m_enabled = false;
        return S_OK;
    }

private:
    // The timer's half of the cycle, a counted reference to the manager.
    CComPtr<IUIAnimationTimerUpdateHandler> m_update;
    CComPtr<IUIAnimationTimerEventHandler> m_handler;
    UI_ANIMATION_IDLE_BEHAVIOR m_idle = UI_ANIMATION_IDLE_BEHAVIOR_CONTINUE;
    // A new timer is off: until Enable or a busy manager switches it on, Tick does no more than
    // set the clock.
    bool m_enabled = false;
};

class CTransitionLibrary : public CObject<IUIAnimationTransitionLibrary>
{
public:
    using CObject::CObject;

    // The two unnamed ratios for speeding up and slowing down are ignored. OnUpdate moves in a
    // straight line, so values between the ends differ from those of the real curve.
    HRESULT STDMETHODCALLTYPE CreateAccelerateDecelerateTransition(double duration, double finalValue, double, double,
                                                                   IUIAnimationTransition** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Wins over noTransition if both are set.
        if (m_record->failTransition)
            return E_OUTOFMEMORY;
        // Success with a null pointer, for checking that the program looks at the pointer and not
        // just at the result.
        if (m_record->noTransition)
            return S_OK;
        CComPtr<IUIAnimationTransition> transition(new CTransition(m_record, duration, finalValue));
        *out = transition.Detach();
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

// CoCreateInstance for the three classes, over one record.
inline auto MakeCreateInstance(std::shared_ptr<Record> record)
{
    // The captured pointer is copied into each object made, so they all share one log, one clock
    // and one set of switches.
    return [record](REFCLSID clsid, REFIID iid, void** out) -> HRESULT {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Holds the new object while it is queried: if the interface is not supported, the object
        // is destroyed on return.
        CComPtr<IUnknown> object;
        // The cast picks one interface first, because a class with two COM interfaces has two
        // IUnknown bases and would not convert directly. With noTimer set, the timer's class falls
        // through to "not registered".
        if (clsid == CLSID_UIAnimationManager)
            object = static_cast<IUIAnimationManager*>(new CManager(record));
        else if (clsid == CLSID_UIAnimationTimer && !record->noTimer)
            object = static_cast<IUIAnimationTimer*>(new CTimer(record));
        else if (clsid == CLSID_UIAnimationTransitionLibrary)
            object = static_cast<IUIAnimationTransitionLibrary*>(new CTransitionLibrary(record));
        else
            return REGDB_E_CLASSNOTREG;
        return object->QueryInterface(iid, out);
    };
}

// The fake system's objects as the process-wide service for the life of a test. Whatever
// listens to the service goes before the scope does.
struct Scope
{
    // The members depend on the order of declaration: each is built from those above it, and
    // destruction runs backwards, from scope through registry and service to the record.
    std::shared_ptr<Record> record = std::make_shared<Record>();
    // Built while all failure switches are still false; switches set through record afterwards
    // affect only later calls.
    std::unique_ptr<CAnimationService> service =
        std::make_unique<CAnimationService>(CreateSystemAnimation(MakeCreateInstance(record)));
    // The lambda keeps this object's address, so a Scope must stay where it was constructed.
    CAnimationServiceRegistry registry{[this] { return service.get(); }};
    CAnimationServiceRegistry::CScope scope{registry};

    void Tick(double now)
    {
        // Null when no timer was made or the service has already let it go; the tick then does
        // nothing, not even set the clock.
        if (record->timer)
            record->timer->Tick(now);
    }
};
}
