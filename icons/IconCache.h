#pragma once
#include <windows.h>
#include <string>

class CCommandItem;
class CConfig;

// The pictures of the entries of every page: one icon handle per distinct picture and size,
// none copied per entry. The cache owns what it hands out: a page draws an icon in the paint
// that found it and keeps no copy, since an icon no page needs may be released.
//
// Pictures are fetched on a worker thread of the cache's own, started by the first request
// (unless held, see HoldWorker), so that a slow disk or share never holds a window: the most
// recently asked first. Past a bound of distinct pictures, the least recently drawn are
// released, and fetched again when drawn.
namespace IconCache
{
// The entry's picture at `size` pixels square when it is known: true, with `*icon` set (null
// for an entry without a picture). Otherwise false: it is being fetched, and `notify` is posted
// `message` (wParam and lParam 0) once it is known. Never waits for the file system.
bool Find(const CCommandItem& item, int size, HWND notify, UINT message, HICON* icon);

// Whether the entry's target has been looked for (its picture's fetch does it): true, with
// `*path` the file or folder the entry starts, empty when it is missing (or for an address).
// False while not yet known. Never waits for the file system.
bool KnownTarget(const CCommandItem& item, std::wstring* path);

// After a reload, once the old document's pages are gone: releases the pictures and what is
// known of the entries the new document does not hold.
void KeepOnly(const CConfig& document);

// While held, requests wait without starting the worker, so that its thread and the libraries
// it loads do not share the first paint's time; let go, it starts for what is waiting. Not held
// unless asked.
void HoldWorker(bool hold);

// Ends the worker: the fetch in progress is given a moment to finish, what is waiting is
// dropped, and the icons are released. A later Find starts afresh. Done at exit too.
void Shutdown();
}
