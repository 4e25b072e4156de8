/*
 * Checks the animation code at three levels: our own engine with frames stepped by hand, the
 * system-animation backend over a fake that records calls and counts live objects, and one run on
 * the real timer. Steps and ticks carry absolute times in seconds, so a value can be compared with
 * an exact point of its curve. The registry tests replace the service factory with a list of
 * prepared answers and use short-lived threads to ask for further services. The remaining tests
 * cover reference counting in the COM bases and the arguments the engine turns down.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "animation/AnimationEngine.h"
#include "animation/AnimationService.h"
#include "animation/SystemAnimation.h"
#include "animation/TimerEventHandler.h"
#include "tests/animation/FakeSystemAnimation.h"

namespace
{
using AnimationEngine::CManualFrames;

// A service on our engine whose frames run only when the test steps them.
struct ManualService
{
    // Declared ahead of the service because members are initialised in order and the backend is
    // built from this pointer. The test keeps its own share in order to step the frames.
    std::shared_ptr<CManualFrames> frames = std::make_shared<CManualFrames>();
    CAnimationService service{AnimationEngine::CreateBackend(frames)};
};

// Writes "<" for each OnPreUpdate and ">" for each OnPostUpdate.
class CFrameLog : public CTimerEventHandlerImpl
{
public:
    std::string log;
    HRESULT STDMETHODCALLTYPE OnPreUpdate() override { log += '<'; return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPostUpdate() override { log += '>'; return S_OK; }
};

double ValueOf(const std::shared_ptr<CAnimationVariable>& variable)
{
    // EXPECT and not ASSERT below: a fatal googletest assertion returns without a value, which a
    // function returning double cannot do.
    double value = -1.0;
    EXPECT_TRUE(variable->GetValue(value));
    return value;
}

// Creates a variable at `initial` and sends it to `finalValue`. The storyboard is a local, so it
// is already destroyed when the caller gets the variable, and the tests expect the animation to be
// under way by then.
std::shared_ptr<CAnimationVariable> Animate(CAnimationService& service, double initial, double finalValue,
                                            double duration)
{
    std::shared_ptr<CAnimationVariable> variable = service.CreateVariable(initial);
    CStoryboard storyboard(service);
    storyboard.AddTransition(variable, finalValue, duration);
    return variable;
}

// With ratios 0.2 and 0.4 the peak speed is 1 / 0.7. Speeding up covers half of 0.2 at that speed,
// 0.1 / 0.7 = 1/7; at time 0.5 another 0.3 at full speed makes 0.4 / 0.7 = 4/7. At 0.8 the stretch
// still to go is 0.2 * 0.2 / (2 * 0.4) / 0.7 = 1/14, hence 13/14. Times outside 0 to 1 are held at
// the ends.
TEST(AccelerateDecelerate, FollowsEvenAccelerationSteadySpeedEvenDeceleration)
{
    // With ratios a and d the peak speed covers 1 / (1 - (a + d) / 2) of the way per unit of time.
    struct Case
    {
        const char* name;
        double acceleration, deceleration, time, expected;
    } const cases[] = {
        {"start", 0.2, 0.4, 0.0, 0.0},
        {"inside the acceleration", 0.2, 0.4, 0.1, 0.1 * 0.1 / 0.4 / 0.7},
        {"end of the acceleration", 0.2, 0.4, 0.2, 1.0 / 7.0},
        {"middle", 0.2, 0.4, 0.5, 4.0 / 7.0},
        {"start of the deceleration", 0.2, 0.4, 0.6, 5.0 / 7.0},
        {"inside the deceleration", 0.2, 0.4, 0.8, 13.0 / 14.0},
        {"end", 0.2, 0.4, 1.0, 1.0},
        {"before the start", 0.2, 0.4, -0.5, 0.0},
        {"after the end", 0.2, 0.4, 1.5, 1.0},
        {"no ramps is linear", 0.0, 0.0, 0.3, 0.3},
        {"ramps only", 0.5, 0.5, 0.25, 0.125},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, AnimationEngine::AccelerateDecelerate(c.time, c.acceleration, c.deceleration), 1e-12)
            << c.name;
}

TEST(Storyboard, MovesItsVariableOverTheDurationThenTheTimerIdles)
{
    struct Case
    {
        const char* name;
        double initial, finalValue;
    } const cases[] = {
        {"zero to one", 0.0, 1.0},
        {"downwards", 300.0, 0.0},
        {"equal start and end", 3.0, 3.0},
    };
    for (const Case& c : cases)
    {
        ManualService manual;
        // The clock is moved to 10 before anything is animated, so a transition that counted from
        // time zero would be over at once and fail the checks below.
        manual.frames->Step(10.0);
        std::shared_ptr<CAnimationVariable> variable = Animate(manual.service, c.initial, c.finalValue, 0.5);

        EXPECT_EQ(c.initial, ValueOf(variable)) << c.name;
        EXPECT_TRUE(manual.frames->IsRunning()) << c.name;
        // A frame at the very time the transition was added: no time has passed, so the value has
        // not moved.
        manual.frames->Step(10.0);
        EXPECT_EQ(c.initial, ValueOf(variable)) << c.name;
        manual.frames->Step(10.25);
        // Half of the 0.5 seconds has passed, which is 4/7 of the way on the curve with ratios 0.2
        // and 0.4. Going from 300 to 0, that is 300 - 300 * 4/7, about 128.57.
        EXPECT_NEAR(c.initial + (c.finalValue - c.initial) * 4.0 / 7.0, ValueOf(variable), 1e-9) << c.name;
        manual.frames->Step(10.5);
        // Compared exactly: the last frame has to deliver the final value itself, not one that is
        // merely close after rounding.
        EXPECT_EQ(c.finalValue, ValueOf(variable)) << c.name;
        // The frames stop with the last transition. The row with equal start and end shows that a
        // transition without any distance also starts them and ends on time.
        EXPECT_FALSE(manual.frames->IsRunning()) << c.name;
    }
}

TEST(Storyboard, NewerTransitionOfAVariableStartsWhereItStands)
{
    ManualService manual;
    std::shared_ptr<CAnimationVariable> variable = Animate(manual.service, 0.0, 100.0, 1.0);
    manual.frames->Step(0.5);
    // Read back and not computed, so the check below depends on where the variable really stood.
    // Halfway through 0 to 100 the curve gives about 57.14.
    const double reached = ValueOf(variable);
    {
        // The inner block ends this storyboard before the next frame, as leaving Animate does for
        // the first one.
        CStoryboard storyboard(manual.service);
        storyboard.AddTransition(variable, -100.0, 1.0);
    }
    manual.frames->Step(1.0);  // the first storyboard's end: no longer its variable
    // The new transition began at 0.5 and is halfway at 1.0. From 57.14 towards -100 that is 57.14
    // - 157.14 * 4/7, about -32.65; had the first storyboard still counted, its end would have put
    // 100 here.
    EXPECT_NEAR(reached + (-100.0 - reached) * 4.0 / 7.0, ValueOf(variable), 1e-9);
    manual.frames->Step(1.5);
    EXPECT_EQ(-100.0, ValueOf(variable));
    EXPECT_FALSE(manual.frames->IsRunning());
}

TEST(TimerEventHandler, OnlyTheLastRegisteredHandlerHearsFrames)
{
    ManualService manual;
    CFrameLog first;
    CFrameLog second;
    manual.service.SetTimerEventHandler(&first);
    std::shared_ptr<CAnimationVariable> variable = Animate(manual.service, 0.0, 1.0, 0.5);
    // Replaced after the animation was set up but before its first frame, so the handler
    // registered at frame time is the one that counts, not the one present when the storyboard was
    // made.
    manual.service.SetTimerEventHandler(&second);

    manual.frames->Step(0.25);
    manual.frames->Step(0.5);

    EXPECT_EQ("", first.log);
    // Two frames, each with an OnPreUpdate followed by an OnPostUpdate.
    EXPECT_EQ("<><>", second.log);
    EXPECT_EQ(1.0, ValueOf(variable));
}

TEST(TimerEventHandler, WithdrawingTakesOffOnlyTheRegisteredHandler)
{
    ManualService manual;
    CFrameLog first;
    CFrameLog second;
    manual.service.SetTimerEventHandler(&first);
    manual.service.SetTimerEventHandler(&second);
    manual.service.WithdrawTimerEventHandler(&first);  // no longer registered: changes nothing
    std::shared_ptr<CAnimationVariable> variable = Animate(manual.service, 0.0, 1.0, 0.5);
    manual.frames->Step(0.1);
    EXPECT_EQ("<>", second.log);

    // Withdrawn in the middle of the 0.5 second animation: the frame at 0.2 still falls within it,
    // yet adds nothing to the log.
    manual.service.WithdrawTimerEventHandler(&second);
    manual.frames->Step(0.2);
    EXPECT_EQ("<>", second.log);
    EXPECT_EQ("", first.log);
}

// Passes when the operation throws a std::runtime_error with exactly this text. A normal return is
// recorded as a failure under `name`; an exception of another type is not caught here and goes on
// to googletest.
void ExpectRuntimeError(const char* expected, const std::function<void()>& operation, const char* name)
{
    try
    {
        operation();
        ADD_FAILURE() << name << ": no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(expected, error.what()) << name;
    }
}

TEST(AnimationService, WithoutItsObjectsRefusesEveryOperation)
{
    // Every request for a COM object is answered as if the class were not registered. The service
    // can still be constructed; it reports this through CanAnimate, and its operations throw.
    CAnimationService service(CreateSystemAnimation([](REFCLSID, REFIID, void**) { return REGDB_E_CLASSNOTREG; }));
    EXPECT_FALSE(service.CanAnimate());
    CFrameLog handler;
    const char* const text = "Animation not supported in this platform";
    ExpectRuntimeError(text, [&] { service.CreateVariable(0.0); }, "CreateVariable");
    ExpectRuntimeError(text, [&] { service.SetTimerEventHandler(&handler); }, "SetTimerEventHandler");
    ExpectRuntimeError(text, [&] { CStoryboard storyboard(service); }, "CStoryboard");
    service.WithdrawTimerEventHandler(&handler);  // quietly nothing
}

TEST(AnimationService, EachFailingOperationHasItsOwnText)
{
    struct Case
    {
        const char* text;
        // A pointer to the flag in the fake's record that makes this one operation fail, so a
        // single loop can serve all the rows.
        bool FakeSystemAnimation::Record::*failure;
        std::function<void(CAnimationService&, CFrameLog&)> operation;
    } const cases[] = {
        {"Unable to create animation variable", &FakeSystemAnimation::Record::failVariable,
         [](CAnimationService& service, CFrameLog&) { service.CreateVariable(0.0); }},
        {"Unable to set animation timer", &FakeSystemAnimation::Record::failTimerHandler,
         [](CAnimationService& service, CFrameLog& handler) { service.SetTimerEventHandler(&handler); }},
        {"Unable to create storyboard", &FakeSystemAnimation::Record::failStoryboard,
         [](CAnimationService& service, CFrameLog&) { CStoryboard storyboard(service); }},
    };
    for (const Case& c : cases)
    {
        auto record = std::make_shared<FakeSystemAnimation::Record>();
        CAnimationService service(CreateSystemAnimation(FakeSystemAnimation::MakeCreateInstance(record)));
        ASSERT_TRUE(service.CanAnimate()) << c.text;
        CFrameLog handler;
        // This first call shows that the operation is sound by itself, so the exception expected
        // below comes from the flag set in between. The record is shared with the fake, which
        // therefore sees the change after the service is built.
        c.operation(service, handler);  // works while nothing fails
        (*record).*c.failure = true;
        ExpectRuntimeError(c.text, [&] { c.operation(service, handler); }, c.text);
        // The handler is declared after the service and is destroyed first, so the service has to
        // drop its registration while the handler still exists.
        service.Shutdown();
    }
}

TEST(SystemAnimationManager, PostUpdateFollowsOnlyAChangeAndShutdownLetsEverythingGo)
{
    // Makes the fake's service the one GetAnimationService returns, which the next two lines
    // confirm.
    FakeSystemAnimation::Scope fake;
    CAnimationService* service = GetAnimationService();
    ASSERT_EQ(fake.service.get(), service);
    CFrameLog log;
    service->SetTimerEventHandler(&log);
    fake.Tick(0.0);  // nothing runs: the timer is off
    {
        // The block gives up the test's variable before shutdown, so that a reference held here
        // cannot disturb the count of live objects at the end.
        std::shared_ptr<CAnimationVariable> variable = Animate(*service, 0.0, 1.0, 0.5);
        fake.Tick(0.0);   // the update moves nothing
        fake.Tick(0.25);
        fake.Tick(0.5);   // the end: the manager turns idle and the timer off
        fake.Tick(0.75);
        // The tick at 0.0 gives a lone \"<\" because nothing changed; those at 0.25 and 0.5 give
        // \"<>\" each. The ticks before the animation and at 0.75 leave no mark, as the timer is
        // off.
        EXPECT_EQ("<<><>", log.log);
        EXPECT_EQ(1.0, ValueOf(variable));
    }
    EXPECT_GT(fake.record->live, 0) << "the manager and the timer hold each other";

    ShutdownAnimationService();
    // The first two calls come from setting up, the other three from shutdown. Both handlers are
    // cleared before the manager is shut down, which undoes the references that the manager and
    // the timer hold on each other.
    const std::vector<std::string> calls = {"SetTimerUpdateHandler", "SetTimerEventHandler",
                                            "SetTimerEventHandler(NULL)", "SetTimerUpdateHandler(NULL)",
                                            "manager Shutdown"};
    EXPECT_EQ(calls, fake.record->calls);
    EXPECT_EQ(0, fake.record->live) << "every object released";
    EXPECT_EQ(nullptr, GetAnimationService()) << "a service shut down animates no more";
    ShutdownAnimationService();  // twice is harmless
    // The second shutdown must not reach the fake again, so the number of recorded calls stays the
    // same.
    EXPECT_EQ(calls.size(), fake.record->calls.size());
}

TEST(AnimationService, IncompleteObjectsGiveNoService)
{
    struct Case
    {
        const char* name;
        bool FakeSystemAnimation::Record::*failure;
    } const cases[] = {
        {"the timer cannot be made", &FakeSystemAnimation::Record::noTimer},
        {"the library cannot make the curve", &FakeSystemAnimation::Record::failTransition},
    };
    for (const Case& c : cases)
    {
        auto record = std::make_shared<FakeSystemAnimation::Record>();
        (*record).*c.failure = true;
        CAnimationService service(CreateSystemAnimation(FakeSystemAnimation::MakeCreateInstance(record)));
        EXPECT_FALSE(service.CanAnimate()) << c.name;
        // Checked while the service still exists: the objects must be released as soon as the set
        // proves incomplete, not when the service is destroyed.
        EXPECT_EQ(0, record->live) << c.name << ": the objects already made are let go";
    }
}

// A registry whose factory hands out prepared results in turn.
struct PreparedRegistry
{
    std::vector<CAnimationService*> results;
    size_t calls = 0;
    // Counts every request, also those beyond the end of the list, which get null. Tests can thus
    // tell a remembered answer from a new request. The lambda holds `this`, so the struct has to
    // stay where it was built.
    CAnimationServiceRegistry registry{[this]() -> CAnimationService* {
        return calls < results.size() ? results[calls++] : (++calls, nullptr);
    }};

    CAnimationService* GetOnAnotherThread()
    {
        CAnimationService* service = nullptr;
        // Joined in the same statement, so the result is complete before it is read. Each call
        // starts a new thread and therefore asks as a thread the registry has not served before.
        std::thread([&] { service = registry.Get(); }).join();
        return service;
    }
};

TEST(AnimationServiceRegistry, FirstThreadRefusedMeansNoServiceForAnyThread)
{
    PreparedRegistry prepared;
    prepared.results = {nullptr};
    EXPECT_EQ(nullptr, prepared.registry.Get());
    EXPECT_EQ(nullptr, prepared.registry.Get());
    EXPECT_EQ(nullptr, prepared.GetOnAnotherThread());
    // Three requests from two threads, but one call of the factory: the refusal of the first
    // thread is kept for the whole registry.
    EXPECT_EQ(1u, prepared.calls);
}

TEST(AnimationServiceRegistry, IncompleteServiceCountsAsRefused)
{
    // A service without a backend. It is a pointer and not null, so the registry has to look
    // further than the pointer to refuse it.
    CAnimationService broken(nullptr);
    PreparedRegistry prepared;
    prepared.results = {&broken};
    EXPECT_EQ(nullptr, prepared.registry.Get());
    EXPECT_EQ(nullptr, prepared.GetOnAnotherThread());
    EXPECT_EQ(1u, prepared.calls);
}

TEST(AnimationServiceRegistry, OneServicePerThreadCreatedOnItsFirstCall)
{
    ManualService first;
    ManualService second;
    PreparedRegistry prepared;
    // The services are locals of the test; the registry gets their addresses and the test keeps
    // ownership.
    prepared.results = {&first.service, &second.service, nullptr};
    EXPECT_EQ(&first.service, prepared.registry.Get());
    EXPECT_EQ(&first.service, prepared.registry.Get());
    EXPECT_EQ(&second.service, prepared.GetOnAnotherThread());
    // A later thread refused does not take the first thread's service away.
    EXPECT_EQ(nullptr, prepared.GetOnAnotherThread());
    EXPECT_EQ(&first.service, prepared.registry.Get());
    // One request for the first thread and one for each of the two others. The repeated calls on
    // the first thread are answered from what the registry kept.
    EXPECT_EQ(3u, prepared.calls);
}

TEST(AnimationServiceRegistry, ScopeReplacesTheProcessRegistry)
{
    ManualService manual;
    PreparedRegistry prepared;
    prepared.results = {&manual.service};
    {
        CAnimationServiceRegistry::CScope scope(prepared.registry);
        EXPECT_EQ(&manual.service, GetAnimationService());
    }
    // Once the scope has ended the process registry answers again. What it returns depends on the
    // system and may be null, so the test asks just that it is not the prepared service.
    EXPECT_NE(&manual.service, GetAnimationService());
}

TEST(GetAnimationService, AnimatesOnThisSystemWithTheRealTimer)
{
    CAnimationService* service = GetAnimationService();
    ASSERT_NE(nullptr, service);
    EXPECT_EQ(service, GetAnimationService());
    EXPECT_TRUE(service->CanAnimate());

    CFrameLog handler;
    service->SetTimerEventHandler(&handler);
    std::shared_ptr<CAnimationVariable> variable = Animate(*service, 0.0, 1.0, 0.2);
    EXPECT_EQ(0.0, ValueOf(variable));

    // Until the variable arrives, with a generous bound for a slow machine.
    const ULONGLONG giveUp = ::GetTickCount64() + 5000;
    // Frames of the real timer need this thread to handle its messages. The wait ends on a message
    // or after 50 milliseconds, so the time limit is looked at again even when nothing arrives.
    while (ValueOf(variable) != 1.0 && ::GetTickCount64() < giveUp)
    {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&message);
    }
    // The service outlives this test while the handler is a local, so the registration must be
    // taken back before the handler goes.
    service->WithdrawTimerEventHandler(&handler);
    EXPECT_EQ(1.0, ValueOf(variable));
    // At least two frames with two marks each. An odd length would mean an OnPreUpdate without its
    // OnPostUpdate.
    EXPECT_GE(handler.log.size(), 4u) << "frames heard: " << handler.log;
    EXPECT_EQ(0u, handler.log.size() % 2);
}

// Counting objects for the COM bases: they note their destruction.
template <class TBase>
class CProbe : public TBase
{
public:
    // The flag belongs to the test and is held by reference, so it can still be read after the
    // object is gone; it must outlive the object.
    explicit CProbe(bool& destroyed) : m_destroyed(destroyed) {}
    ~CProbe() override { m_destroyed = true; }
    // These three overrides give all the event methods of the interface a body, so the probe can
    // be instantiated whatever its base leaves pure.
    HRESULT STDMETHODCALLTYPE OnPreUpdate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPostUpdate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnRenderingTooSlow(UINT32) override { return S_OK; }

private:
    bool& m_destroyed;
};

// Overrides a single event method and can still be instantiated, which shows that
// CTimerEventHandlerImpl supplies the others.
class CPostUpdateOnly : public CTimerEventHandlerImpl
{
public:
    explicit CPostUpdateOnly(bool& destroyed) : m_destroyed(destroyed) {}
    ~CPostUpdateOnly() override { m_destroyed = true; }
    HRESULT STDMETHODCALLTYPE OnPostUpdate() override { return S_OK; }

private:
    bool& m_destroyed;
};

TEST(ComObjectBases, QueryInterfaceAnswersTheHandlerAndIUnknownOnly)
{
    struct Case
    {
        const char* name;
        const IID* iid;  // none: a null output pointer
        HRESULT expected;
    } const cases[] = {
        {"null output", &__uuidof(IUnknown), E_POINTER},
        {"unknown interface", &__uuidof(IDispatch), E_NOINTERFACE},
        {"IUnknown", &__uuidof(IUnknown), S_OK},
        {"timer event handler", &__uuidof(IUIAnimationTimerEventHandler), S_OK},
    };
    for (const Case& c : cases)
    {
        bool destroyed = false;
        // A new object starts with a count of zero. A successful QueryInterface raises it to 1 and
        // the AddRef at the end of the loop returns 2; after a refusal that AddRef returns 1.
        CPostUpdateOnly handler(destroyed);
        // Starts out non-null, so the unknown-interface row passes only if the refusal writes null
        // into it.
        void* out = &handler;  // must be overwritten
        const bool nullOutput = c.expected == E_POINTER;
        EXPECT_EQ(c.expected, handler.QueryInterface(*c.iid, nullOutput ? nullptr : &out)) << c.name;
        if (!nullOutput)
        {
            EXPECT_EQ(c.expected == S_OK ? static_cast<IUIAnimationTimerEventHandler*>(&handler) : nullptr, out)
                << c.name;
        }
        // The object's own AddRef counted the reference handed out.
        EXPECT_EQ(c.expected == S_OK ? 2u : 1u, handler.AddRef()) << c.name;
    }
}

TEST(ComObjectBases, ReferenceCountingByKind)
{
    // Embedded handler and stack object: counting does nothing and nothing is destroyed.
    bool destroyed = false;
    auto embedded = std::make_unique<CPostUpdateOnly>(destroyed);
    EXPECT_EQ(1u, embedded->AddRef());
    // Release leaves the count at 1 however often it is called, so the next AddRef returns 2.
    // Destruction stays with the unique_ptr.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(1u, embedded->Release());
    EXPECT_EQ(2u, embedded->AddRef());
    EXPECT_FALSE(destroyed);
    embedded.reset();
    EXPECT_TRUE(destroyed);

    destroyed = false;
    CProbe<StackBaseObjT<IUIAnimationTimerEventHandler>> stackObject(destroyed);
    EXPECT_EQ(1u, stackObject.AddRef());
    EXPECT_EQ(1u, stackObject.Release());
    EXPECT_EQ(1u, stackObject.Release());
    EXPECT_FALSE(destroyed);

    // Heap object: the last Release destroys it.
    destroyed = false;
    // Begins at zero, so a first AddRef is needed before any Release. The count then goes 1, 2, 1,
    // 0, and the object deletes itself at 0, so the test must not delete it.
    auto* heapObject = new CProbe<BaseObjT<IUIAnimationTimerEventHandler>>(destroyed);
    EXPECT_EQ(1u, heapObject->AddRef());
    EXPECT_EQ(2u, heapObject->AddRef());
    EXPECT_EQ(1u, heapObject->Release());
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(0u, heapObject->Release());
    EXPECT_TRUE(destroyed);
}

TEST(AnimationEngine, RefusesForeignVariablesAndBadCurves)
{
    ManualService manual;
    CAnimationService system(
        CreateSystemAnimation(FakeSystemAnimation::MakeCreateInstance(std::make_shared<FakeSystemAnimation::Record>())));
    CStoryboard storyboard(manual.service);
    // A refused transition is reported as false and not as an exception, for a foreign variable as
    // well as for a null one.
    EXPECT_FALSE(storyboard.AddTransition(system.CreateVariable(0.0), 1.0, 1.0)) << "another system's variable";
    EXPECT_FALSE(storyboard.AddTransition(nullptr, 1.0, 1.0));

    // Goes past CStoryboard to the backend, where the duration and both ratios can be given
    // freely.
    std::unique_ptr<CBackendStoryboard> direct = manual.service.Backend().CreateStoryboard();
    std::shared_ptr<CAnimationVariable> variable = manual.service.CreateVariable(0.0);
    struct Case
    {
        const char* name;
        // The ratios are shares of the duration, so 0.6 and 0.5 add up to 1.1 and the two ramps
        // would overlap.
        double duration, acceleration, deceleration;
    } const bad[] = {
        {"negative duration", -1.0, 0.2, 0.4},
        {"ratios above one", 1.0, 0.6, 0.5},
        {"negative ratio", 1.0, -0.1, 0.4},
    };
    for (const Case& c : bad)
        EXPECT_FALSE(direct->AddTransition(*variable, {c.duration, 1.0, c.acceleration, c.deceleration})) << c.name;
    // The same storyboard and variable accept a proper curve afterwards, so the refusals above
    // were due to the numbers and left the storyboard usable.
    EXPECT_TRUE(direct->AddTransition(*variable, {1.0, 1.0, 0.2, 0.4}));
    system.Shutdown();
}
}
