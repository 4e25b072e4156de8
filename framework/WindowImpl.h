#pragma once
// Window and dialog implementations: a C++ object bound to a window handle, answering the
// window's messages through its message table.
#include <windows.h>
#include "framework/AppModule.h"
#include "framework/MessageMap.h"
#include "framework/PendingException.h"
#include "framework/Window.h"

// The binding of a window handle to its C++ object. Exceptions thrown by a handler are parked
// at this boundary (see PendingException) and never unwind through the system. The object is kept
// in the window's own data, which every message reads: a dialog's in DWLP_USER, any other
// window's in GWLP_USERDATA (a window property would cost a call to the window server each time).
class CWindowImplRoot : public CWindow, public CMessageMap
{
public:
    CWindowImplRoot() = default;
    CWindowImplRoot(const CWindowImplRoot&) = delete;
    CWindowImplRoot& operator=(const CWindowImplRoot&) = delete;
    virtual ~CWindowImplRoot();

    // Called after the last message (WM_NCDESTROY) has been handled: where an object that ends
    // with its window frees itself. Today's windows are freed by their owners instead.
    virtual void OnFinalMessage(HWND) {}

protected:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The object whose window is being created on this thread; taken by the first message.
    static void SetCreating(CWindowImplRoot* object);
    // A failure parked while the window was being made: the window goes and the failure leaves
    // Create. Otherwise the window, or null.
    static HWND FinishCreate(HWND window);
    // The object of `window` from its `slot` (DWLP_USER or GWLP_USERDATA); one being created on
    // this thread is bound there by the window's first message.
    static CWindowImplRoot* FromHandle(HWND window, int slot);

    void Attach(HWND window, int slot);
    void Detach();
    // Runs the message table under the exception guard; true when a handler answered.
    bool Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The window's former procedure, for subclassed windows; null for our own classes.
    WNDPROC m_superProc = nullptr;

private:
    int m_slot = GWLP_USERDATA;
};

// Child-control styles.
struct CControlWinTraits
{
    static DWORD GetWndStyle(DWORD style) { return style ? style : WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS; }
    static DWORD GetWndExStyle(DWORD exStyle) { return exStyle; }
};

// Names the window class of T; without it the framework makes a name up.
#define DECLARE_WND_CLASS(name) \
    static const wchar_t* GetWndClassName() { return name; }

namespace WindowClass
{
// Registers a class with the framework's window procedure once per name; returns its atom.
ATOM Register(const wchar_t* name, WNDPROC procedure);
}

template <class T, class TWinTraits = CControlWinTraits>
class CWindowImpl : public CWindowImplRoot
{
public:
    static const wchar_t* GetWndClassName() { return nullptr; }

    HWND Create(HWND parent, const RECT& rect, const wchar_t* text = nullptr, DWORD style = 0,
                DWORD exStyle = 0, UINT id = 0)
    {
        const ATOM atom = RegisterClassOnce();
        if (!atom)
            return nullptr;
        SetCreating(this);
        HWND window = ::CreateWindowExW(TWinTraits::GetWndExStyle(exStyle), MAKEINTATOM(atom), text,
                                        TWinTraits::GetWndStyle(style), rect.left, rect.top,
                                        rect.right - rect.left, rect.bottom - rect.top, parent,
                                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                        g_module.GetModuleInstance(), nullptr);
        SetCreating(nullptr);
        return FinishCreate(window);
    }

    // Takes over an existing window: our table first, its own procedure for the rest. Refused
    // for a window whose user data is already taken: it belongs to whoever made the window.
    BOOL SubclassWindow(HWND window)
    {
        if (m_hWnd || !::IsWindow(window) || ::GetWindowLongPtrW(window, GWLP_USERDATA))
            return FALSE;
        Attach(window, GWLP_USERDATA);
        m_superProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWindowImplRoot::WindowProc)));
        return m_superProc != nullptr;
    }

private:
    static ATOM RegisterClassOnce()
    {
        static ATOM atom = 0;
        if (!atom)
        {
            const wchar_t* name = T::GetWndClassName();
            wchar_t generated[64];
            if (!name)
            {
                // One class per implementation type: the address of this function names it.
                ::wsprintfW(generated, L"Tolvane:%p", reinterpret_cast<void*>(&RegisterClassOnce));
                name = generated;
            }
            atom = WindowClass::Register(name, &CWindowImplRoot::WindowProc);
        }
        return atom;
    }
};

// A dialog from the template T::IDD.
template <class T>
class CDialogImpl : public CWindowImplRoot
{
public:
    HWND Create(HWND parent, LPARAM initParam = 0)
    {
        SetCreating(this);
        HWND window = ::CreateDialogParamW(g_module.GetResourceInstance(), MAKEINTRESOURCEW(T::IDD), parent,
                                           &CWindowImplRoot::DialogProc, initParam);
        SetCreating(nullptr);
        return FinishCreate(window);
    }

    // The same template as a modal dialog: returns what it was ended with, or -1 when it cannot
    // be made. A failure in its handlers leaves here once the dialog is gone.
    INT_PTR DoModal(HWND parent, LPARAM initParam = 0)
    {
        SetCreating(this);
        const INT_PTR result = ::DialogBoxParamW(g_module.GetResourceInstance(), MAKEINTRESOURCEW(T::IDD), parent,
                                                 &CWindowImplRoot::DialogProc, initParam);
        SetCreating(nullptr);
        PendingException::RethrowIfAny();
        return result;
    }
};
