#pragma once
// `Tolvane.exe /check FILE [/computer NAME]`: reads the file as Tolvane would on that computer
// and prints every message of the load where it was started from, opening no window and
// storing nothing: a way to check one file kept for many computers from a script.
#include <optional>
#include <string>
#include <vector>

struct CheckRequest
{
    std::wstring file;      // empty when the command line does not say which
    std::wstring computer;  // empty: this computer
};

// The check the arguments ask for (those after the program's name), or none when they do not
// begin with /check.
std::optional<CheckRequest> CheckRequested(const std::vector<std::wstring>& arguments);

// What a check prints, and the exit code it ends with.
struct CheckOutcome
{
    enum ExitCode
    {
        kNothingLeftOut = 0,
        kSomethingLeftOut = 1,
        kNotRead = 2,  // the file, or the command line
    };
    std::wstring text;  // lines ended by "\n"
    int exitCode = kNotRead;
};

CheckOutcome CheckConfiguration(const CheckRequest& request);

// Prints the text where the process's output goes (a file, a pipe or a device such as NUL it was
// given), else on the console of the program that started it; nowhere when there is neither.
void PrintForCheck(const std::wstring& text);
