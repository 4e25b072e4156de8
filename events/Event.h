#pragma once
// Publish and subscribe: an Event calls its connected delegates in the order they connected.
// Either side may be destroyed first; each unlinks itself from the other.
#include <windows.h>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include "framework/ResultException.h"

template <class... Args>
class Event;
class EventConnections;

// Root of all delegates.
class BaseDelegate
{
public:
    BaseDelegate() = default;
    BaseDelegate(const BaseDelegate&) = delete;
    BaseDelegate& operator=(const BaseDelegate&) = delete;
    virtual ~BaseDelegate() = default;
};

// What an event calls.
template <class... Args>
class AbstractDelegate : public BaseDelegate
{
public:
    ~AbstractDelegate() override
    {
        for (Event<Args...>* event : events)
            event->Remove(this);
        events.clear();
        events.shrink_to_fit();
    }

    virtual void Invoke(Args... args) = 0;

private:
    friend class Event<Args...>;
    friend class EventConnections;

    std::vector<Event<Args...>*> events;  // not owned
};

// The delegate that holds a callable; it runs only on the thread that created it.
template <class Delegate, class... Args>
class ConcreteDelegate : public AbstractDelegate<Args...>
{
public:
    explicit ConcreteDelegate(Delegate delegate)
        : threadId(::GetCurrentThreadId()), m_callable(std::make_shared<Delegate>(std::move(delegate)))
    {
    }

    void Invoke(Args... args) override
    {
        if (::GetCurrentThreadId() != threadId)
            AtlThrow(E_FAIL);
        if (!*m_callable)
            throw std::bad_function_call();
        // Held for the call: the callable may destroy the connection list that owns this delegate.
        const std::shared_ptr<Delegate> running = m_callable;
        (*running)(args...);
    }

private:
    const DWORD threadId;
    std::shared_ptr<Delegate> m_callable;
};

// A list of delegates, called in order of connection. Does not own them.
//
// While firing, the list stands as it was when firing began: delegates connected meanwhile wait
// for the next firing, and delegates destroyed meanwhile are skipped (their slots are cleared
// and compacted once the outermost firing ends). An event destroyed by one of its own callables
// stops the firing at once.
template <class... Args>
class Event
{
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    ~Event()
    {
        for (Firing* firing = m_firing; firing; firing = firing->outer)
            firing->eventDestroyed = true;
        for (AbstractDelegate<Args...>* delegate : delegates)
        {
            if (!delegate)
                continue;
            auto& linked = delegate->events;
            linked.erase(std::remove(linked.begin(), linked.end(), this), linked.end());
        }
        delegates.clear();
        delegates.shrink_to_fit();
    }

    // Invokes every delegate connected when firing began. An exception from a delegate ends the
    // firing; the delegates after it are not called.
    void Fire(Args... args)
    {
        Firing firing(*this);
        const std::size_t count = delegates.size();
        for (std::size_t i = 0; i < count; ++i)
        {
            AbstractDelegate<Args...>* delegate = delegates[i];
            if (!delegate)
                continue;
            delegate->Invoke(args...);
            if (firing.eventDestroyed)
                return;
        }
    }

private:
    friend class AbstractDelegate<Args...>;
    friend class EventConnections;

    // One level of (possibly nested) firing, on the stack of Fire.
    struct Firing
    {
        explicit Firing(Event& event) : event(event), outer(event.m_firing) { event.m_firing = this; }
        ~Firing()
        {
            if (eventDestroyed)
                return;
            event.m_firing = outer;
            if (!outer)
                event.delegates.erase(std::remove(event.delegates.begin(), event.delegates.end(), nullptr),
                                      event.delegates.end());
        }
        Firing(const Firing&) = delete;
        Firing& operator=(const Firing&) = delete;

        Event& event;
        Firing* outer;
        bool eventDestroyed = false;
    };

    void Remove(AbstractDelegate<Args...>* delegate)
    {
        if (m_firing)
            std::replace(delegates.begin(), delegates.end(), delegate, static_cast<AbstractDelegate<Args...>*>(nullptr));
        else
            delegates.erase(std::remove(delegates.begin(), delegates.end(), delegate), delegates.end());
    }

    std::vector<AbstractDelegate<Args...>*> delegates;  // not owned
    Firing* m_firing = nullptr;
};

// A subscriber's connections: owns the delegates it created and disconnects them when destroyed.
class EventConnections
{
public:
    EventConnections() = default;
    EventConnections(const EventConnections&) = delete;
    EventConnections& operator=(const EventConnections&) = delete;

    ~EventConnections()
    {
        for (auto& delegate : m_delegates)
            delegate.reset();
        m_delegates.clear();
        m_delegates.shrink_to_fit();
    }

    // Connecting the same callable twice makes two delegates, so it then runs twice per firing.
    void Connect(Event<>& event, std::function<void()> callable)
    {
        // Room is made first so that no step after linking can fail and leave a dangling link.
        if (m_delegates.size() == m_delegates.capacity())
            m_delegates.reserve(std::max<std::size_t>(4, 2 * m_delegates.size()));
        auto delegate = std::make_unique<ConcreteDelegate<std::function<void()>>>(std::move(callable));
        delegate->events.reserve(1);
        event.delegates.push_back(delegate.get());
        delegate->events.push_back(&event);
        m_delegates.push_back(std::move(delegate));
    }

private:
    std::vector<std::unique_ptr<AbstractDelegate<>>> m_delegates;
};
