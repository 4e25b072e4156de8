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

// Where a button's own picture is: a file (an icon, or a program or library that holds icons)
// and which picture of it, as a shortcut names its icon. An empty path: the target's own icon.
struct CIconLocation
{
    std::wstring path;
    int index = 0;  // the picture's place in the file; negative: minus its resource identifier

    // From the text of an icon attribute, definitions and environment variables put in:
    // C:\Tools\git.ico, or C:\Tools\tools.dll,3 (the file, a comma and the index). Forward
    // slashes become backslashes; blanks and quotes around the file's name go.
    static CIconLocation Parse(const std::wstring& text);
};

// One entry of a command page: a button (a program with arguments, or a shell item) or a
// separator. A plain value: the data and its classification live here; its window-side
// behaviour, Launch, is defined in commands/Launch.cpp, and its picture comes from the icon
// cache (icons/IconCache.h), since this layer knows no windows.
class CCommandItem
{
public:
    // Classifies a button from its caption and its command, definitions and environment
    // already substituted and apostrophes already quotes. `folder`, when not empty, is the
    // folder the entry starts in.
    CCommandItem(std::wstring caption, std::wstring command, std::wstring folder = std::wstring());
    // A separator (from "Separator" or "Space"), titled or not.
    static CCommandItem Separator(std::wstring title);
    // Whether a command, as the constructor takes it, makes an address.
    static bool IsAddressCommand(const std::wstring& command);

    // A shell item that is an address (a scheme such as "https:" or "mailto:"), not a file.
    bool IsAddress() const { return !m_scheme.empty(); }
    // An address's scheme without its colon ("https"), as written; empty for anything else.
    const std::wstring& Scheme() const { return m_scheme; }
    // The file or folder on disk that the entry starts; a program named without a folder is
    // looked up where the shell finds it. Empty when there is none: missing, an address, a
    // separator.
    std::wstring TargetPath() const;
    // Whether the entry's target exists; separators and addresses always do.
    bool Exists() const;
    // What Exists asks of the file system, as a text: entries with the same one have the same
    // answer, so many buttons of one program look for it once.
    std::wstring ExistenceQuestion() const;

    // Starts the entry; reports a known failure in a box owned by `owner`'s top-level window,
    // fires CommandExecuted on success. True when it started. Defined in commands/Launch.cpp.
    bool Launch(HWND owner = nullptr) const;

    int32_t m_kind = SeparatorItem;
    std::wstring m_name;     // caption, or separator title
    std::wstring m_command;  // the command as it runs, program part with backslashes; empty for separators
    std::wstring m_program;  // ProgramItem: the program file as written, backslashes, no quotes
    std::wstring m_operand;  // ProgramItem: arguments as written (leading blank); ShellItem: the command
    std::wstring m_folder;   // the start folder; empty: Tolvane's own current folder
    CIconLocation m_icon;    // the button's own picture; empty path: the target's

private:
    CCommandItem() = default;

    std::wstring m_scheme;  // decided when the command is classified
};
