#include "views/CommandMenu.h"
#include <windowsx.h>
#include <string>
#include "icons/IconCache.h"
#include "commands/Launch.h"
#include "config/CommandItem.h"
#include "framework/Clipboard.h"
#include "framework/Handles.h"

namespace
{

enum MenuCommand : UINT
{
    kOpen = 1,
    kRunAsAdministrator,
    kOpenFileLocation,
    kCopyCommand,
};

// Where a menu asked for by the keyboard opens: over the button's icon, by its left edge.
constexpr int kKeyboardMenuInset = 16;

void CopyCommand(HWND owner, const CCommandItem& item)
{
    if (!CopyToClipboard(owner, CommandLineOf(item)))
        ::MessageBoxW(::GetAncestor(owner, GA_ROOT),
                      L"The command could not be copied: another program is using the clipboard. Try again in a moment.",
                      L"Tolvane", MB_ICONWARNING);
}

POINT MenuPoint(HWND button, LPARAM where)
{
    if (where != -1)
        return POINT{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    RECT rect{};
    ::GetWindowRect(button, &rect);
    return POINT{rect.left + kKeyboardMenuInset, rect.top + (rect.bottom - rect.top) / 2};
}

}  // namespace

bool ShowCommandMenu(HWND button, const CCommandItem& item, LPARAM where)
{
    const CMenuHandle menu(::CreatePopupMenu());
    if (!menu)
        return false;
    ::AppendMenuW(menu, MF_STRING, kOpen, L"&Open");
    if (item.m_kind == ProgramItem)
        ::AppendMenuW(menu, MF_STRING, kRunAsAdministrator, L"Run as &administrator");
    // Greyed only when the target is known to be missing: the menu never waits for the file
    // system (a share that does not answer would hold the window).
    std::wstring target;
    const bool missing = IconCache::KnownTarget(item, &target) && target.empty();
    if (!item.IsAddress())
        ::AppendMenuW(menu, MF_STRING | (missing ? MF_GRAYED : 0), kOpenFileLocation, L"Open f&ile location");
    ::AppendMenuW(menu, MF_STRING, kCopyCommand, L"&Copy command");
    ::SetMenuDefaultItem(menu, kOpen, FALSE);

    const POINT at = MenuPoint(button, where);
    const HWND owner = ::GetParent(button);
    switch (::TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, owner, nullptr))
    {
    case kOpen:
        return item.Launch(button);
    case kRunAsAdministrator:
        return LaunchAsAdministrator(item, button);
    case kOpenFileLocation:
        OpenFileLocation(item, button);
        return false;
    case kCopyCommand:
        CopyCommand(owner, item);
        return false;
    default:
        return false;  // dismissed
    }
}
