#pragma once
#include <optional>
#include <string>

// What a shortcut file (.lnk) starts, as it is written in it.
struct CShortcut
{
    // As written: a path through %ProgramFiles% stays one.
    std::wstring target;
    std::wstring arguments;
    std::wstring folder;  // the start folder; empty: none
    // The shortcut's own picture; an empty path: its target's.
    std::wstring iconPath;
    int iconIndex = 0;
};

// The shortcut at `path`, or nothing when it cannot be read or starts what a command cannot
// say: a target outside the file system, an installer's shortcut (whose target is the
// installer's cache), or one that runs as administrator. Needs COM on the calling thread.
std::optional<CShortcut> ReadShortcut(const std::wstring& path);
