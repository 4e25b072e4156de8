#pragma once
// What the shell makes, made for a test: shortcut files and the block of paths a drop of files
// carries. Apart from the tests that use them: the shell's headers declare a name the
// configuration's headers use too.
#include <windows.h>
#include <string>
#include <vector>

// Writes a shortcut (.lnk) at `path`; false when the shell cannot.
bool WriteShortcut(const std::wstring& path, const std::wstring& target, const std::wstring& arguments,
                   const std::wstring& folder, const std::wstring& icon, int iconIndex);

// The paths as the shell hands them to a window in WM_DROPFILES; the receiver frees it.
HGLOBAL DropOf(const std::vector<std::wstring>& paths);
