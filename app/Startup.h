#pragma once
#include <windows.h>
#include <memory>
#include "config/Config.h"

// The program's own full file name, however long.
std::wstring ProgramFileName();
// The file beside a program: its name with ".xml" in place of its extension.
std::wstring GetDefaultConfigPath(const std::wstring& programName);
// The configuration path: the argument when the command line has exactly one (else null),
// otherwise the file beside the program. Throws when it does not fit a path of the classic
// length, whichever it is.
std::wstring ChooseConfigPath(const wchar_t* argument, const std::wstring& programName);
// The same for this process's command line and program.
std::wstring GetConfigPath();
// Sets TOLVANE_DIR to the folder of the program (no trailing backslash but a drive root's)
// unless the variable already has a value, so a configuration can name files beside Tolvane
// wherever it is kept.
void SetTolvaneDir();
// The path made whole from the current folder in its long form, or as given where the system
// cannot make it whole: one name for every spelling of one file.
std::wstring WholePath(const std::wstring& path);
// The name the settings keep the last page of this configuration under: empty for the file
// beside the program, however the path spells it, else its full path.
std::wstring GetPageFile(const std::wstring& configPath);
// The window's title for a file named as GetPageFile names it: "Tolvane" beside the program,
// else "<file name> - Tolvane", so that the taskbar and Alt+Tab tell the files apart.
std::wstring WindowTitle(const std::wstring& pageFile);
// The whole process: returns the exit code (2 normal close, 0 no window of its own, -1 after the
// error box; a check's own codes after /check).
int StartTolvane(HINSTANCE instance, int showCommand);
