#pragma once
#include <windows.h>

// The framework's exception carrying a result code. Deliberately not a std::exception: start-up
// does not catch it, so it ends the process as uncaught.
class CAtlException
{
public:
    explicit CAtlException(HRESULT hr) : m_hr(hr) {}
    operator HRESULT() const { return m_hr; }
    HRESULT m_hr;
};

inline void AtlThrow(HRESULT hr) { throw CAtlException(hr); }
