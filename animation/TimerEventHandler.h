#pragma once
// Bases for the small COM objects that the animation timer calls back: the frame listeners.
#include <windows.h>
#include <unknwn.h>
#include <uianimation.h>
#include <atomic>

namespace BaseDetails
{
// The implemented interface with nothing added: every slot stays for the derived classes.
template <class TInterface>
class BaseObjImpl : public TInterface
{
};
}

// For objects whose lifetime is not governed by reference counts: on the stack or inside
// another object. Counting does nothing.
template <class TInterface>
class StackBaseObjT : public BaseDetails::BaseObjImpl<TInterface>
{
public:
    virtual ~StackBaseObjT() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == __uuidof(TInterface) || iid == __uuidof(IUnknown))
        {
            // Through the virtual slot, so that a derived class's counting is the one used.
            this->AddRef();
            *out = static_cast<TInterface*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// For objects on the heap: the last Release destroys the object.
template <class TInterface>
class BaseObjT : public StackBaseObjT<TInterface>
{
public:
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

// Base of every owner that wants to hear about animation frames. The owner embeds the handler,
// so the timer's references never end its life.
class CTimerEventHandlerImpl : public BaseObjT<IUIAnimationTimerEventHandler>
{
public:
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE OnPreUpdate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPostUpdate() override = 0;
    HRESULT STDMETHODCALLTYPE OnRenderingTooSlow(UINT32) override { return S_OK; }
    ~CTimerEventHandlerImpl() override = default;
};
