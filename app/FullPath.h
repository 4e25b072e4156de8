#pragma once
#include <string>

// The path made whole from the current folder, in its long form where the file exists, so that
// every spelling of one file gives one name; the path as given when the system cannot.
std::wstring FullPath(const std::wstring& path);
