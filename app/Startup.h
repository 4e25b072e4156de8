#pragma once
#include <windows.h>
#include <memory>
#include "config/Config.h"

// Finds the configuration path: the single argument when there is exactly one, otherwise the
// program's own path with ".xml". Throws when the argument does not fit a path.
std::wstring GetConfigPath();
// Sets TOLVANE_DIR to the folder of the program (no trailing backslash) unless the variable
// already has a value, so a configuration can name files beside Tolvane wherever it is kept.
void SetTolvaneDir();
// Loads the configuration document from GetConfigPath().
std::unique_ptr<CConfig> LoadConfig();
// The whole process: returns the exit code (2 normal close, 0 no window, -1 after the error box).
int StartTolvane(HINSTANCE instance, int showCommand);
