#include "config/CommandItem.h"
#include "framework/AsciiCase.h"
#include <boost/algorithm/string/trim.hpp>
#include <utility>

namespace
{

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
    // The lower-cased command is searched for ".exe " or a final ".exe"; only a program's
    // parts are ever stored lower-cased, so the search folds on the fly.
    static const wchar_t kProgramEnd[] = L".exe";
    constexpr size_t kProgramEndLength = sizeof(kProgramEnd) / sizeof(wchar_t) - 1;
    const size_t length = m_command.size();
    size_t programLength = 0;
    for (size_t at = 0; at + kProgramEndLength <= length && !programLength; ++at)
    {
        if (m_command[at] != L'.')
            continue;
        size_t i = 1;
        while (i < kProgramEndLength && AsciiCase::ToLower(m_command[at + i]) == kProgramEnd[i])
            ++i;
        const size_t end = at + kProgramEndLength;
        if (i == kProgramEndLength && (end == length || m_command[end] == L' '))
            programLength = end;
    }
    if (programLength)
    {
        m_kind = ProgramItem;
        m_program = AsciiCase::ToLower(m_command.substr(0, programLength));
        m_operand = AsciiCase::ToLower(m_command.substr(programLength));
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
