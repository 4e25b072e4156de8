#include "config/Config.h"
#include "config/ConfigReader.h"
#include <windows.h>
#include <algorithm>

namespace
{
std::wstring ReadComputerName()
{
    constexpr DWORD kComputerNameBufferSize = 512;
    wchar_t buffer[kComputerNameBufferSize] = {};
    DWORD size = kComputerNameBufferSize;
    // Unknown name: empty, which no "Computer" value matches.
    if (!::GetComputerNameW(buffer, &size))
        return std::wstring();
    return std::wstring(buffer, std::min(size, kComputerNameBufferSize - 1));
}
}

CConfig::CConfig(const std::wstring& path) : CConfig(path, ReadComputerName())
{
}

CConfig::CConfig(const std::wstring& path, std::wstring computerName)
    : m_content(CConfigReader(path, std::move(computerName)).Read())
{
}

CConfig::~CConfig() = default;

bool CConfig::GetBoolSetting(const std::wstring& key, bool defaultValue) const
{
    return ReadBoolSetting(m_content.settings, key, defaultValue);
}
