#include "app/Settings.h"
#include "framework/AsciiCase.h"
#include "framework/Handles.h"
#include <algorithm>

namespace
{
const wchar_t kLastOpenedPage[] = L"LastOpenedPage";
const wchar_t kExitOnCommand[] = L"ExitOnCommand";
const wchar_t kWindowPlacement[] = L"WindowPlacement";
const wchar_t kLastOpenedPages[] = L"LastOpenedPages";
const wchar_t kUseCounts[] = L"UseCounts";

// Most texts fit the first read.
constexpr DWORD kFirstReadBytes = 200;
// A value that keeps growing between reads is given up after this many.
constexpr int kReadAttempts = 4;

LONG WriteNumber(HKEY key, const wchar_t* name, DWORD value)
{
    return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

LONG WriteText(HKEY key, const wchar_t* name, const std::wstring& text)
{
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
}

// Four bytes of number, stored as a number or as raw bytes. A string never counts, or "1"
// would read as 49; neither do shorter or longer values.
DWORD ReadNumber(HKEY key, const wchar_t* name)
{
    DWORD value = 0;
    DWORD type = REG_NONE;
    DWORD bytes = sizeof(value);
    const LONG result = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes);
    if (result != ERROR_SUCCESS || (type != REG_DWORD && type != REG_BINARY) || bytes != sizeof(value))
        return 0;
    return value;
}

bool IsStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The text up to its first null or the end of the data, of any string type and length; the
// placement's own parser decides whether it is one. Other types fail.
LONG ReadText(HKEY key, const wchar_t* name, std::wstring& text)
{
    text.clear();
    std::vector<BYTE> data(kFirstReadBytes);
    DWORD type = REG_NONE;
    DWORD bytes = static_cast<DWORD>(data.size());
    LONG result = ::RegQueryValueExW(key, name, nullptr, &type, data.data(), &bytes);
    for (int attempt = 1; result == ERROR_MORE_DATA && attempt < kReadAttempts; ++attempt)
    {
        data.assign(bytes, 0);
        result = ::RegQueryValueExW(key, name, nullptr, &type, data.data(), &bytes);
    }
    if (result != ERROR_SUCCESS)
        return result;
    if (!IsStringType(type))
        return ERROR_INVALID_DATA;

    const size_t stored = std::min<size_t>(bytes, data.size()) / sizeof(wchar_t);
    std::wstring characters(stored, L'\0');
    std::copy_n(data.data(), stored * sizeof(wchar_t), reinterpret_cast<BYTE*>(characters.data()));
    text.assign(characters.c_str());
    return ERROR_SUCCESS;
}
// A binary value whole, or nothing when it is missing, of another type or keeps changing size.
std::vector<BYTE> ReadBinary(HKEY key, const wchar_t* name)
{
    std::vector<BYTE> data;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt)
    {
        DWORD type = REG_NONE;
        DWORD bytes = static_cast<DWORD>(data.size());
        const LONG result = ::RegQueryValueExW(key, name, nullptr, &type, data.empty() ? nullptr : data.data(), &bytes);
        if (type != REG_BINARY || (result != ERROR_SUCCESS && result != ERROR_MORE_DATA))
            return {};
        if (result == ERROR_SUCCESS && bytes <= data.size())
        {
            data.resize(bytes);
            return data;
        }
        data.assign(bytes, 0);
    }
    return {};
}

// Removes the counts of the files counted longest ago, past the bound: never those of `kept`.
void KeepMostRecentlyCounted(HKEY counts, const std::wstring& kept, DWORD most)
{
    DWORD values = 0, longestName = 0;
    if (::RegQueryInfoKeyW(counts, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &longestName,
                           nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        values <= most)
        return;
    std::vector<std::pair<double, std::wstring>> files;
    std::vector<wchar_t> name(longestName + 1);
    for (DWORD index = 0; index < values; ++index)
    {
        DWORD length = static_cast<DWORD>(name.size());
        if (::RegEnumValueW(counts, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        const std::wstring file(name.data(), length);
        if (AsciiCase::Equal(file, kept))
            continue;
        const std::vector<BYTE> data = ReadBinary(counts, file.c_str());
        files.emplace_back(CUseCounts::FromBytes(data.data(), data.size(), 0).LastCounted(), file);
    }
    std::sort(files.begin(), files.end());
    const size_t excess = values - most;
    for (size_t i = 0; i < excess && i < files.size(); ++i)
        ::RegDeleteValueW(counts, files[i].second.c_str());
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
        UseCounts = CUseCounts();
        return ERROR_SUCCESS;
    }

    if (save)
    {
        // A failed write stops here: the values after it keep what they had.
        if (const LONG result = SavePage(key))
            return result;
        if (const LONG result = WriteNumber(key, kExitOnCommand, ExitOnCommand))
            return result;
        if (const LONG result = WriteText(key, kWindowPlacement, WindowPlacement))
            return result;
        return SaveCounts(key);
    }

    LastOpenedPage = LoadPage(key);
    ExitOnCommand = ReadNumber(key, kExitOnCommand);
    UseCounts = LoadCounts(key);
    const LONG result = ReadText(key, kWindowPlacement, WindowPlacement);
    OnAfterLoad();
    return result;
}

LONG CSettings::SavePage(HKEY key) const
{
    if (m_pageFile.empty())
        return WriteNumber(key, kLastOpenedPage, LastOpenedPage);
    CRegKey pages;
    if (const LONG created = pages.Create(key, kLastOpenedPages, KEY_WRITE))
        return created;
    // A file shown on its first page leaves no value behind: that is what it opens on anyway.
    if (LastOpenedPage != 0)
        return WriteNumber(pages, m_pageFile.c_str(), LastOpenedPage);
    const LONG deleted = ::RegDeleteValueW(pages, m_pageFile.c_str());
    return deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : deleted;
}

DWORD CSettings::LoadPage(HKEY key) const
{
    if (m_pageFile.empty())
        return ReadNumber(key, kLastOpenedPage);
    CRegKey pages;
    if (pages.Open(key, kLastOpenedPages, KEY_READ) != ERROR_SUCCESS)
        return 0;
    return ReadNumber(pages, m_pageFile.c_str());
}

LONG CSettings::SaveCounts(HKEY key) const
{
    // Nothing counted, nothing written: a file that keeps its own order leaves no counts.
    if (!UseCounts.Changed())
        return ERROR_SUCCESS;
    CRegKey counts;
    if (const LONG created = counts.Create(key, kUseCounts, KEY_READ | KEY_WRITE))
        return created;
    const std::vector<unsigned char> bytes = UseCounts.ToBytes();
    const LONG written = ::RegSetValueExW(counts, m_pageFile.c_str(), 0, REG_BINARY, bytes.data(),
                                          static_cast<DWORD>(bytes.size()));
    if (written == ERROR_SUCCESS)
        KeepMostRecentlyCounted(counts, m_pageFile, kMostCountedFiles);
    return written;
}

CUseCounts CSettings::LoadCounts(HKEY key) const
{
    CRegKey counts;
    if (counts.Open(key, kUseCounts, KEY_READ) != ERROR_SUCCESS)
        return CUseCounts();
    const std::vector<BYTE> bytes = ReadBinary(counts, m_pageFile.c_str());
    return CUseCounts::FromBytes(bytes.data(), bytes.size(), CUseCounts::Now());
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
