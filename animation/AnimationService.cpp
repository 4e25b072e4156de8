/*
 * Keeps one animation service per asking thread and turns a backend's failures into exceptions or
 * false. The registry looks up the calling thread, runs the factory on its first request and
 * remembers the answer, refusals included. A service forwards to its backend until Shutdown drops
 * it; from then on the registry reports none for that thread. Storyboards are made by the
 * service's backend and start when scheduled or when they leave scope.
 */
#include "animation/AnimationService.h"
#include <stdexcept>
#include "animation/AnimationEngine.h"
#include "animation/SystemAnimation.h"

namespace
{
// The system's animation manager where it is complete, else our engine; none when neither works.
CAnimationService* CreateThreadService()
{
    std::unique_ptr<CAnimationBackend> backend = CreateSystemAnimation(&CreateSystemInstance);
    if (!backend)
        backend = AnimationEngine::CreateBackend();
    if (!backend)
        return nullptr;
    return new CAnimationService(std::move(backend));  // lives until the process ends
}
}

CAnimationService::CAnimationService(std::unique_ptr<CAnimationBackend> backend) : m_backend(std::move(backend)) {}

CAnimationBackend& CAnimationService::Backend() const
{
    // Also the answer after Shutdown, so creating variables or storyboards and setting a handler
    // throw from then on.
    if (!m_backend)
        throw std::runtime_error("Animation not supported in this platform");
    return *m_backend;
}

std::shared_ptr<CAnimationVariable> CAnimationService::CreateVariable(double initial) const
{
    std::shared_ptr<CAnimationVariable> variable = Backend().CreateVariable(initial);
    if (!variable)
        throw std::runtime_error("Unable to create animation variable");
    return variable;
}

void CAnimationService::SetTimerEventHandler(IUIAnimationTimerEventHandler* handler)
{
    if (!Backend().SetFrameHandler(handler))
        throw std::runtime_error("Unable to set animation timer");
    // Noted only once the backend has taken it: after a refusal the earlier handler still counts
    // as the registered one.
    m_handler = handler;
}

void CAnimationService::WithdrawTimerEventHandler(IUIAnimationTimerEventHandler* handler) noexcept
{
    // If B has replaced A, a late withdrawal by A must not take B off the timer.
    if (!m_backend || !handler || handler != m_handler)
        return;
    m_backend->SetFrameHandler(nullptr);
    m_handler = nullptr;
}

void CAnimationService::Shutdown() noexcept
{
    if (!m_backend)
        return;
    m_backend->Shutdown();
    m_backend.reset();
    m_handler = nullptr;
}

CAnimationService* CAnimationServiceRegistry::Get()
{
    // An empty first entry means the first thread was refused. A service that was shut down keeps
    // its pointer here, so other threads are still served.
    if (!m_entries.empty() && !m_entries.front().second)
        return nullptr;
    const DWORD thread = ::GetCurrentThreadId();
    for (const auto& entry : m_entries)
        if (entry.first == thread)
            return entry.second && entry.second->CanAnimate() ? entry.second : nullptr;
    CAnimationService* service = m_factory ? m_factory() : nullptr;
    // A service without a backend is recorded as a refusal.
    if (service && !service->CanAnimate())
        service = nullptr;
    m_entries.emplace_back(thread, service);
    return service;
}

void CAnimationServiceRegistry::Shutdown() noexcept
{
    // The entry stays, which keeps Get from building a second service for this thread.
    const DWORD thread = ::GetCurrentThreadId();
    for (const auto& entry : m_entries)
        if (entry.first == thread && entry.second)
            entry.second->Shutdown();
}

// Returns a reference to the pointer so that a scope can swap it. Nested scopes must end in
// reverse order, as each puts back what it found.
CAnimationServiceRegistry*& CAnimationServiceRegistry::Current()
{
    static CAnimationServiceRegistry processRegistry(&CreateThreadService);
    static CAnimationServiceRegistry* current = &processRegistry;
    return current;
}

CAnimationServiceRegistry::CScope::CScope(CAnimationServiceRegistry& registry) : m_previous(Current())
{
    Current() = &registry;
}

CAnimationServiceRegistry::CScope::~CScope() { Current() = m_previous; }

CAnimationService* GetAnimationService() { return CAnimationServiceRegistry::Current()->Get(); }

void ShutdownAnimationService() noexcept { CAnimationServiceRegistry::Current()->Shutdown(); }

CStoryboard::CStoryboard(CAnimationService& service) : m_storyboard(service.Backend().CreateStoryboard())
{
    if (!m_storyboard)
        throw std::runtime_error("Unable to create storyboard");
}

CStoryboard::~CStoryboard()
{
    if (!m_scheduled)
        Schedule();
}

bool CStoryboard::Schedule()
{
    // Marked before the attempt, so the destructor does not repeat one that failed.
    m_scheduled = true;
    return m_storyboard->Schedule();
}

bool CStoryboard::AddTransition(const std::shared_ptr<CAnimationVariable>& variable, double finalValue,
                                double duration)
{
    return variable &&
           m_storyboard->AddTransition(*variable, {duration, finalValue, kAccelerationRatio, kDecelerationRatio});
}
