#pragma once
#include <windows.h>
#include <string>

// Opens the configuration file in the editor the user has for its type (the shell's "edit"
// verb), or in Notepad when the type has none; a box owned by `owner` says why when neither
// can open it.
void EditConfiguration(HWND owner, const std::wstring& path);
