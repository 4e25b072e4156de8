#pragma once
#include <functional>
#include "framework/Handles.h"

// Runs `work` on a thread of the system's own, which nobody need wait for: it may outlive its
// starter and end on its own (a check held by a share that does not answer). Answers the
// thread's handle, to wait on or let go; empty when no thread could be had, and `work` then
// never runs. `work` must not throw.
//
// Not a std::thread: MinGW's thread library recycles the record of a detached thread that ends
// while it is detached, and a thread made next can then start without its work, or be joined
// as another and never return. A thread of the system's own keeps no such record.
CHandle StartSystemThread(std::function<void()> work);
