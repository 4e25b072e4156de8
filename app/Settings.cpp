#include "app/Settings.h"
#include "framework/Handles.h"
#include <algorithm>

namespace
{
const wchar_t kLastOpenedPage[] = L"LastOpenedPage";
const wchar_t kExitOnCommand[] = L"ExitOnCommand";
const wchar_t kWindowPlacement[] = L"WindowPlacement";

// A placement text takes at most 119 characters; hand-edited ones may carry a little more after
// the tenth number. Anything beyond this is not a placement and is not read at all.
constexpr DWORD kLargestTextBytes = 2048 * sizeof(wchar_t);
// Most texts fit the first read.
constexpr DWORD kFirstReadBytes = 200;

LONG WriteNumber(HKEY key, const wchar_t* name, DWORD value)
{
    return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

LONG WriteText(HKEY key, const wchar_t* name, const std::wstring& text)
{
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
}

// Only a 32-bit number is one of ours: a string, a shorter or a longer value gives the default.
DWORD ReadNumber(HKEY key, const wchar_t* name)
{
    DWORD value = 0;
    DWORD type = REG_NONE;
    DWORD bytes = sizeof(value);
    const LONG result = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes);
    if (result != ERROR_SUCCESS || type != REG_DWORD || bytes != sizeof(value))
        return 0;
    return value;
}

// The text up to its first null or the end of the data, whatever the byte count; a value that
// is not a string, or far too large to be a placement, fails.
LONG ReadText(HKEY key, const wchar_t* name, std::wstring& text)
{
    text.clear();
    std::vector<BYTE> data(kFirstReadBytes);
    DWORD type = REG_NONE;
    DWORD bytes = static_cast<DWORD>(data.size());
    LONG result = ::RegQueryValueExW(key, name, nullptr, &type, data.data(), &bytes);
    if (result == ERROR_MORE_DATA)
    {
        if (bytes > kLargestTextBytes)
            return ERROR_MORE_DATA;
        data.assign(bytes, 0);
        result = ::RegQueryValueExW(key, name, nullptr, &type, data.data(), &bytes);
    }
    if (result != ERROR_SUCCESS)
        return result;
    if (type != REG_SZ)
        return ERROR_INVALID_DATA;

    const size_t stored = std::min<size_t>(bytes, data.size()) / sizeof(wchar_t);
    std::wstring characters(stored, L'\0');
    std::copy_n(data.data(), stored * sizeof(wchar_t), reinterpret_cast<BYTE*>(&characters[0]));
    text.assign(characters.c_str());
    return ERROR_SUCCESS;
}
} // namespace

LONG CRegSettings::Load()
{
    if (keyPath.empty())
        return ERROR_INVALID_NAME;
    CRegKey key;
    const LONG opened = key.Open(rootKey, keyPath.c_str(), KEY_READ);
    if (opened != ERROR_SUCCESS)
    {
        Serialize(nullptr, false, true);
        return opened;
    }
    return Serialize(key, false, false);
}

LONG CRegSettings::Save()
{
    if (keyPath.empty())
        return ERROR_INVALID_NAME;
    CRegKey key;
    const LONG created = key.Create(rootKey, keyPath.c_str(), KEY_WRITE);
    if (created != ERROR_SUCCESS)
        return created;
    return Serialize(key, true, false);
}

LONG CSettings::Serialize(HKEY key, bool save, bool reset)
{
    if (save && !reset)
        OnBeforeSave();
    if (reset)
    {
        LastOpenedPage = 0;
        ExitOnCommand = 0;
        WindowPlacement.clear();
        return ERROR_SUCCESS;
    }

    if (save)
    {
        // A failed write stops here: the values after it keep what they had.
        if (const LONG result = WriteNumber(key, kLastOpenedPage, LastOpenedPage))
            return result;
        if (const LONG result = WriteNumber(key, kExitOnCommand, ExitOnCommand))
            return result;
        return WriteText(key, kWindowPlacement, WindowPlacement);
    }

    LastOpenedPage = ReadNumber(key, kLastOpenedPage);
    ExitOnCommand = ReadNumber(key, kExitOnCommand);
    const LONG result = ReadText(key, kWindowPlacement, WindowPlacement);
    OnAfterLoad();
    return result;
}

CSettings& GetSettings()
{
    static CSettings settings;
    static const bool loaded = [] {
        settings.Init(HKEY_CURRENT_USER, L"Software\\Quenby Works\\Tolvane");
        settings.Load();
        return true;
    }();
    static_cast<void>(loaded);
    return settings;
}
