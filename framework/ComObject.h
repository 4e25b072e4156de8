#pragma once
// The one base of the COM objects the program implements, and the guard that keeps a failed
// allocation from leaving a COM method as an exception.
#include <windows.h>
#include <unknwn.h>
#include <oleacc.h>
#include <atomic>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>
#include "framework/Handles.h"

// The interface a COM interface derives from, when callers may ask for that one too.
// IUnknown is answered by every object.
template <class TInterface>
struct ComBaseInterface
{
    using Type = IUnknown;
};

template <>
struct ComBaseInterface<IAccessible>
{
    using Type = IDispatch;
};

// Whether an object implementing TInterface answers QueryInterface for iid through it.
template <class TInterface>
bool AnswersFor(REFIID iid)
{
    if constexpr (std::is_same_v<TInterface, IUnknown>)
        return false;
    else
        return iid == __uuidof(TInterface) || AnswersFor<typename ComBaseInterface<TInterface>::Type>(iid);
}

// QueryInterface for the given interfaces (the first also stands for IUnknown) and a
// reference count. An object starts with no reference: its first owner adds one (see
// MakeComObject), and the last Release destroys it.
template <class... TInterfaces>
class CComObject : public TInterfaces...
{
    using TFirst = std::tuple_element_t<0, std::tuple<TInterfaces...>>;

public:
    CComObject() = default;
    CComObject(const CComObject&) = delete;
    CComObject& operator=(const CComObject&) = delete;
    virtual ~CComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == __uuidof(IUnknown))
            *out = static_cast<TFirst*>(this);
        else
            (void)((AnswersFor<TInterfaces>(iid) && (*out = static_cast<TInterfaces*>(this), true)) || ...);
        if (!*out)
            return E_NOINTERFACE;
        // Through the virtual slot, so that a derived class's counting is the one used.
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<ULONG> m_references{0};
};

// A new object, its first reference held by the result.
template <class T, class... TArgs>
CComPtr<T> MakeComObject(TArgs&&... args)
{
    return CComPtr<T>(new T(std::forward<TArgs>(args)...));
}

// Answers what body answers, or `failure` when memory runs out on the way: a COM method
// passes E_OUTOFMEMORY, an operation that reports failure by its result passes that.
template <class TResult, class TBody>
TResult GuardAllocation(TResult failure, TBody&& body)
{
    try
    {
        return body();
    }
    catch (const std::bad_alloc&)
    {
        return failure;
    }
}
