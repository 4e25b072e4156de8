#pragma once
#include <windows.h>
#include <string>

// Puts `text` on the clipboard as Unicode text, in place of what was there; true when it is
// there. Another program may hold the clipboard for a moment (clipboard history, a remote
// desktop): it is asked for again for about half a second before this gives up.
bool CopyToClipboard(HWND owner, const std::wstring& text);
