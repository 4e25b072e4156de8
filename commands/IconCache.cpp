#include "commands/IconCache.h"
#include "config/CommandItem.h"

// For now every picture is known at once: fetched on the caller's thread at the system's size.
bool IconCache::Find(const CCommandItem& item, int, HWND, UINT, HICON* icon)
{
    *icon = item.GetIcon();
    return true;
}
