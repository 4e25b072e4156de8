#include "views/CommandMenu.h"
#include <windowsx.h>
#include <cstring>
#include <string>
#include "icons/IconCache.h"
#include "commands/Launch.h"
#include "config/CommandItem.h"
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

using CGlobalMemory = CUniqueHandle<HGLOBAL, &::GlobalFree>;

// The text in moveable global memory, as the clipboard takes it; none when out of memory.
CGlobalMemory GlobalText(const std::wstring& text)
{
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    CGlobalMemory memory(::GlobalAlloc(GMEM_MOVEABLE, bytes));
    void* data = memory ? ::GlobalLock(memory) : nullptr;
    if (!data)
        return {};
    std::memcpy(data, text.c_str(), bytes);
    ::GlobalUnlock(memory);
    return memory;
}

// Another program may hold the clipboard for a moment (clipboard history, a remote desktop):
// it is asked for again for about half a second.
constexpr int kClipboardAttempts = 20;
constexpr DWORD kClipboardRetryMs = 25;

bool OpenClipboardSoon(HWND owner)
{
    for (int attempt = 0; attempt < kClipboardAttempts; ++attempt)
    {
        if (::OpenClipboard(owner))
            return true;
        ::Sleep(kClipboardRetryMs);
    }
    return false;
}

// True when the text is on the clipboard.
bool CopyToClipboard(HWND owner, const std::wstring& text)
{
    CGlobalMemory memory = GlobalText(text);
    if (!memory || !OpenClipboardSoon(owner))
        return false;
    const auto close = ScopeExit([] { ::CloseClipboard(); });
    if (!::EmptyClipboard() || !::SetClipboardData(CF_UNICODETEXT, memory))
        return false;
    // Once the clipboard has taken the memory, it frees it.
    memory.Detach();
    return true;
}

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
