#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

enum CommandKind : int32_t
{
    SeparatorItem = 1,
    ProgramItem = 2,
    ShellItem = 3,
};

// One entry of a command page: a button (a program with arguments, or a shell item) or a
// separator. A plain value.
class CCommandItem
{
public:
    // Classifies a button from its caption and its normalised command.
    CCommandItem(std::wstring caption, std::wstring command);
    // A separator (from "Separator" or "Space"), titled or not.
    static CCommandItem Separator(std::wstring title);

    // Whether the entry's file or folder exists; separators always do.
    bool Exists() const;

    // The icon for the entry's button, or null. Lives in commands/.
    HICON GetIcon() const;
    // Starts the entry; reports a known failure in a box, fires CommandExecuted on success.
    // Lives in commands/.
    void Launch() const;

    int32_t m_kind = SeparatorItem;
    std::wstring m_name;     // caption, or separator title
    std::wstring m_command;  // normalised command as written; empty for separators
    std::wstring m_program;  // ProgramItem: the program file, lower-cased
    std::wstring m_operand;  // ProgramItem: arguments (lower-cased, leading blank); ShellItem: the command

private:
    CCommandItem() = default;
};
