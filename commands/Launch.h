#pragma once
#include <windows.h>
#include <string>

// Takes a launch result as the shell counts it: above 32 is success (true); anything else is a
// failure (false), with the launch error box shown first when the code is a known one.
bool ReportLaunchResult(INT_PTR result, const std::wstring& text);

// Shows the launch error box for a known system error code, with `text` (the entry's file) in
// its message; an unknown code shows nothing. Returns once the box is closed.
void ReportLaunchError(DWORD error, const std::wstring& text);
