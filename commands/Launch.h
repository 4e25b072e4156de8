#pragma once
#include <windows.h>
#include <shellapi.h>
#include <string>

class CCommandItem;

// The command as it will run: a program's path (quoted when it holds a blank) and its
// arguments, or a shell item's text.
std::wstring CommandLineOf(const CCommandItem& item);

// Starts a program entry with an administrator's rights (the shell's "runas" verb), otherwise
// as CCommandItem::Launch does: an error box on failure, CommandExecuted on success. True when
// it started.
bool LaunchAsAdministrator(const CCommandItem& item, HWND owner);

// Opens the folder that holds the entry's target in Explorer, with the target selected. False,
// and nothing opened, when the target is not on disk (an address, a missing file).
bool OpenFileLocation(const CCommandItem& item, HWND owner);

// The shell call every start goes through. A scope puts another function in its place for its
// lifetime, so that what reaches the shell can be seen without starting anything.
using ShellExecuteFunction = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);

class CShellExecuteScope
{
public:
    explicit CShellExecuteScope(ShellExecuteFunction function);
    ~CShellExecuteScope();
    CShellExecuteScope(const CShellExecuteScope&) = delete;
    CShellExecuteScope& operator=(const CShellExecuteScope&) = delete;

private:
    ShellExecuteFunction m_previous;
};
