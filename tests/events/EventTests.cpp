/*
 * Plays small scripted scenarios against Event and EventConnections and checks, as one string,
 * which delegates ran, in what order and how each firing ended. A scenario connects callables that
 * append letters to the log and fires through a helper that turns an escaping exception into a
 * marker. The parameterised test at the end then compares the log with the text in the table. The
 * callables refer to the log instead of owning it, so the test body creates it and it outlives the
 * events and lists of a scenario.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include "events/Event.h"

namespace
{

// Each scenario writes what ran to a log: a letter per callable run, "!" and a name for what
// ended the firing.
using Log = std::string;

// The callable holds the log by reference and the letter by value: it may be copied, but must not
// run once the log is gone.
std::function<void()> Append(Log& log, char letter)
{
    return [&log, letter] { log += letter; };
}

// Fires and records how the firing ended.
void FireInto(Event<>& event, Log& log)
{
    // A firing that returns normally adds no marker. An exception of a type not caught here leaves
    // the scenario and fails the test.
    try
    {
        event.Fire();
    }
    catch (const CAtlException& e)
    {
        log += e.m_hr == E_FAIL ? "!E_FAIL" : "!CAtlException";
    }
    catch (const std::bad_function_call&)
    {
        // std::bad_function_call does not derive from std::runtime_error, so it needs this handler
        // of its own.
        log += "!bad_function_call";
    }
    catch (const std::runtime_error&)
    {
        log += "!thrown";
    }
}

void NoDelegates(Log& log)
{
    Event<> event;
    FireInto(event, log);
}

void TwoSubscribersInOrder(Log& log)
{
    Event<> event;
    EventConnections first, second;
    first.Connect(event, Append(log, 'A'));
    second.Connect(event, Append(log, 'B'));
    FireInto(event, log);
    FireInto(event, log);
}

void DestroyedListDisconnects(Log& log)
{
    Event<> event;
    EventConnections first, third;
    auto second = std::make_unique<EventConnections>();
    first.Connect(event, Append(log, 'A'));
    second->Connect(event, Append(log, 'B'));
    third.Connect(event, Append(log, 'C'));
    FireInto(event, log);
    second.reset();
    FireInto(event, log);
}

void EventDestroyedFirst(Log& log)
{
    // The event's storage is scribbled over once it is gone, so a delegate still pointing at
    // it would crash or corrupt when its list is destroyed.
    alignas(Event<>) unsigned char storage[sizeof(Event<>)];
    // Placement new lets the scenario end the event's life by hand while its bytes remain there to
    // be overwritten.
    auto* event = new (storage) Event<>;
    auto connections = std::make_unique<EventConnections>();
    connections->Connect(*event, Append(log, 'A'));
    FireInto(*event, log);
    event->~Event();
    std::memset(storage, 0xA5, sizeof(storage));
    connections.reset();

    // And the other way round: a list outliving two events is destroyed cleanly.
    Event<> other;
    EventConnections survivor;
    {
        Event<> shortLived;
        survivor.Connect(shortLived, Append(log, 'X'));
        survivor.Connect(other, Append(log, 'B'));
    }
    // shortLived ended without being fired, so X never shows: the log is A from the first half and
    // B from here.
    FireInto(other, log);
}

void SameCallableTwice(Log& log)
{
    Event<> event;
    EventConnections connections;
    const auto callable = Append(log, 'A');
    connections.Connect(event, callable);
    // A repeated connection is a second delegate, not a replacement, so one firing logs AA.
    connections.Connect(event, callable);
    FireInto(event, log);
}

void OtherThreadStopsAtForeignDelegate(Log& log)
{
    // A and C are connected on a worker, which then fires; B belongs to this thread.
    Event<> event;
    EventConnections mine, theirs;
    // The promises fix the connection order as A, B, C. The worker's firing runs its own A, ends
    // with E_FAIL at B, which this thread connected, and never reaches C.
    std::promise<void> firstConnected, secondConnected;
    std::thread worker([&] {
        theirs.Connect(event, Append(log, 'A'));
        firstConnected.set_value();
        secondConnected.get_future().wait();
        theirs.Connect(event, Append(log, 'C'));
        FireInto(event, log);
    });
    firstConnected.get_future().wait();
    mine.Connect(event, Append(log, 'B'));
    secondConnected.set_value();
    // Only the worker's firing writes to the log, and joining it here makes the log complete
    // before the test reads it.
    worker.join();
}

void EmptyCallable(Log& log)
{
    Event<> event;
    EventConnections connections;
    connections.Connect(event, Append(log, 'A'));
    // Connecting an empty function is accepted; the failure comes when the firing reaches it,
    // after A and before C.
    connections.Connect(event, std::function<void()>());
    connections.Connect(event, Append(log, 'C'));
    FireInto(event, log);
}

void ThrowingCallableStopsFiring(Log& log)
{
    Event<> event;
    EventConnections connections;
    connections.Connect(event, Append(log, 'A'));
    connections.Connect(event, [] { throw std::runtime_error("stop"); });
    connections.Connect(event, Append(log, 'C'));
    FireInto(event, log);
    // A delegate that threw stays connected, so the second firing ends in the same way at the same
    // place.
    FireInto(event, log);
}

void ConnectWhileFiringWaitsForNextFiring(Log& log)
{
    Event<> event;
    EventConnections connections, late;
    connections.Connect(event, [&] {
        log += 'A';
        // The size is 1 only in the first firing. In the second the log already reads "AB|A", so L
        // is connected once.
        if (log.size() == 1)
            late.Connect(event, Append(log, 'L'));
    });
    connections.Connect(event, Append(log, 'B'));
    FireInto(event, log);
    log += '|';
    FireInto(event, log);
}

void LaterSubscriberDestroyedWhileFiringIsSkipped(Log& log)
{
    Event<> event;
    EventConnections first, third;
    auto second = std::make_unique<EventConnections>();
    // The list of B goes before the firing reaches it, so B is skipped and C still runs. In the
    // second firing the pointer is already null and the reset does nothing.
    first.Connect(event, [&] { log += 'A'; second.reset(); });
    second->Connect(event, Append(log, 'B'));
    third.Connect(event, Append(log, 'C'));
    FireInto(event, log);
    log += '|';
    FireInto(event, log);
}

void CallableDestroysItsOwnList(Log& log)
{
    Event<> event;
    EventConnections other;
    auto own = std::make_unique<EventConnections>();
    // The capture is read after the list is gone: the callable must still be alive.
    const std::string tail = "A";
    own->Connect(event, [&own, &log, tail] { own.reset(); log += tail; });
    other.Connect(event, Append(log, 'B'));
    FireInto(event, log);
    log += '|';
    FireInto(event, log);
}

void CallableDestroysTheEvent(Log& log)
{
    // The optional lets a callable end the event's life in the middle of its own firing. The
    // firing must then stop without touching the event again, so B is not run.
    std::optional<Event<>> event(std::in_place);
    EventConnections connections;
    connections.Connect(*event, [&] { log += 'A'; event.reset(); });
    connections.Connect(*event, Append(log, 'B'));
    FireInto(*event, log);
}

void NestedFiringSeesTheListAsItStands(Log& log)
{
    Event<> event;
    EventConnections connections;
    auto second = std::make_unique<EventConnections>();
    connections.Connect(event, [&] {
        log += 'A';
        if (log.size() == 1)
        {
            // The outer A makes the log one letter long and fires again. The inner firing logs A,
            // now at size 2 and so without nesting further, then B. Back in the outer firing, B's
            // list is destroyed before its turn, which leaves "AAB".
            event.Fire();
            second.reset();
        }
    });
    second->Connect(event, Append(log, 'B'));
    FireInto(event, log);
    log += '|';
    FireInto(event, log);
}

struct Scenario
{
    // Also used as the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    void (*run)(Log&);
    const char* expected;
};

const Scenario kScenarios[] = {
    {"NoDelegates", NoDelegates, ""},
    {"TwoSubscribersInOrder", TwoSubscribersInOrder, "ABAB"},
    {"DestroyedListDisconnects", DestroyedListDisconnects, "ABCAC"},
    {"EventDestroyedFirst", EventDestroyedFirst, "AB"},
    {"SameCallableTwice", SameCallableTwice, "AA"},
    {"OtherThreadStopsAtForeignDelegate", OtherThreadStopsAtForeignDelegate, "A!E_FAIL"},
    {"EmptyCallable", EmptyCallable, "A!bad_function_call"},
    {"ThrowingCallableStopsFiring", ThrowingCallableStopsFiring, "A!thrownA!thrown"},
    {"ConnectWhileFiringWaitsForNextFiring", ConnectWhileFiringWaitsForNextFiring, "AB|ABL"},
    {"LaterSubscriberDestroyedWhileFiringIsSkipped", LaterSubscriberDestroyedWhileFiringIsSkipped, "AC|AC"},
    {"CallableDestroysItsOwnList", CallableDestroysItsOwnList, "AB|B"},
    {"CallableDestroysTheEvent", CallableDestroysTheEvent, "A"},
    {"NestedFiringSeesTheListAsItStands", NestedFiringSeesTheListAsItStands, "AAB|A"},
};

class EventScenarios : public ::testing::TestWithParam<Scenario>
{
};

TEST_P(EventScenarios, RunsTheExpectedDelegates)
{
    Log log;
    GetParam().run(log);
    EXPECT_EQ(log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Events, EventScenarios, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
