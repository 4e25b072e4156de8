#include "framework/WindowImpl.h"
#include <map>
#include <string>

namespace
{
// Per thread, because a window's creation messages arrive on the thread that creates it; windows
// being made on two threads cannot take each other's object.
thread_local CWindowImplRoot* creating = nullptr;

// Messages whose dialog-procedure answer is the result itself, not DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message)
{
    switch (message)
    {
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return true;
    }
    return false;
}
}

ATOM WindowClass::Register(const wchar_t* name, WNDPROC procedure)
{
    static std::map<std::wstring, ATOM> registered;
    // A name already in the map returns its atom at once, and the procedure passed this time is
    // ignored.
    auto it = registered.find(name);
    if (it != registered.end())
        return it->second;

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = procedure;
    wc.hInstance = g_module.GetModuleInstance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    ATOM atom = ::RegisterClassExW(&wc);
    if (!atom)
    {
        // Already registered by this process under that name (a second framework instance).
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof(existing);
        atom = static_cast<ATOM>(::GetClassInfoExW(wc.hInstance, name, &existing));
    }
    // A failure is not remembered, so the next call with this name tries to register again.
    if (atom)
        registered.emplace(name, atom);
    return atom;
}

CWindowImplRoot::~CWindowImplRoot()
{
    // The window outlives its object only on failure paths: let it fall back to default handling.
    if (m_hWnd && ::IsWindow(m_hWnd))
    {
        // A subclassed window gets its former procedure back. One of our own classes keeps
        // WindowProc, which finds no object after Detach and uses DefWindowProcW.
        if (m_superProc)
            ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_superProc));
        Detach();
    }
}

void CWindowImplRoot::SetCreating(CWindowImplRoot* object)
{
    creating = object;
}

HWND CWindowImplRoot::FinishCreate(HWND window)
{
    if (PendingException::Any())
    {
        // Destroyed while the failure is still parked: Dispatch then keeps the handlers out of the
        // closing messages, and WM_NCDESTROY detaches the object before the exception leaves.
        if (window)
            ::DestroyWindow(window);
        PendingException::RethrowIfAny();
    }
    return window;
}

CWindowImplRoot* CWindowImplRoot::FromHandle(HWND window, int slot)
{
    auto* object = reinterpret_cast<CWindowImplRoot*>(::GetWindowLongPtrW(window, slot));
    if (!object && creating)
    {
        object = creating;
        creating = nullptr;
        object->Attach(window, slot);
    }
    return object;
}

void CWindowImplRoot::Attach(HWND window, int slot)
{
    m_hWnd = window;
    m_slot = slot;
    ::SetWindowLongPtrW(window, slot, reinterpret_cast<LONG_PTR>(this));
}

void CWindowImplRoot::Detach()
{
    ::SetWindowLongPtrW(m_hWnd, m_slot, 0);
    m_hWnd = nullptr;
}

bool CWindowImplRoot::Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // Once a failure is on its way out, nothing more of ours runs.
    if (PendingException::Any())
        return false;
    return GuardWindowProc([&] { return ProcessWindowMessage(window, message, wParam, lParam, result, 0) != FALSE; },
                           false);
}

LRESULT CWindowImplRoot::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // CallWindowProcW is required here, since the value the system gave for the former procedure
    // may be a special handle and not a callable address.
    if (m_superProc)
        return ::CallWindowProcW(m_superProc, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CALLBACK CWindowImplRoot::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindowImplRoot* self = FromHandle(window, GWLP_USERDATA);
    if (!self)
        return ::DefWindowProcW(window, message, wParam, lParam);

    LRESULT result = 0;
    if (!self->Dispatch(window, message, wParam, lParam, result))
        result = self->DefWindowProc(message, wParam, lParam);

    if (message == WM_NCDESTROY)
    {
        if (self->m_superProc)
        {
            ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->m_superProc));
            self->m_superProc = nullptr;
        }
        self->Detach();
        self->OnFinalMessage(window);
    }
    return result;
}

INT_PTR CALLBACK CWindowImplRoot::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindowImplRoot* self = FromHandle(window, DWLP_USER);
    if (!self)
        return FALSE;

    LRESULT result = 0;
    const bool handled = self->Dispatch(window, message, wParam, lParam, result);

    if (message == WM_NCDESTROY)
    {
        self->Detach();
        self->OnFinalMessage(window);
    }
    if (!handled)
        return FALSE;
    if (ReturnsResultDirectly(message))
        return static_cast<INT_PTR>(result);
    ::SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}
