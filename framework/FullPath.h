#pragma once
#include <string>

// The path made whole from the current folder, in its long form where the file exists, so that
// every spelling of one file gives one name; empty when the system cannot make it whole.
std::wstring FullPath(const std::wstring& path);
