#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "commands/ProgramImage.h"
#include "config/CommandItem.h"
#include "framework/AppModule.h"
#include "framework/AsciiCase.h"
#include "framework/Handles.h"
#include "res/resource.h"

namespace
{

// Every attribute bit set: the shell looks at the item itself.
constexpr DWORD kAnyFileAttributes = 0xFFFFFFFF;

// A shared resource icon: the system keeps it, nobody destroys it.
HICON MissingTargetIcon()
{
    return ::LoadIconW(g_module.GetResourceInstance(), MAKEINTRESOURCEW(IDI_MISSING_TARGET));
}

// The program that opens an address's scheme, or empty. Web addresses without a handler of
// their own fall back on the web page's.
std::wstring AddressHandler(const std::wstring& scheme)
{
    std::vector<std::wstring> classes{scheme};
    const std::wstring lower = AsciiCase::ToLower(scheme);
    if (lower == L"http" || lower == L"https")
        classes.push_back(L".html");
    for (const std::wstring& name : classes)
    {
        wchar_t path[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        if (SUCCEEDED(::AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN | ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE,
                                          name.c_str(), L"open", path, &size)) &&
            ::PathFileExistsW(path))
            return path;
    }
    return std::wstring();
}

// The icons handed out to buttons, fetched once and destroyed at process exit. Many buttons
// may show the same picture and the page views never destroy icons, so the cache is their one
// owner. A target without an icon is remembered too. GetIcon may be called from any thread with
// COM, so every use goes through the lock; nothing here touches a window.
class CIconCache
{
public:
    // A program's first icon, one per program file; the red cross for a damaged one.
    HICON Program(const std::wstring& path)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return ProgramLocked(path);
    }

    // The icon of the program that opens an address's scheme, one per scheme; none without a
    // handler.
    HICON Address(const std::wstring& addressScheme)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const std::wstring scheme = AsciiCase::ToLower(addressScheme);
        auto known = m_schemes.find(scheme);
        if (known == m_schemes.end())
        {
            const std::wstring handler = AddressHandler(scheme);
            known = m_schemes.emplace(scheme, handler.empty() ? nullptr : ProgramLocked(handler)).first;
        }
        return known->second;
    }

    // The shell's icon for an item. Documents of one type share one picture, which the index
    // in the system's image list names: asking for the index is cheaper than making an icon,
    // and one icon then serves them all.
    HICON Shell(const std::wstring& path)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto known = m_shellItems.find(path);
        if (known != m_shellItems.end())
            return known->second;

        SHFILEINFOW info{};
        HICON icon = nullptr;
        if (::SHGetFileInfoW(path.c_str(), kAnyFileAttributes, &info, sizeof(info), SHGFI_SYSICONINDEX))
        {
            auto shared = m_shellPictures.find(info.iIcon);
            if (shared == m_shellPictures.end())
                shared = m_shellPictures.emplace(info.iIcon, CIconHandle(ShellIcon(path))).first;
            icon = shared->second;
        }
        else
        {
            m_owned.emplace_back(ShellIcon(path));
            icon = m_owned.back();
        }
        m_shellItems.emplace(path, icon);
        return icon;
    }

private:
    HICON ProgramLocked(const std::wstring& path)
    {
        // The file system ignores the case of A to Z, so one program file is one key.
        const std::wstring key = AsciiCase::ToLower(path);
        auto known = m_programs.find(key);
        if (known != m_programs.end())
            return known->second;
        HICON icon = MissingTargetIcon();
        if (IsSoundProgramImage(path))
        {
            m_owned.emplace_back(FirstProgramIcon(path));
            icon = m_owned.back();
        }
        m_programs.emplace(key, icon);
        return icon;
    }

    static HICON ShellIcon(const std::wstring& path)
    {
        SHFILEINFOW info{};
        if (!::SHGetFileInfoW(path.c_str(), kAnyFileAttributes, &info, sizeof(info), SHGFI_ICON))
            return nullptr;
        return info.hIcon;
    }

    static HICON FirstProgramIcon(const std::wstring& path)
    {
        HICON large = nullptr;
        if (::ExtractIconExW(path.c_str(), 0, &large, nullptr, 1) == 0)
            return nullptr;
        return large;
    }

    std::mutex m_lock;
    std::map<int, CIconHandle> m_shellPictures;
    std::list<CIconHandle> m_owned;
    // Not owned: one of the two above keeps each icon, or the system keeps the red cross.
    std::map<std::wstring, HICON> m_programs;
    std::map<std::wstring, HICON> m_schemes;
    std::map<std::wstring, HICON> m_shellItems;
};

CIconCache& Icons()
{
    static CIconCache cache;
    return cache;
}

}  // namespace

HICON CCommandItem::GetIcon() const
{
    switch (m_kind)
    {
    case ShellItem:
    {
        if (IsAddress())
            return Icons().Address(Scheme());
        if (m_command.empty())
            return nullptr;
        // The path itself: a document written in quotes is still that document.
        const std::wstring path = TargetPath();
        return path.empty() ? MissingTargetIcon() : Icons().Shell(path);
    }
    case ProgramItem:
    {
        const std::wstring path = TargetPath();
        return path.empty() ? MissingTargetIcon() : Icons().Program(path);
    }
    default:
        return nullptr;
    }
}
