#include "framework/AppModule.h"

CAppModule g_module;

namespace
{
class CLock
{
public:
    explicit CLock(CRITICAL_SECTION& section) : m_section(section) { ::EnterCriticalSection(&m_section); }
    ~CLock() { ::LeaveCriticalSection(&m_section); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

private:
    CRITICAL_SECTION& m_section;
};
}

CAppModule::CAppModule()
{
    ::InitializeCriticalSection(&m_lock);
    // Usable before Init, as in the tests: the executable's own instance.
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
    CLock lock(m_lock);
    m_loops.clear();
}

BOOL CAppModule::AddMessageLoop(CMessageLoop* loop)
{
    CLock lock(m_lock);
    return m_loops.emplace(::GetCurrentThreadId(), loop).second;
}

BOOL CAppModule::RemoveMessageLoop()
{
    CLock lock(m_lock);
    return m_loops.erase(::GetCurrentThreadId()) != 0;
}

CMessageLoop* CAppModule::GetMessageLoop(DWORD threadId) const
{
    CLock lock(m_lock);
    auto it = m_loops.find(threadId);
    return it == m_loops.end() ? nullptr : it->second;
}
