#include <windows.h>
#include <shellapi.h>
#include <map>
#include <string>
#include <utility>
#include "config/CommandItem.h"
#include "framework/AppModule.h"
#include "framework/Handles.h"
#include "res/resource.h"

namespace
{

// Every attribute bit set: the shell looks at the item itself.
constexpr DWORD kAnyFileAttributes = 0xFFFFFFFF;

// The icons handed out to buttons, one per distinct target, fetched once and destroyed at
// process exit. Many buttons may show the same target and the page views never destroy
// icons, so the cache is their one owner. A target without an icon is remembered too.
class CIconCache
{
public:
    template <class Fetch>
    HICON Get(int32_t kind, const std::wstring& path, Fetch fetch)
    {
        auto key = std::make_pair(kind, path);
        auto found = m_icons.find(key);
        if (found == m_icons.end())
            found = m_icons.emplace(std::move(key), CIconHandle(fetch(path))).first;
        return found->second;
    }

private:
    std::map<std::pair<int32_t, std::wstring>, CIconHandle> m_icons;
};

CIconCache& Icons()
{
    static CIconCache cache;
    return cache;
}

HICON ShellIcon(const std::wstring& path)
{
    SHFILEINFOW info{};
    if (!::SHGetFileInfoW(path.c_str(), kAnyFileAttributes, &info, sizeof(info), SHGFI_ICON))
        return nullptr;
    return info.hIcon;
}

HICON FirstProgramIcon(const std::wstring& path)
{
    HICON large = nullptr;
    if (::ExtractIconExW(path.c_str(), 0, &large, nullptr, 1) == 0)
        return nullptr;
    return large;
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
        return Icons().Get(m_kind, m_operand, ShellIcon);
    case ProgramItem:
        return Icons().Get(m_kind, m_program, FirstProgramIcon);
    default:
        return nullptr;
    }
}
