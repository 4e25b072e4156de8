#include "framework/MessageLoop.h"
#include "framework/PendingException.h"
#include <algorithm>

namespace
{
template <class T>
BOOL RemoveFrom(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return FALSE;
    list.erase(it);
    return TRUE;
}
}

BOOL CMessageLoop::AddMessageFilter(CMessageFilter* filter)
{
    m_filters.push_back(filter);
    return TRUE;
}

BOOL CMessageLoop::RemoveMessageFilter(CMessageFilter* filter)
{
    return RemoveFrom(m_filters, filter);
}

BOOL CMessageLoop::AddIdleHandler(CIdleHandler* handler)
{
    m_idleHandlers.push_back(handler);
    return TRUE;
}

BOOL CMessageLoop::RemoveIdleHandler(CIdleHandler* handler)
{
    return RemoveFrom(m_idleHandlers, handler);
}

int CMessageLoop::Run()
{
    bool idle = true;
    for (;;)
    {
        while (idle && !::PeekMessageW(&m_msg, nullptr, 0, 0, PM_NOREMOVE))
        {
            OnIdle();
            idle = false;
            PendingException::RethrowIfAny();
        }

        const BOOL got = ::GetMessageW(&m_msg, nullptr, 0, 0);
        if (got == -1)
            continue;  // a failed wait is not fatal
        if (!got)
            break;

        if (!PreTranslateMessage(&m_msg))
        {
            ::TranslateMessage(&m_msg);
            ::DispatchMessageW(&m_msg);
        }
        PendingException::RethrowIfAny();

        if (IsIdleMessage(m_msg))
            idle = true;
    }
    return static_cast<int>(m_msg.wParam);
}

BOOL CMessageLoop::IsIdleMessage(const MSG& msg)
{
    switch (msg.message)
    {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case 0x0118:  // WM_SYSTIMER, the caret's blink timer
        return FALSE;
    }
    return TRUE;
}

BOOL CMessageLoop::PreTranslateMessage(MSG* msg)
{
    // Newest filter first. Iterate over a copy: a filter may unregister itself.
    const std::vector<CMessageFilter*> filters(m_filters.rbegin(), m_filters.rend());
    for (CMessageFilter* filter : filters)
    {
        if (filter->PreTranslateMessage(msg))
            return TRUE;
    }
    return FALSE;
}

BOOL CMessageLoop::OnIdle()
{
    const std::vector<CIdleHandler*> handlers(m_idleHandlers);
    for (CIdleHandler* handler : handlers)
        handler->OnIdle();
    return FALSE;
}
