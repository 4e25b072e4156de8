#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <string_view>

class CTextArena;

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
//
// Its texts are kept once, side by side: the program and the arguments are parts of the
// command. An entry of a document keeps them in the document's arena, and is valid while the
// document is; a copy keeps its own.
class CCommandItem
{
public:
    // Classifies a button from its caption and its command, definitions and environment
    // already substituted and apostrophes already quotes. `folder`, when not empty, is the
    // folder the entry starts in; `icon` its own picture.
    CCommandItem(std::wstring_view caption, std::wstring_view command, std::wstring_view folder = std::wstring_view(),
                 const CIconLocation& icon = CIconLocation());
    // The same, its texts kept in `texts`, which must outlive it.
    CCommandItem(CTextArena& texts, std::wstring_view caption, std::wstring_view command, std::wstring_view folder,
                 const CIconLocation& icon);
    // A separator (from "Separator" or "Space"), titled or not.
    static CCommandItem Separator(std::wstring_view title);
    static CCommandItem Separator(CTextArena& texts, std::wstring_view title);
    // Whether a command, as the constructor takes it, makes an address.
    static bool IsAddressCommand(const std::wstring& command);

    CCommandItem(const CCommandItem& other);
    CCommandItem& operator=(const CCommandItem& other);
    CCommandItem(CCommandItem&& other) noexcept;
    CCommandItem& operator=(CCommandItem&& other) noexcept;
    ~CCommandItem();

    // The caption, or the separator's title.
    std::wstring_view Name() const { return {m_text, m_nameLength}; }
    // The command as it runs, program part with backslashes; empty for separators.
    std::wstring_view Command() const { return {m_text + m_nameLength + 1, m_commandLength}; }
    // ProgramItem: the program file as written, backslashes, no quotes.
    std::wstring_view Program() const { return Command().substr(m_programStart, m_programLength); }
    // ProgramItem: the arguments as written (leading blank); ShellItem: the command. Its end
    // is the command's: data() is a null-terminated text.
    std::wstring_view Operand() const { return Command().substr(m_operandStart); }
    // The start folder; empty: Tolvane's own current folder. Null-terminated.
    std::wstring_view Folder() const { return {m_text + m_nameLength + m_commandLength + 2, m_folderLength}; }
    // The button's own picture; an empty path: the target's.
    std::wstring_view IconPath() const { return {m_text + m_nameLength + m_commandLength + m_folderLength + 3, m_iconLength}; }
    int IconIndex() const { return m_iconIndex; }
    CIconLocation Icon() const { return CIconLocation{std::wstring(IconPath()), m_iconIndex}; }

    // A shell item that is an address (a scheme such as "https:" or "mailto:"), not a file.
    bool IsAddress() const { return m_schemeLength != 0; }
    // An address's scheme without its colon ("https"), as written; empty for anything else.
    std::wstring_view Scheme() const { return Command().substr(m_schemeStart, m_schemeLength); }
    // The file or folder on disk that the entry starts; a program named without a folder is
    // looked up where the shell finds it. Empty when there is none: missing, an address, a
    // separator.
    std::wstring TargetPath() const;
    // Whether the entry's target exists; separators and addresses always do.
    bool Exists() const;
    // What Exists asks of the file system: entries with the same one have the same answer, so
    // many buttons of one program look for it once. A program and a document of the same text
    // are looked for differently; an empty text asks nothing.
    struct Question
    {
        bool program;
        std::wstring_view text;
    };
    Question ExistenceQuestion() const;

    // Starts the entry; reports a known failure in a box owned by `owner`'s top-level window,
    // fires CommandExecuted on success. True when it started. Defined in commands/Launch.cpp.
    bool Launch(HWND owner = nullptr) const;

    int32_t m_kind = SeparatorItem;

private:
    CCommandItem() = default;
    CCommandItem(CTextArena* texts, std::wstring_view caption, std::wstring_view command, std::wstring_view folder,
                 const CIconLocation& icon);
    // Keeps the texts, side by side, in `texts` or (null) in a block of its own; the command's
    // slashes before `slashesEnd` and the folder's become backslashes.
    void Keep(CTextArena* texts, std::wstring_view name, std::wstring_view command, size_t slashesEnd,
              std::wstring_view folder, std::wstring_view icon);
    size_t TextLength() const { return m_nameLength + m_commandLength + m_folderLength + m_iconLength + 4; }

    const wchar_t* m_text = kNoText;  // name, command, folder and icon path, each null-terminated
    bool m_ownsText = false;
    uint32_t m_nameLength = 0;
    uint32_t m_commandLength = 0;
    uint32_t m_folderLength = 0;
    uint32_t m_iconLength = 0;
    uint32_t m_programStart = 0, m_programLength = 0;  // in the command
    uint32_t m_operandStart = 0;                       // in the command, to its end
    uint32_t m_schemeStart = 0, m_schemeLength = 0;    // in the command
    int32_t m_iconIndex = 0;

    static const wchar_t kNoText[4];  // four empty texts
};
