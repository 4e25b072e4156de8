#include "framework/AppModule.h"
#include "framework/Handles.h"

CAppModule g_module;

namespace
{
// Holds the section until the scope ends.
[[nodiscard]] auto Lock(CRITICAL_SECTION& section)
{
    ::EnterCriticalSection(&section);
    return ScopeExit([&section] { ::LeaveCriticalSection(&section); });
}
}

CAppModule::CAppModule()
{
    ::InitializeCriticalSection(&m_lock);
    // Usable before Init: the executable's own instance until Init names one.
    m_instance = ::GetModuleHandleW(nullptr);
}

CAppModule::~CAppModule()
{
    ::DeleteCriticalSection(&m_lock);
}

HRESULT CAppModule::Init(HINSTANCE instance)
{
    m_instance = instance ? instance : ::GetModuleHandleW(nullptr);
    return S_OK;
}

void CAppModule::Term()
{
    const auto lock = Lock(m_lock);
    m_loops.clear();
}

BOOL CAppModule::AddMessageLoop(CMessageLoop* loop)
{
    const auto lock = Lock(m_lock);
    return m_loops.emplace(::GetCurrentThreadId(), loop).second;
}

BOOL CAppModule::RemoveMessageLoop()
{
    const auto lock = Lock(m_lock);
    return m_loops.erase(::GetCurrentThreadId()) != 0;
}

CMessageLoop* CAppModule::GetMessageLoop(DWORD threadId) const
{
    const auto lock = Lock(m_lock);
    auto it = m_loops.find(threadId);
    return it == m_loops.end() ? nullptr : it->second;
}
