#pragma once
#include "config/Config.h"

// Creates and shows the main dialog and runs the message loop; returns the loop's exit code,
// or 0 when the dialog cannot be created.
int Run(CConfig& config, int showCommand);
