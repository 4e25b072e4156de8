#pragma once
#include <string>
#include <vector>

// The configuration's line for a file, folder or shortcut dropped on the window: a button that
// opens it as a double click in Explorer would, ready to paste into a page. Tolvane never
// writes the file; the user pastes the line where it belongs.
struct CButtonLine
{
    // <Button name="..." cmd="..."/>, with a shortcut's start folder and icon as `dir` and
    // `icon`; characters escaped for an attribute in double quotes.
    std::wstring xml;
    // The button's caption: the file's name, a shortcut's without its extension.
    std::wstring name;
    // False when a path or the arguments hold an apostrophe that no other spelling of the path
    // avoids: the file turns every apostrophe of a command into a quote, so the line needs a
    // look before it is used.
    bool exact = true;
};

// The line for `path`, a file, folder or shortcut (.lnk, .url) on disk. A shortcut gives its
// target, arguments, start folder and icon; one that a button cannot say (a target outside the
// file system, an installer's shortcut, a document with arguments, one that runs as
// administrator) is opened itself. Needs COM on the calling thread for shortcuts.
CButtonLine ButtonLineFor(const std::wstring& path);

// `text` fit to stand between double quotes in an attribute: &, <, >, " and the line breaks
// and tabs an attribute would lose written as references; other control characters, which XML
// cannot hold, left out.
std::wstring EscapedForAttribute(const std::wstring& text);

// What the window's quiet line says once the lines for the files dropped were put on the
// clipboard (`copied`), or could not be.
std::wstring DroppedNotice(const std::vector<CButtonLine>& lines, bool copied);
