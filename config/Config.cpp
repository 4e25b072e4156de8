#include "config/Config.h"
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/lexical_cast.hpp>
#include <algorithm>
#include <vector>

namespace
{
wchar_t FoldAscii(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// Equality of two characters folding A to Z only; the boost algorithms' locale predicates
// would fold far more.
struct IsEqualIgnoreAsciiCase
{
    bool operator()(wchar_t a, wchar_t b) const { return FoldAscii(a) == FoldAscii(b); }
};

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

// Environment references replaced, in a buffer as large as the expansion needs: a command cut
// short could name another program.
std::wstring ExpandEnvironment(const std::wstring& text)
{
    if (text.find(L'%') == std::wstring::npos)
        return text;
    constexpr DWORD kFirstBufferSize = 520;
    std::vector<wchar_t> buffer(kFirstBufferSize);
    for (;;)
    {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), buffer.data(), size);
        if (needed == 0)
            return text;  // nothing expanded rather than something cut
        if (needed <= size)
            return std::wstring(buffer.data(), wcsnlen(buffer.data(), size));
        buffer.assign(needed, L'\0');  // the environment may grow in between: ask again
    }
}
}

bool EqualsIgnoreAsciiCase(const std::wstring& a, const std::wstring& b)
{
    return boost::algorithm::equals(a, b, IsEqualIgnoreAsciiCase());
}

CConfig::CConfig(const std::wstring& path) : m_computerName(ReadComputerName())
{
    Load(path);
}

CConfig::CConfig(EmptyTag, std::wstring computerName) : m_computerName(std::move(computerName))
{
}

CConfig::~CConfig() = default;

bool CConfig::GetBoolSetting(const std::wstring& key, bool defaultValue) const
{
    const CNamedValue* setting = m_settings.Find(key);
    if (!setting)
        return defaultValue;
    return boost::lexical_cast<bool>(setting->second);
}

bool CConfig::AppliesToComputer(const AttributeList& attributes) const
{
    static const std::wstring kComputer = L"Computer";
    for (const auto& attribute : attributes)
        if (EqualsIgnoreAsciiCase(attribute.first, kComputer))
            return !attribute.second.empty() && EqualsIgnoreAsciiCase(attribute.second, m_computerName);
    return true;
}

std::wstring CConfig::NormaliseText(const std::wstring& text) const
{
    std::wstring result = text;
    for (const CNamedValue& define : m_defines)
    {
        if (result.find(L'%') == std::wstring::npos)
            break;  // every key is a %name% reference
        boost::algorithm::replace_all(result, define.first, define.second);
    }
    result = ExpandEnvironment(result);
    std::replace(result.begin(), result.end(), L'/', L'\\');
    std::replace(result.begin(), result.end(), L'\'', L'"');
    return result;
}
