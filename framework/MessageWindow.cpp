#include "framework/MessageWindow.h"
#include <utility>
#include "framework/PendingException.h"

namespace
{
const wchar_t* RegisterMessageWindowClass(WNDPROC procedure)
{
    static const wchar_t kClassName[] = L"TolvaneMessages";
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    return kClassName;
}
}

CMessageWindow::CMessageWindow(Handler handler) : m_handler(std::move(handler))
{
    static const wchar_t* const className = RegisterMessageWindowClass(&CMessageWindow::WindowProc);
    if (className)
        m_window.Reset(::CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         ::GetModuleHandleW(nullptr), nullptr));
    if (m_window)
        ::SetWindowLongPtrW(m_window.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

LRESULT CALLBACK CMessageWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CMessageWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && self->m_handler &&
        GuardWindowProc([&] { return self->m_handler(message, wParam, lParam); }, true))
        return 0;
    return ::DefWindowProcW(window, message, wParam, lParam);
}
