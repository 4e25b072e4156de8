#include "app/ButtonLine.h"
#include <windows.h>
#include <algorithm>
#include "app/Shortcut.h"
#include "config/CommandItem.h"
#include "framework/AsciiCase.h"
#include "framework/FilledText.h"
#include "framework/Handles.h"
#include "framework/NumberText.h"

namespace
{
bool EndsWith(const std::wstring& text, const wchar_t* end)
{
    const size_t length = wcslen(end);
    return text.size() >= length && AsciiCase::Equal(text.data() + text.size() - length, length, end, length);
}

// Where the reader would end a program's path: the first ".exe" followed by a blank.
size_t ProgramEnd(const std::wstring& text)
{
    const std::wstring lower = AsciiCase::ToLower(text);
    const size_t at = lower.find(L".exe ");
    return at == std::wstring::npos ? at : at + 4;
}

std::wstring FileNameOf(const std::wstring& path)
{
    std::wstring trimmed = path;
    while (trimmed.size() > 3 && trimmed.back() == L'\\')
        trimmed.pop_back();
    const size_t slash = trimmed.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? trimmed : trimmed.substr(slash + 1);
    // A drive's root is named after its letter.
    if (name.empty() || (trimmed.size() <= 3 && trimmed.size() >= 2 && trimmed[1] == L':'))
        name = trimmed.substr(0, 2);
    return name;
}

// The caption: the name Explorer shows, without the extension of a shortcut or a program.
std::wstring CaptionOf(const std::wstring& path, bool folder)
{
    std::wstring name = FileNameOf(path);
    if (!folder)
    {
        for (const wchar_t* extension : {L".lnk", L".url", L".exe"})
        {
            if (EndsWith(name, extension) && name.size() > wcslen(extension))
            {
                name.resize(name.size() - wcslen(extension));
                break;
            }
        }
    }
    return name;
}

// The environment variable whose value is the longest folder that holds `path` past its last
// apostrophe, as "%NAME%" with the rest of the path; empty when none does.
std::wstring ThroughVariable(const std::wstring& path)
{
    const size_t apostrophe = path.rfind(L'\'');
    std::wstring best;
    size_t bestLength = 0;
    wchar_t* block = ::GetEnvironmentStringsW();
    if (!block)
        return best;
    const auto free = ScopeExit([block] { ::FreeEnvironmentStringsW(block); });
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1)
    {
        const wchar_t* equals = wcschr(entry + 1, L'=');  // "=C:" entries start with one
        if (!equals || entry[0] == L'=')
            continue;
        const std::wstring name(entry, equals);
        std::wstring value(equals + 1);
        while (value.size() > 3 && value.back() == L'\\')
            value.pop_back();
        const bool atFolder = path.size() == value.size() || (path.size() > value.size() && path[value.size()] == L'\\');
        if (value.size() <= apostrophe || value.size() <= bestLength || !atFolder || name.find(L'%') != std::wstring::npos ||
            name.find(L'\'') != std::wstring::npos || !AsciiCase::Equal(path.data(), value.size(), value.data(), value.size()))
            continue;
        best = L"%" + name + L"%" + path.substr(value.size());
        bestLength = value.size();
    }
    return best;
}

struct CWritten
{
    std::wstring text;
    bool exact;
};

// What a path names in a command or a start folder.
enum class PathKind
{
    Program,   // the start of a command
    Document,  // a whole command the shell opens
    Folder,    // the same, a folder
    Other,     // a start folder or an icon's file
};

// A path as the file may hold it. The file turns every apostrophe written into a quote: a path
// with one is written through a variable that brings it in. A document's path with ".exe "
// inside would read as a program with arguments: it is written in its short form, and a folder
// whose name ends in ".exe" with a backslash after it.
CWritten WritablePath(const std::wstring& path, PathKind kind)
{
    std::wstring text = path;
    if (path.find(L'\'') != std::wstring::npos)
    {
        text = ThroughVariable(path);
        if (text.empty())
            return {path, false};
    }
    if (kind != PathKind::Document && kind != PathKind::Folder)
        return {text, true};
    if (ProgramEnd(text) != std::wstring::npos)
    {
        // The short form keeps no blank, nor the apostrophes a variable stood in for.
        const std::wstring shortPath =
            FilledText([&](wchar_t* buffer, DWORD size) { return ::GetShortPathNameW(path.c_str(), buffer, size); });
        if (shortPath.empty() || shortPath.find(L'\'') != std::wstring::npos || ProgramEnd(shortPath) != std::wstring::npos)
            return {text, false};
        text = shortPath;
    }
    if (kind == PathKind::Folder && EndsWith(text, L".exe"))
        text += L"\\";
    return {text, true};
}

// A program's path as the start of a command with arguments: in apostrophes (read as quotes)
// where ".exe " inside it would end it early.
CWritten ProgramPath(const std::wstring& path)
{
    CWritten written = WritablePath(path, PathKind::Program);
    if (written.text.find(L'\'') == std::wstring::npos && ProgramEnd(written.text) != std::wstring::npos)
        written.text = L"'" + written.text + L"'";
    return written;
}

struct CButton
{
    std::wstring cmd;
    std::wstring dir;
    std::wstring icon;
    bool exact = true;
};

