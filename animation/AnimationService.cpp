#include "animation/AnimationService.h"
#include <stdexcept>
#include "animation/AnimationEngine.h"

namespace
{
// The one curve of the program: a fifth of the time accelerating, two fifths decelerating.
constexpr double kAccelerationRatio = 0.2;
constexpr double kDecelerationRatio = 0.4;
// Any duration does for asking the transition library whether it can make the curve at all.
constexpr double kProbeDuration = 0.4;

template <class T>
HRESULT CreateObject(const CAnimationService::CreateInstanceFunction& createInstance, REFCLSID clsid,
                     CComPtr<T>& object)
{
    return createInstance(clsid, __uuidof(T), reinterpret_cast<void**>(&object));
}

// The system's objects where they are complete, else our engine's; none when neither works.
CAnimationService* CreateThreadService()
{
    const CAnimationService::CreateInstanceFunction sources[] = {
        [](REFCLSID clsid, REFIID iid, void** out) {
            return ::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, out);
        },
        AnimationEngine::MakeCreateInstance(),
    };
    for (const auto& source : sources)
    {
        auto service = std::make_unique<CAnimationService>(source);
        if (service->CanAnimate())
            return service.release();  // lives until the process ends, as its COM objects must
    }
    return nullptr;
}
}

CAnimationService::CAnimationService(const CreateInstanceFunction& createInstance)
{
    auto objects = std::make_unique<Objects>();
    if (Build(createInstance, *objects))
        m_objects = std::move(objects);
}

bool CAnimationService::Build(const CreateInstanceFunction& createInstance, Objects& objects)
{
    if (FAILED(CreateObject(createInstance, CLSID_UIAnimationManager, objects.manager)) ||
        FAILED(CreateObject(createInstance, CLSID_UIAnimationTimer, objects.timer)) ||
        FAILED(CreateObject(createInstance, CLSID_UIAnimationTransitionLibrary, objects.transitionLibrary)))
        return false;

    // A timer without the manager's update handler would tick without ever moving a variable.
    CComPtr<IUIAnimationTimerUpdateHandler> updateHandler;
    if (FAILED(objects.manager.QueryInterface(&updateHandler)) || !updateHandler)
        return false;
    // The timer drives the manager and stops while nothing is animating.
    if (FAILED(objects.timer->SetTimerUpdateHandler(updateHandler, UI_ANIMATION_IDLE_BEHAVIOR_DISABLE)))
        return false;

    // A library that cannot make the program's curve would leave every variable where it starts.
    CComPtr<IUIAnimationTransition> probe;
    return SUCCEEDED(objects.transitionLibrary->CreateAccelerateDecelerateTransition(
               kProbeDuration, 0.0, kAccelerationRatio, kDecelerationRatio, &probe)) &&
           probe;
}

const CAnimationService::Objects& CAnimationService::Group() const
{
    if (!m_objects)
        throw std::runtime_error("Animation not supported in this platform");
    return *m_objects;
}

CComPtr<IUIAnimationVariable> CAnimationService::CreateVariable(double initial) const
{
    CComPtr<IUIAnimationVariable> variable;
    if (FAILED(Group().manager->CreateAnimationVariable(initial, &variable)) || !variable)
        throw std::runtime_error("Unable to create animation variable");
    return variable;
}

void CAnimationService::SetTimerEventHandler(IUIAnimationTimerEventHandler* handler)
{
    if (FAILED(Group().timer->SetTimerEventHandler(handler)))
        throw std::runtime_error("Unable to set animation timer");
    m_handler = handler;
}

void CAnimationService::WithdrawTimerEventHandler(IUIAnimationTimerEventHandler* handler) noexcept
{
    if (!m_objects || !handler || handler != m_handler)
        return;
    m_objects->timer->SetTimerEventHandler(nullptr);
    m_handler = nullptr;
}

void CAnimationService::Shutdown() noexcept
{
    if (!m_objects)
        return;
    // The timer holds the manager as its update handler and the manager holds the timer as its
    // client: both links go before the references do.
    m_objects->timer->SetTimerEventHandler(nullptr);
    m_objects->timer->SetTimerUpdateHandler(nullptr, UI_ANIMATION_IDLE_BEHAVIOR_DISABLE);
    m_objects->manager->Shutdown();
    m_objects.reset();
    m_handler = nullptr;
}

IUIAnimationManager* CAnimationService::GetManager() const { return Group().manager; }
IUIAnimationTimer* CAnimationService::GetTimer() const { return Group().timer; }
IUIAnimationTransitionLibrary* CAnimationService::GetTransitionLibrary() const { return Group().transitionLibrary; }

CAnimationService* CAnimationServiceRegistry::Get()
{
    if (!m_entries.empty() && !m_entries.front().second)
        return nullptr;
    const DWORD thread = ::GetCurrentThreadId();
    for (const auto& entry : m_entries)
        if (entry.first == thread)
            return entry.second && entry.second->CanAnimate() ? entry.second : nullptr;
    CAnimationService* service = m_factory ? m_factory() : nullptr;
    if (service && !service->CanAnimate())
        service = nullptr;
    m_entries.emplace_back(thread, service);
    return service;
}

void CAnimationServiceRegistry::Shutdown() noexcept
{
    const DWORD thread = ::GetCurrentThreadId();
    for (const auto& entry : m_entries)
        if (entry.first == thread && entry.second)
            entry.second->Shutdown();
}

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

CStoryboard::CStoryboard(CAnimationService& service) : m_service(service)
{
    if (FAILED(service.GetManager()->CreateStoryboard(&m_storyboard)) || !m_storyboard)
        throw std::runtime_error("Unable to create storyboard");
}

CStoryboard::~CStoryboard()
{
    if (!m_scheduled)
        Schedule();
}

bool CStoryboard::Schedule()
{
    // The service's objects cannot go away once a storyboard exists.
    m_scheduled = true;
    double now = 0.0;
    return SUCCEEDED(m_service.GetTimer()->GetTime(&now)) && SUCCEEDED(m_storyboard->Schedule(now, nullptr));
}

bool CStoryboard::AddTransition(IUIAnimationVariable* variable, double finalValue, double duration)
{
    CComPtr<IUIAnimationTransition> transition;
    return SUCCEEDED(m_service.GetTransitionLibrary()->CreateAccelerateDecelerateTransition(
               duration, finalValue, kAccelerationRatio, kDecelerationRatio, &transition)) &&
           transition && SUCCEEDED(m_storyboard->AddTransition(variable, transition));
}
