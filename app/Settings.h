#pragma once
// Per-user values kept under one registry key.
#include <windows.h>
#include <cwchar>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#include "config/UseCounts.h"

// A reusable group of values under one key. Derived classes say in Serialize which values
// they keep; Load and Save open the key and hand it over.
class CRegSettings
{
public:
    // The key path is a printf-style format (wide strings as %ls). Without arguments the path is
    // taken as written, so a '%' in it is harmless. Resets every field to its default.
    template <class... Args>
    void Init(HKEY root, const wchar_t* keyPathFormat, Args... args)
    {
        static_assert(((std::is_arithmetic_v<Args> || std::is_same_v<Args, const wchar_t*> ||
                        std::is_same_v<Args, wchar_t*>) && ...),
                      "key path arguments are numbers or wide strings");
        rootKey = root;
        if constexpr (sizeof...(Args) == 0)
            keyPath = keyPathFormat ? keyPathFormat : L"";
        else
            keyPath = FormatKeyPath(keyPathFormat, args...);
        Serialize(nullptr, false, true);
    }

    // Registry error codes, ERROR_SUCCESS when every value was read or written.
    LONG Load();
    LONG Save();

protected:
    CRegSettings() = default;
    // Not virtual: nobody deletes settings through this base, hence protected.
    ~CRegSettings() = default;
    CRegSettings(const CRegSettings&) = delete;
    CRegSettings& operator=(const CRegSettings&) = delete;

    virtual LONG Serialize(HKEY key, bool save, bool reset) = 0;
    virtual void OnBeforeSave() {}
    virtual void OnAfterLoad() {}

private:
    // Empty when the path does not fit any buffer; Load and Save then refuse, so the values
    // never land in the root key itself.
    template <class... Args>
    static std::wstring FormatKeyPath(const wchar_t* format, Args... args)
    {
        constexpr size_t kLargestPath = 32768;
        if (!format)
            return {};
        for (size_t size = 256; size <= kLargestPath; size *= 4)
        {
            std::vector<wchar_t> buffer(size);
            // Runtimes differ on truncation (-1 or the needed length): trust only a length that fits.
            const int written = std::swprintf(buffer.data(), size, format, args...);
            if (written >= 0 && static_cast<size_t>(written) < size)
                return std::wstring(buffer.data(), static_cast<size_t>(written));
        }
        return {};
    }

    std::wstring keyPath;
    HKEY rootKey = nullptr;
};

// Tolvane's own settings: the page shown last, "Auto Close" and the window placement text.
class CSettings : public CRegSettings
{
public:
    CSettings() = default;

    // The configuration file whose last page LastOpenedPage is, from the next Load or Save on.
    // Empty: the file beside the program, whose page is the "LastOpenedPage" value itself. Any
    // other file's is a value named after its full path under the "LastOpenedPages" subkey, so
    // that each file opens on its own page.
    void SetPageFile(std::wstring fullPath) { m_pageFile = std::move(fullPath); }

    DWORD LastOpenedPage = 0;
    DWORD ExitOnCommand = 0;
    std::wstring WindowPlacement;
    // How often the page file's buttons were started, under the "UseCounts" subkey: a binary
    // value named after the file's full path, or the subkey's default value for the file beside
    // the program. Written only when a start was counted; at most kMostCountedFiles files keep
    // counts, the one counted longest ago going first.
    CUseCounts UseCounts;
    static constexpr DWORD kMostCountedFiles = 100;

protected:
    LONG Serialize(HKEY key, bool save, bool reset) override;

private:
    LONG SavePage(HKEY key) const;
    DWORD LoadPage(HKEY key) const;
    LONG SaveCounts(HKEY key) const;
    CUseCounts LoadCounts(HKEY key) const;

    std::wstring m_pageFile;
};

// The one process-wide instance, loaded from the current user's key on first use.
CSettings& GetSettings();
