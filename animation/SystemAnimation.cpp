#include "animation/SystemAnimation.h"
#include "framework/Handles.h"

namespace
{
// Any duration does for asking the transition library whether it can make the curve at all.
constexpr double kProbeDuration = 0.4;

template <class T>
HRESULT CreateObject(const CreateInstanceFunction& createInstance, REFCLSID clsid, CComPtr<T>& object)
{
    return createInstance(clsid, __uuidof(T), reinterpret_cast<void**>(&object));
}

class CSystemVariable : public CAnimationVariable
{
public:
    explicit CSystemVariable(CComPtr<IUIAnimationVariable> variable) : m_variable(std::move(variable)) {}

    bool GetValue(double& value) const override { return SUCCEEDED(m_variable->GetValue(&value)); }
    bool GetIntegerValue(int& value) const override { return SUCCEEDED(m_variable->GetIntegerValue(&value)); }
    IUIAnimationVariable* Get() const { return m_variable; }

private:
    CComPtr<IUIAnimationVariable> m_variable;
};

class CSystemStoryboard : public CBackendStoryboard
{
public:
    CSystemStoryboard(CComPtr<IUIAnimationStoryboard> storyboard, CComPtr<IUIAnimationTransitionLibrary> library,
                      CComPtr<IUIAnimationTimer> timer)
        : m_storyboard(std::move(storyboard)), m_library(std::move(library)), m_timer(std::move(timer))
    {
    }

    bool AddTransition(CAnimationVariable& variable, const TransitionShape& shape) override
    {
        const auto* own = dynamic_cast<CSystemVariable*>(&variable);
        CComPtr<IUIAnimationTransition> transition;
        return own &&
               SUCCEEDED(m_library->CreateAccelerateDecelerateTransition(
                   shape.duration, shape.finalValue, shape.accelerationRatio, shape.decelerationRatio, &transition)) &&
               transition && SUCCEEDED(m_storyboard->AddTransition(own->Get(), transition));
    }
    bool Schedule() override
    {
        double now = 0.0;
        return SUCCEEDED(m_timer->GetTime(&now)) && SUCCEEDED(m_storyboard->Schedule(now, nullptr));
    }

private:
    CComPtr<IUIAnimationStoryboard> m_storyboard;
    CComPtr<IUIAnimationTransitionLibrary> m_library;
    CComPtr<IUIAnimationTimer> m_timer;
};

class CSystemAnimation : public CAnimationBackend
{
public:
    // True when every object was made and they work together.
    bool Build(const CreateInstanceFunction& createInstance)
    {
        if (FAILED(CreateObject(createInstance, CLSID_UIAnimationManager, m_manager)) ||
            FAILED(CreateObject(createInstance, CLSID_UIAnimationTimer, m_timer)) ||
            FAILED(CreateObject(createInstance, CLSID_UIAnimationTransitionLibrary, m_library)))
            return false;

        // A timer without the manager's update handler would tick without ever moving a variable.
        CComPtr<IUIAnimationTimerUpdateHandler> updateHandler;
        if (FAILED(m_manager.QueryInterface(&updateHandler)) || !updateHandler)
            return false;
        // The timer drives the manager and stops while nothing is animating.
        if (FAILED(m_timer->SetTimerUpdateHandler(updateHandler, UI_ANIMATION_IDLE_BEHAVIOR_DISABLE)))
            return false;

        // A library that cannot make the program's curve would leave every variable where it starts.
        CComPtr<IUIAnimationTransition> probe;
        if (SUCCEEDED(m_library->CreateAccelerateDecelerateTransition(kProbeDuration, 0.0, kAccelerationRatio,
                                                                      kDecelerationRatio, &probe)) &&
            probe)
            return true;
        // The timer and the manager now hold each other: the link goes before they do.
        m_timer->SetTimerUpdateHandler(nullptr, UI_ANIMATION_IDLE_BEHAVIOR_DISABLE);
        return false;
    }

    std::shared_ptr<CAnimationVariable> CreateVariable(double initial) override
    {
        CComPtr<IUIAnimationVariable> variable;
        if (FAILED(m_manager->CreateAnimationVariable(initial, &variable)) || !variable)
            return nullptr;
        return std::make_shared<CSystemVariable>(std::move(variable));
    }
    std::unique_ptr<CBackendStoryboard> CreateStoryboard() override
    {
        CComPtr<IUIAnimationStoryboard> storyboard;
        if (FAILED(m_manager->CreateStoryboard(&storyboard)) || !storyboard)
            return nullptr;
        return std::make_unique<CSystemStoryboard>(std::move(storyboard), m_library, m_timer);
    }
    bool SetFrameHandler(IUIAnimationTimerEventHandler* handler) override
    {
        return SUCCEEDED(m_timer->SetTimerEventHandler(handler));
    }
    // The timer holds the manager as its update handler and the manager holds the timer as its
    // client: both links go, in the order the system asks for, before the references do.
    void Shutdown() noexcept override
    {
        if (!m_manager)
            return;
        m_timer->SetTimerEventHandler(nullptr);
        m_timer->SetTimerUpdateHandler(nullptr, UI_ANIMATION_IDLE_BEHAVIOR_DISABLE);
        m_manager->Shutdown();
        m_library.Release();
        m_timer.Release();
        m_manager.Release();
    }

private:
    // Released in reverse: transition library, timer, manager.
    CComPtr<IUIAnimationManager> m_manager;
    CComPtr<IUIAnimationTimer> m_timer;
    CComPtr<IUIAnimationTransitionLibrary> m_library;
};
}

std::unique_ptr<CAnimationBackend> CreateSystemAnimation(const CreateInstanceFunction& createInstance)
{
    auto system = std::make_unique<CSystemAnimation>();
    if (!system->Build(createInstance))
        return nullptr;
    return system;
}

HRESULT CreateSystemInstance(REFCLSID clsid, REFIID iid, void** out)
{
    return ::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, out);
}