CButton PlainFile(const std::wstring& path, bool folder)
{
    const bool program = !folder && EndsWith(path, L".exe");
    const CWritten written =
        program ? ProgramPath(path) : WritablePath(path, folder ? PathKind::Folder : PathKind::Document);
    return CButton{written.text, std::wstring(), std::wstring(), written.exact};
}

// An Internet shortcut opens its address.
bool FromInternetShortcut(const std::wstring& path, CButton& button)
{
    const std::wstring address = FilledText(
        [&](wchar_t* buffer, DWORD size) {
            const DWORD length =
                ::GetPrivateProfileStringW(L"InternetShortcut", L"URL", L"", buffer, size, path.c_str());
            return length + 1 >= size ? size : length;  // cut to fit: a larger buffer
        },
        2084);
    if (address.empty() || !CCommandItem::IsAddressCommand(address))
        return false;
    button.cmd = address;
    return true;
}

// A shortcut's target, arguments, start folder and icon; false when a button cannot say what
// it starts, and the shortcut itself is to be opened.
bool FromShortcut(const std::wstring& path, CButton& button)
{
    const std::optional<CShortcut> shortcut = ReadShortcut(path);
    if (!shortcut)
        return false;
    const DWORD attributes = ::GetFileAttributesW(shortcut->target.c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    const bool program = !folder && EndsWith(shortcut->target, L".exe");
    // Only a program takes arguments in a command.
    if (!shortcut->arguments.empty() && !program)
        return false;
    const CWritten written = program ? ProgramPath(shortcut->target)
                                     : WritablePath(shortcut->target, folder ? PathKind::Folder : PathKind::Document);
    button.cmd = written.text;
    button.exact = written.exact && shortcut->arguments.find(L'\'') == std::wstring::npos;
    if (!shortcut->arguments.empty())
        button.cmd += L" " + shortcut->arguments;
    if (!shortcut->folder.empty())
    {
        const CWritten dir = WritablePath(shortcut->folder, PathKind::Other);
        button.dir = dir.text;
        button.exact = button.exact && dir.exact;
    }
    // The shortcut's own picture, when it is not simply its target's.
    const std::wstring& icon = shortcut->iconPath;
    if (!icon.empty() && !(shortcut->iconIndex == 0 && AsciiCase::Equal(icon, shortcut->target)))
    {
        const CWritten picture = WritablePath(icon, PathKind::Other);
        button.icon = EndsWith(picture.text, L".ico") && shortcut->iconIndex == 0
                          ? picture.text
                          : picture.text + L"," + std::to_wstring(shortcut->iconIndex);
        button.exact = button.exact && picture.exact;
    }
    return true;
}
}

std::wstring EscapedForAttribute(const std::wstring& text)
{
    std::wstring escaped;
    escaped.reserve(text.size());
    for (const wchar_t c : text)
    {
        switch (c)
        {
        case L'&': escaped += L"&amp;"; break;
        case L'<': escaped += L"&lt;"; break;
        case L'>': escaped += L"&gt;"; break;
        case L'"': escaped += L"&quot;"; break;
        case L'\t': escaped += L"&#9;"; break;
        case L'\n': escaped += L"&#10;"; break;
        case L'\r': escaped += L"&#13;"; break;
        default:
            if (c >= L' ')
                escaped += c;
            break;
        }
    }
    return escaped;
}

CButtonLine ButtonLineFor(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return CButtonLine{};
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    CButton button;
    const bool opened = !folder && ((EndsWith(path, L".lnk") && FromShortcut(path, button)) ||
                                    (EndsWith(path, L".url") && FromInternetShortcut(path, button)));
    if (!opened)
        button = PlainFile(path, folder);

    CButtonLine line;
    line.name = CaptionOf(path, folder);
    line.exact = button.exact;
    line.xml = L"<Button name=\"" + EscapedForAttribute(line.name) + L"\" cmd=\"" + EscapedForAttribute(button.cmd) + L"\"";
    if (!button.dir.empty())
        line.xml += L" dir=\"" + EscapedForAttribute(button.dir) + L"\"";
    if (!button.icon.empty())
        line.xml += L" icon=\"" + EscapedForAttribute(button.icon) + L"\"";
    line.xml += L"/>";
    return line;
}

std::wstring DroppedNotice(const std::vector<CButtonLine>& lines, bool copied)
{
    const bool one = lines.size() == 1;
    const std::wstring what = one ? L"The button for \"" + lines.front().name + L"\""
                                  : L"The buttons for " + GroupedNumber(lines.size()) + L" files";
    if (!copied)
        return what + L" could not be copied: another program is using the clipboard. Drop " +
               (one ? L"it" : L"them") + L" again in a moment";
    const bool exact = std::all_of(lines.begin(), lines.end(), [](const CButtonLine& line) { return line.exact; });
    if (!exact)
        return what + (one ? L" is" : L" are") + L" on the clipboard, but a command cannot hold the apostrophe in " +
               (one ? L"its path" : L"one of their paths") + L": check " + (one ? L"it" : L"them") + L" after pasting";
    return what + (one ? L" is" : L" are") + L" on the clipboard, ready to paste into a page";
}
