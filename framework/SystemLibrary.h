#pragma once
#include <windows.h>

// A library of the system's by its file name ("uxtheme.dll"): the one loaded already; the one
// the program's manifest takes from the system's side-by-side store (the common controls of
// version 6); or the one in the system folder, loaded now and kept for the process's life.
// Never one of that name found elsewhere (beside the program, in the current folder). Null
// when the system has none.
HMODULE SystemLibrary(const wchar_t* name);
