/*
 * Builds a load error whose narrow what() text is converted from the wide message, which is kept
 * beside it unchanged.
 */
#include "config/LoadError.h"
#include <windows.h>
#include <algorithm>

namespace
{
std::string ToAnsi(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int length = static_cast<int>(text.size());
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(std::max(size, 0)), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), length, &result[0], size, nullptr, nullptr);
    return result;
}
}

// The base is initialised first, so the message is converted before it is moved from.
CLoadError::CLoadError(std::wstring message, std::wstring where)
    : std::runtime_error(ToAnsi(message)), m_message(std::move(message)), m_where(std::move(where))
{
}
