#pragma once
// What the boxes of a load say, when Tolvane starts and when it reads the file again.
#include <exception>
#include <string>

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
}
