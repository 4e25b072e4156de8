#pragma once
#include <windows.h>

class CCommandItem;

// The menu of a command button: "Open" (the default, the same as a click), "Run as
// administrator" (programs only), "Open file location" (not for addresses; greyed when the
// target is not on disk) and "Copy command" (the command as it runs). Shown at the screen
// point a WM_CONTEXTMENU carries, or beside the button when the keyboard asked for it (-1).
// Returns once the chosen item has been carried out: true when it started the command.
bool ShowCommandMenu(HWND button, const CCommandItem& item, LPARAM where);
