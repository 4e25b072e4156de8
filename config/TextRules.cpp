#include "config/TextRules.h"
#include <windows.h>
#include <boost/lexical_cast.hpp>
#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <vector>
#include "framework/AsciiCase.h"

namespace
{
void ThrowIfTooLong(size_t length)
{
    if (length > kMaxExpandedLength)
        throw CTextTooLong();
}

// Every occurrence of the key in the source, left to right without overlap, replaced by the
// value into a new text; the inserted text is not searched again. False when the key does
// not occur. With `written` (true for each character of the source written in the file), the
// same for the result: what the value brings was not.
bool ReplaceAll(const std::wstring& source, const std::wstring& key, const std::wstring& value, std::wstring& result,
                std::vector<bool>* written = nullptr)
{
    size_t found = source.find(key);
    if (found == std::wstring::npos)
        return false;
    result.clear();
    result.reserve(std::min(source.size() - key.size() + value.size(), kMaxExpandedLength + 1));
    std::vector<bool> resultWritten;
    size_t from = 0;
    do
    {
        result.append(source, from, found - from).append(value);
        ThrowIfTooLong(result.size());  // before it grows any further
        if (written)
        {
            resultWritten.insert(resultWritten.end(), written->begin() + static_cast<std::ptrdiff_t>(from),
                                 written->begin() + static_cast<std::ptrdiff_t>(found));
            resultWritten.insert(resultWritten.end(), value.size(), false);
        }
        from = found + key.size();
        found = source.find(key, from);
    } while (found != std::wstring::npos);
    result.append(source, from, std::wstring::npos);
    if (written)
    {
        resultWritten.insert(resultWritten.end(), written->begin() + static_cast<std::ptrdiff_t>(from), written->end());
        written->swap(resultWritten);
    }
    return true;
}

// ExpandEnvironmentStringsW handles at most this many characters, terminating null included,
// and cuts a longer result short without failing.
constexpr DWORD kExpandLimit = 32767;

// One call with a buffer as large as the call asks for; false when the result would not be
// whole (needing more than maxNeeded characters).
bool ExpandInOneCall(const std::wstring& text, DWORD maxNeeded, std::wstring& result)
{
    constexpr DWORD kFirstBufferSize = 520;
    std::vector<wchar_t> buffer(kFirstBufferSize);
    for (;;)
    {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), buffer.data(), size);
        if (needed == 0 || needed > maxNeeded)
            return false;
        if (needed <= size)
        {
            result.assign(buffer.data(), wcsnlen(buffer.data(), size));
            return true;
        }
        buffer.assign(needed, L'\0');  // the environment may grow in between: ask again
    }
}

// The value of the variable a %NAME% reference names, read whole: the expansion call cuts a
// value of the call's limit or more short without a sign.
bool ReadVariable(const std::wstring& reference, std::wstring& value)
{
    const std::wstring name = reference.substr(1, reference.size() - 2);
    if (name.empty())
        return false;
    DWORD size = 520;
    for (int attempt = 0; attempt < 3; ++attempt)  // the variable may grow in between
    {
        value.assign(size, L'\0');
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = ::GetEnvironmentVariableW(name.c_str(), &value[0], size);
        if (length == 0)
        {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return false;
            value.clear();
            return true;
        }
        if (length < size)
        {
            // Wine's hands out nothing for some buffer sizes past 32K while reporting success.
            if (wcsnlen(value.data(), length) != length)
                break;
            value.resize(length);
            return true;
        }
        ThrowIfTooLong(length);
        size = length + 1;
    }
    return ExpandInOneCall(reference, kExpandLimit, value);
}

// For texts past the call's limit, or holding a value that reaches it: references are paired
// left to right as the call pairs them, and each is replaced alone.
void ExpandReferenceByReference(std::wstring& text)
{
    std::wstring result, value;
    result.reserve(std::min(text.size(), kMaxExpandedLength + 1));
    size_t from = 0;
    for (;;)
    {
        const size_t open = text.find(L'%', from);
        const size_t close = open == std::wstring::npos ? open : text.find(L'%', open + 1);
        if (close == std::wstring::npos)
            break;
        result.append(text, from, open - from);
        const std::wstring reference = text.substr(open, close - open + 1);
        if (ReadVariable(reference, value))
            result += value;
        else
            result += reference;
        ThrowIfTooLong(result.size());
        from = close + 1;
    }
    result.append(text, from, std::wstring::npos);
    text.swap(result);
}

// Environment references replaced, and the text kept whole however long it grows: a command
// cut short could name another program.
void ExpandEnvironment(std::wstring& text)
{
    if (text.find(L'%') == std::wstring::npos)
        return;
    std::wstring expanded;
    // A result of exactly the limit may be a cut one: such texts go the long way.
    if (text.size() < kExpandLimit && ExpandInOneCall(text, kExpandLimit - 1, expanded))
        text.swap(expanded);
    else
        ExpandReferenceByReference(text);
}
}

bool AppliesToComputer(const AttributeList& attributes, const std::wstring& computerName)
{
    static const std::wstring kComputer = L"Computer";
    for (const auto& attribute : attributes)
        if (AsciiCase::Equal(attribute.first, kComputer))
            return !attribute.second.empty() && AsciiCase::Equal(attribute.second, computerName);
    return true;
}

bool IsBoolSetting(const std::wstring& value)
{
    bool result = false;
    return boost::conversion::try_lexical_convert(value, result);
}

bool ReadBoolSetting(const CNamedList<CNamedValue>& settings, const std::wstring& key, bool defaultValue)
{
    const CNamedValue* setting = settings.Find(key);
    if (!setting)
        return defaultValue;
    return boost::lexical_cast<bool>(setting->second);
}

void NormaliseText(std::wstring_view text, const CNamedList<CNamedValue>& defines, Apostrophes apostrophes,
                   std::wstring& result, std::wstring& scratch)
{
    result.assign(text);
    // Only what the user wrote is quoted: a folder such as C:\Users\O'Brien keeps its name. A
    // reference matches its definition as written, apostrophes included, so they become quotes
    // once the definitions are in, where the file wrote them.
    const bool quote = apostrophes == Apostrophes::ToQuotes && result.find(L'\'') != std::wstring::npos;
    std::vector<bool> written;
    if (quote)
        written.assign(result.size(), true);
    // Each definition's pass reads the text left by the one before.
    for (const CNamedValue& define : defines)
    {
        if (result.find(L'%') == std::wstring::npos)
            break;  // every key is a %name% reference
        if (ReplaceAll(result, define.first, define.second, scratch, quote ? &written : nullptr))
            result.swap(scratch);
    }
    if (quote)
        for (size_t at = 0; at < result.size(); ++at)
            if (written[at] && result[at] == L'\'')
                result[at] = L'"';
    ExpandEnvironment(result);
    ThrowIfTooLong(result.size());
    // Slashes are left alone here: only paths take backslashes, which the entry decides.
}

std::wstring NormaliseText(const std::wstring& text, const CNamedList<CNamedValue>& defines, Apostrophes apostrophes)
{
    std::wstring result, scratch;
    NormaliseText(text, defines, apostrophes, result, scratch);
    return result;
}
