#pragma once
// An entry's picture as the icon cache gives it to a page, waited for (about ten seconds at
// most) instead of being told by a message.
#include <windows.h>
#include "icons/IconCache.h"
#include "config/CommandItem.h"

// At the system's icon size unless told otherwise: a page's at 96 DPI.
inline HICON IconOf(const CCommandItem& item, int size = ::GetSystemMetrics(SM_CXICON))
{
    HICON icon = nullptr;
    for (int i = 0; i < 5000 && !IconCache::Find(item, size, nullptr, 0, &icon); ++i)
        ::Sleep(2);
    return icon;
}
