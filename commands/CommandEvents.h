#pragma once
#include "events/Event.h"

// Fired after each successful launch. Built on the first call, so it exists before anyone
// connects, and destroyed at process exit, after the main dialog and its connections are gone.
Event<>& CommandExecuted();
