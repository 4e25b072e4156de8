#pragma once
#include <chrono>
#include <vector>
#include "config/CommandItem.h"

// How long a load waits for the file system's answers; an unreachable share would otherwise
// hold the start for the network's timeout.
constexpr std::chrono::milliseconds kExistenceDeadline{2000};

// Whether each entry's target exists (CCommandItem::Exists), asked on threads of their own:
// the entries of one drive or share in turn, drives and shares side by side, so that one that
// does not answer holds back only its own. Waits at most `deadline` for all; an entry not
// answered by then counts as existing, so nothing is lost to a slow disk. Checks still running
// then end on their own, with copies of what they ask: the entries may go once this returns.
// Entries that ask the same (CCommandItem::ExistenceQuestion) are asked once.
std::vector<bool> CheckExistence(const std::vector<const CCommandItem*>& items,
                                 std::chrono::milliseconds deadline = kExistenceDeadline);
