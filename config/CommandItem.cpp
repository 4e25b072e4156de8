#include "config/CommandItem.h"
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <utility>

namespace
{
// Only A to Z fold: other letters keep their case, whatever the locale says.
std::wstring LowerAscii(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

bool IsBlankOrQuote(wchar_t c)
{
    switch (c)
    {
    case L' ': case L'\t': case L'\n': case L'\v': case L'\f': case L'\r': case L'"':
        return true;
    default:
        return false;
    }
}
}

CCommandItem::CCommandItem(std::wstring caption, std::wstring command)
    : m_kind(ShellItem), m_name(std::move(caption)), m_command(std::move(command))
{
    static const wchar_t kProgramEnd[] = L".exe";
    static const wchar_t kProgramEndWithBlank[] = L".exe ";
    std::wstring lower = LowerAscii(m_command);
    const size_t found = lower.find(kProgramEndWithBlank);
    if (found != std::wstring::npos)
    {
        m_kind = ProgramItem;
        const size_t programLength = found + (sizeof(kProgramEnd) / sizeof(wchar_t) - 1);
        m_operand = lower.substr(programLength);
        lower.resize(programLength);
        m_program = std::move(lower);
    }
    else if (boost::algorithm::ends_with(lower, kProgramEnd))
    {
        m_kind = ProgramItem;
        m_program = std::move(lower);
    }
    else
    {
        m_operand = m_command;
    }
}

CCommandItem CCommandItem::Separator(std::wstring title)
{
    CCommandItem item;
    item.m_kind = SeparatorItem;
    item.m_name = std::move(title);
    return item;
}

bool CCommandItem::Exists() const
{
    const std::wstring* path = nullptr;
    if (m_kind == ProgramItem)
        path = &m_program;
    else if (m_kind == ShellItem)
        path = &m_operand;
    if (!path || path->empty())
        return true;
    const std::wstring stripped = boost::algorithm::trim_copy_if(*path, IsBlankOrQuote);
    return ::GetFileAttributesW(stripped.c_str()) != INVALID_FILE_ATTRIBUTES;
}
