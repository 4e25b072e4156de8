#pragma once
// What the boxes of a load say, when Tolvane starts and when it reads the file again.
#include <cstddef>
#include <exception>
#include <string>
#include "config/LoadReport.h"

namespace LoadMessages
{
// How the warning of a file not read whole ends: at start; after a reload that shows what was
// read; after one that keeps the pages shown.
extern const wchar_t kOpensWithWhatWasRead[];
extern const wchar_t kShowsWhatWasRead[];
extern const wchar_t kKeepsThePagesShown[];

// A refused load as the error box tells it: the message and, for a file that holds something
// refused, where, on a line of its own.
std::wstring FailureText(const std::exception& error);

// The line above the list of what a load left out of `file`, `count` elements.
std::wstring LeftOutSummary(const std::wstring& file, size_t count);

// The box of a reload that found no page in the file, which keeps the pages shown: how to
// write one, and what else the load has to tell.
std::wstring NoPagesText(const CLoadReport& report);
}
