#pragma once
#include <windows.h>

class CCommandItem;

// The pictures of the entries of every page: one icon handle per distinct picture and size,
// none copied per entry. The cache owns what it hands out: a page draws an icon in the paint
// that found it and keeps no copy, since an icon no page needs may be released.
namespace IconCache
{
// The entry's picture at `size` pixels square when it is known: true, with `*icon` set (null
// for an entry without a picture). Otherwise false: it is being fetched, and `notify` is posted
// `message` (wParam and lParam 0) once it is known.
bool Find(const CCommandItem& item, int size, HWND notify, UINT message, HICON* icon);
}
