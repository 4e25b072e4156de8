#include "config/CommandItem.h"
#include "config/TextArena.h"
#include "config/FileAttributes.h"
#include "framework/AsciiCase.h"
#include "framework/Characters.h"
#include "framework/FilledText.h"
#include <boost/algorithm/string/trim.hpp>
#include <algorithm>
#include <utility>
#include <vector>

namespace
{

bool IsBlankOrQuote(wchar_t c)
{
    return IsBlank(c) || c == L'"';
}

bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Paths take backslashes; the file system does not mind which, but the shell's parsing does.
void UseBackslashes(std::wstring& text, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        if (text[i] == L'/')
            text[i] = L'\\';
}

// The text copied to `to` with its slashes before `slashesEnd` made backslashes, and a null.
wchar_t* CopyWithBackslashes(std::wstring_view text, size_t slashesEnd, wchar_t* to)
{
    for (size_t i = 0; i < text.size(); ++i)
        *to++ = i < slashesEnd && text[i] == L'/' ? L'\\' : text[i];
    *to++ = L'\0';
    return to;
}

std::wstring_view TrimmedView(std::wstring_view text)
{
    size_t first = 0, last = text.size();
    while (first < last && IsBlankOrQuote(text[first]))
        ++first;
    while (last > first && IsBlankOrQuote(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Whether the text ends in ".exe" at `end`, ignoring the case of A to Z.
bool EndsInExe(std::wstring_view text, size_t end)
{
    static const wchar_t kProgramEnd[] = L".exe";
    constexpr size_t kLength = sizeof(kProgramEnd) / sizeof(wchar_t) - 1;
    if (end < kLength)
        return false;
    for (size_t i = 0; i < kLength; ++i)
        if (AsciiCase::ToLower(text[end - kLength + i]) != kProgramEnd[i])
            return false;
    return true;
}

// The end of the program in a command: after a quoted path ending in ".exe" and followed by a
// blank or nothing (`quoted` then true), or else after the first ".exe" followed by a blank or
// nothing. Zero when the command names no program.
size_t ProgramEnd(std::wstring_view command, bool& quoted)
{
    const size_t length = command.size();
    size_t start = 0;
    while (start < length && IsBlank(command[start]))
        ++start;
    if (start < length && command[start] == L'"')
    {
        const size_t close = command.find(L'"', start + 1);
        if (close != std::wstring::npos && EndsInExe(command, close) &&
            (close + 1 == length || IsBlank(command[close + 1])))
        {
            quoted = true;
            return close + 1;
        }
    }
    quoted = false;
    // Each ".exe" in turn: a command of any length is looked through once.
    for (size_t dot = command.find(L'.'); dot != std::wstring_view::npos; dot = command.find(L'.', dot + 1))
    {
        const size_t end = dot + 4;
        if (end <= length && EndsInExe(command, end) && (end == length || command[end] == L' '))
            return end;
    }
    return 0;
}

// The length of an address's scheme without its colon ("https" of "https://..."), which begins
// at `start`, after any blanks or quotes before it; 0 when the text is no address. A scheme is a
// letter and then letters, digits, "+", "-" or "."; two characters at least, so that a drive
// letter is no scheme.
size_t SchemeOf(std::wstring_view text, size_t& start)
{
    start = 0;
    while (start < text.size() && IsBlankOrQuote(text[start]))
        ++start;
    if (start == text.size() || !IsAsciiLetter(text[start]))
        return 0;
    size_t at = start + 1;
    while (at < text.size() && (IsAsciiLetter(text[at]) || (text[at] >= L'0' && text[at] <= L'9') ||
                                text[at] == L'+' || text[at] == L'-' || text[at] == L'.'))
        ++at;
    constexpr size_t kShortestScheme = 2;
    if (at == text.size() || text[at] != L':' || at - start < kShortestScheme)
        return 0;
    return at - start;
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = FileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The program's registration under App Paths, the shell's first place to look for a program
// named without a folder; per user first, then for the machine.
std::wstring FromAppPaths(const std::wstring& name)
{
    const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name;
    // A REG_EXPAND_SZ registration comes back expanded as a plain text.
    constexpr DWORD kStringTypes = RRF_RT_REG_SZ;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    {
        DWORD size = 0;
        if (::RegGetValueW(root, key.c_str(), nullptr, kStringTypes, nullptr, nullptr,
                           &size) != ERROR_SUCCESS || size == 0)
            continue;
        std::vector<wchar_t> value(size / sizeof(wchar_t) + 1);
        size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        if (::RegGetValueW(root, key.c_str(), nullptr, kStringTypes, nullptr, value.data(),
                           &size) != ERROR_SUCCESS)
            continue;
        const std::wstring path = boost::algorithm::trim_copy_if(std::wstring(value.data()), IsBlankOrQuote);
        if (IsFile(path))
            return path;
    }
    return std::wstring();
}

// A program named without a folder, found as the shell finds it: App Paths, then the search
// path. Empty when neither has it.
std::wstring FindBareProgram(const std::wstring& name)
{
    std::wstring path = FromAppPaths(name);
    if (!path.empty())
        return path;
    path = FilledText(
        [&](wchar_t* buffer, DWORD size) { return ::SearchPathW(nullptr, name.c_str(), nullptr, size, buffer, nullptr); });
    return !path.empty() && IsFile(path) ? path : std::wstring();
}

bool HasFolder(const std::wstring& path)
{
    return path.find_first_of(L"\\:") != std::wstring::npos;
}
}

const wchar_t CCommandItem::kNoText[4] = {};

CCommandItem::CCommandItem(std::wstring_view caption, std::wstring_view command, std::wstring_view folder,
                           const CIconLocation& icon)
    : CCommandItem(nullptr, caption, command, folder, icon)
{
}

CCommandItem::CCommandItem(CTextArena& texts, std::wstring_view caption, std::wstring_view command,
                           std::wstring_view folder, const CIconLocation& icon)
    : CCommandItem(&texts, caption, command, folder, icon)
{
}

CCommandItem::CCommandItem(CTextArena* texts, std::wstring_view caption, std::wstring_view command,
                           std::wstring_view folder, const CIconLocation& icon)
    : m_kind(ShellItem), m_iconIndex(icon.index)
{
    // An address goes to the shell exactly as written.
    size_t schemeStart = 0;
    const size_t schemeLength = SchemeOf(command, schemeStart);
    bool quoted = false;
    const size_t programEnd = schemeLength ? 0 : ProgramEnd(command, quoted);
    size_t slashesEnd = command.size();
    if (schemeLength)
    {
        m_schemeStart = static_cast<uint32_t>(schemeStart);
        m_schemeLength = static_cast<uint32_t>(schemeLength);
        slashesEnd = 0;
    }
    else if (programEnd)
    {
        // Only the program's path takes backslashes: arguments reach the program as written.
        m_kind = ProgramItem;
        slashesEnd = programEnd;
        const std::wstring_view program = command.substr(0, programEnd);
        const std::wstring_view trimmed = quoted ? TrimmedView(program) : program;
        m_programStart = static_cast<uint32_t>(trimmed.data() - command.data());
        m_programLength = static_cast<uint32_t>(trimmed.size());
        m_operandStart = static_cast<uint32_t>(programEnd);
    }
    Keep(texts, caption, command, slashesEnd, TrimmedView(folder), icon.path);
}

CIconLocation CIconLocation::Parse(const std::wstring& text)
{
    CIconLocation location;
    location.path = text;
    // An index is a whole number after the last comma; a comma in a file's name is no index.
    const size_t comma = text.find_last_of(L',');
    if (comma != std::wstring::npos)
    {
        const std::wstring number = boost::algorithm::trim_copy_if(text.substr(comma + 1), IsBlank);
        const size_t digits = !number.empty() && (number[0] == L'-' || number[0] == L'+') ? 1 : 0;
        constexpr size_t kMostDigits = 9;  // so that every index fits an int
        if (number.size() > digits && number.size() - digits <= kMostDigits &&
            number.find_first_not_of(L"0123456789", digits) == std::wstring::npos)
        {
            location.index = std::stoi(number);
            location.path.resize(comma);
        }
    }
    UseBackslashes(location.path, 0, location.path.size());
    location.path = boost::algorithm::trim_copy_if(location.path, IsBlankOrQuote);
    return location;
}

CCommandItem CCommandItem::Separator(std::wstring_view title)
{
    CCommandItem item;
    item.Keep(nullptr, title, {}, 0, {}, {});
    return item;
}

CCommandItem CCommandItem::Separator(CTextArena& texts, std::wstring_view title)
{
    CCommandItem item;
    item.Keep(&texts, title, {}, 0, {}, {});
    return item;
}

void CCommandItem::Keep(CTextArena* texts, std::wstring_view name, std::wstring_view command, size_t slashesEnd,
                        std::wstring_view folder, std::wstring_view icon)
{
    m_nameLength = static_cast<uint32_t>(name.size());
    m_commandLength = static_cast<uint32_t>(command.size());
    m_folderLength = static_cast<uint32_t>(folder.size());
    m_iconLength = static_cast<uint32_t>(icon.size());
    if (TextLength() == 4)
        return;  // the shared empty texts
    wchar_t* text = texts ? texts->Allocate(TextLength() - 1) : new wchar_t[TextLength()];
    m_text = text;
    m_ownsText = !texts;
    text = CopyWithBackslashes(name, 0, text);
    text = CopyWithBackslashes(command, slashesEnd, text);
    text = CopyWithBackslashes(folder, folder.size(), text);
    CopyWithBackslashes(icon, 0, text);
}

CCommandItem::CCommandItem(const CCommandItem& other)
    : m_kind(other.m_kind),
      m_programStart(other.m_programStart),
      m_programLength(other.m_programLength),
      m_operandStart(other.m_operandStart),
      m_schemeStart(other.m_schemeStart),
      m_schemeLength(other.m_schemeLength),
      m_iconIndex(other.m_iconIndex)
{
    Keep(nullptr, other.Name(), other.Command(), 0, other.Folder(), other.IconPath());
}

CCommandItem& CCommandItem::operator=(const CCommandItem& other)
{
    if (this != &other)
        *this = CCommandItem(other);
    return *this;
}

CCommandItem::CCommandItem(CCommandItem&& other) noexcept
{
    *this = std::move(other);
}

CCommandItem& CCommandItem::operator=(CCommandItem&& other) noexcept
{
    if (this == &other)
        return *this;
    if (m_ownsText)
        delete[] m_text;
    m_kind = other.m_kind;
    m_text = std::exchange(other.m_text, kNoText);
    m_ownsText = std::exchange(other.m_ownsText, false);
    m_nameLength = std::exchange(other.m_nameLength, 0);
    m_commandLength = std::exchange(other.m_commandLength, 0);
    m_folderLength = std::exchange(other.m_folderLength, 0);
    m_iconLength = std::exchange(other.m_iconLength, 0);
    // What is moved from holds nothing, and its parts lie inside its empty texts.
    m_programStart = std::exchange(other.m_programStart, 0);
    m_programLength = std::exchange(other.m_programLength, 0);
    m_operandStart = std::exchange(other.m_operandStart, 0);
    m_schemeStart = std::exchange(other.m_schemeStart, 0);
    m_schemeLength = std::exchange(other.m_schemeLength, 0);
    m_iconIndex = std::exchange(other.m_iconIndex, 0);
    return *this;
}

CCommandItem::~CCommandItem()
{
    if (m_ownsText)
        delete[] m_text;
}

bool CCommandItem::IsAddressCommand(const std::wstring& command)
{
    size_t start = 0;
    return SchemeOf(command, start) != 0;
}

std::wstring CCommandItem::TargetPath() const
{
    if (m_kind == ProgramItem)
    {
        const std::wstring program = std::wstring(TrimmedView(Program()));
        if (!HasFolder(program))
            return FindBareProgram(program);
        return FileAttributes(program) != INVALID_FILE_ATTRIBUTES ? program : std::wstring();
    }
    if (m_kind != ShellItem || IsAddress())
        return std::wstring();
    const std::wstring path = std::wstring(TrimmedView(Operand()));
    return !path.empty() && FileAttributes(path) != INVALID_FILE_ATTRIBUTES ? path : std::wstring();
}

bool CCommandItem::Exists() const
{
    if (m_kind == SeparatorItem || Command().empty() || IsAddress())
        return true;
    return !TargetPath().empty();
}

CCommandItem::Question CCommandItem::ExistenceQuestion() const
{
    if (m_kind == SeparatorItem || Command().empty() || IsAddress())
        return Question{false, std::wstring_view()};  // nothing to ask
    const bool program = m_kind == ProgramItem;
    return Question{program, program ? Program() : Operand()};
}
