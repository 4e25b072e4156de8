#include <windows.h>
#include <shellapi.h>
#include <list>
#include <map>
#include <string>
#include "config/CommandItem.h"
#include "framework/AppModule.h"
#include "framework/Handles.h"
#include "res/resource.h"

namespace
{

// Every attribute bit set: the shell looks at the item itself.
constexpr DWORD kAnyFileAttributes = 0xFFFFFFFF;

// The icons handed out to buttons, fetched once and destroyed at process exit. Many buttons
// may show the same picture and the page views never destroy icons, so the cache is their one
// owner. A target without an icon is remembered too.
class CIconCache
{
public:
    // A program's first icon, one per program file.
    HICON Program(const std::wstring& path)
    {
        auto found = m_programs.find(path);
        if (found == m_programs.end())
            found = m_programs.emplace(path, CIconHandle(FirstProgramIcon(path))).first;
        return found->second;
    }

    // The shell's icon for an item. Documents of one type share one picture, which the index
    // in the system's image list names: asking for the index is cheaper than making an icon,
    // and one icon then serves them all.
    HICON Shell(const std::wstring& path)
    {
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
            m_unindexed.emplace_back(ShellIcon(path));
            icon = m_unindexed.back();
        }
        m_shellItems.emplace(path, icon);
        return icon;
    }

private:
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

    std::map<std::wstring, CIconHandle> m_programs;
    std::map<int, CIconHandle> m_shellPictures;
    std::list<CIconHandle> m_unindexed;
    std::map<std::wstring, HICON> m_shellItems;  // not owned: one of the two above keeps it
};

CIconCache& Icons()
{
    static CIconCache cache;
    return cache;
}

}  // namespace

HICON CCommandItem::GetIcon() const
{
    // A shared resource icon: the system keeps it, nobody destroys it.
    if (!Exists())
        return ::LoadIconW(g_module.GetResourceInstance(), MAKEINTRESOURCEW(IDI_MISSING_TARGET));
    switch (m_kind)
    {
    case ShellItem:
        return Icons().Shell(m_operand);
    case ProgramItem:
        return Icons().Program(m_program);
    default:
        return nullptr;
    }
}
