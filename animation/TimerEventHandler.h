#pragma once
// The frame listener of the animation timer, and the names its COM object bases go by.
#include <windows.h>
#include <uianimation.h>
#include "framework/ComObject.h"

// For objects on the heap: the last Release destroys the object.
template <class TInterface>
using BaseObjT = CComObject<TInterface>;

// For objects whose lifetime is not governed by reference counts: on the stack or inside
// another object. Counting does nothing.
template <class TInterface>
class StackBaseObjT : public CComObject<TInterface>
{
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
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
};
