#include "views/CommandMenu.h"
#include <windowsx.h>
#include <cstring>
#include <string>
#include <utility>
#include "commands/Launch.h"
#include "config/CommandItem.h"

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

class CMenuHandle
{
public:
    CMenuHandle() : m_menu(::CreatePopupMenu()) {}
    ~CMenuHandle() { if (m_menu) ::DestroyMenu(m_menu); }
    CMenuHandle(const CMenuHandle&) = delete;
    CMenuHandle& operator=(const CMenuHandle&) = delete;
    operator HMENU() const { return m_menu; }

private:
    HMENU m_menu;
};

// Global memory that is freed unless the clipboard has taken it over.
class CGlobalText
{
public:
    explicit CGlobalText(const std::wstring& text)
        : m_memory(::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t)))
    {
        if (void* data = m_memory ? ::GlobalLock(m_memory) : nullptr)
        {
            std::memcpy(data, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
            ::GlobalUnlock(m_memory);
        }
        else if (m_memory)
        {
            ::GlobalFree(std::exchange(m_memory, nullptr));
        }
    }
    ~CGlobalText() { if (m_memory) ::GlobalFree(m_memory); }
    CGlobalText(const CGlobalText&) = delete;
    CGlobalText& operator=(const CGlobalText&) = delete;
    HGLOBAL Get() const { return m_memory; }
    void HandOver() { m_memory = nullptr; }

private:
    HGLOBAL m_memory;
};

class CClipboardScope
{
public:
    explicit CClipboardScope(HWND owner) : m_open(::OpenClipboard(owner) != FALSE) {}
    ~CClipboardScope() { if (m_open) ::CloseClipboard(); }
    CClipboardScope(const CClipboardScope&) = delete;
    CClipboardScope& operator=(const CClipboardScope&) = delete;
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

void CopyToClipboard(HWND owner, const std::wstring& text)
{
    CGlobalText memory(text);
    if (!memory.Get())
        return;
    CClipboardScope clipboard(owner);
    if (clipboard.IsOpen() && ::EmptyClipboard() && ::SetClipboardData(CF_UNICODETEXT, memory.Get()))
        memory.HandOver();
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

void ShowCommandMenu(HWND button, const CCommandItem& item, LPARAM where)
{
    CMenuHandle menu;
    if (!menu)
        return;
    ::AppendMenuW(menu, MF_STRING, kOpen, L"&Open");
    if (item.m_kind == ProgramItem)
        ::AppendMenuW(menu, MF_STRING, kRunAsAdministrator, L"Run as &administrator");
    if (!item.IsAddress())
        ::AppendMenuW(menu, MF_STRING | (item.TargetPath().empty() ? MF_GRAYED : 0), kOpenFileLocation,
                      L"Open f&ile location");
    ::AppendMenuW(menu, MF_STRING, kCopyCommand, L"&Copy command");
    ::SetMenuDefaultItem(menu, kOpen, FALSE);

    const POINT at = MenuPoint(button, where);
    const HWND owner = ::GetParent(button);
    switch (::TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, owner, nullptr))
    {
    case kOpen:
        item.Launch(button);
        break;
    case kRunAsAdministrator:
        LaunchAsAdministrator(item, button);
        break;
    case kOpenFileLocation:
        OpenFileLocation(item, button);
        break;
    case kCopyCommand:
        CopyToClipboard(owner, CommandLineOf(item));
        break;
    default:
        break;  // dismissed
    }
}
