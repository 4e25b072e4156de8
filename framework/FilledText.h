#pragma once
#include <windows.h>
#include <string>

// The text a system call writes into a buffer of ours, however long it is. `fill(buffer, size)`
// answers the characters written, terminator left out; a buffer too small gets either the size
// needed, terminator included (GetFullPathNameW and most), or the text cut to the buffer's whole
// size (GetModuleFileNameW), and either way a larger one next. 0 means failure: an empty text.
template <class Fill>
std::wstring FilledText(Fill fill, size_t firstSize = MAX_PATH)
{
    std::wstring text(firstSize > 0 ? firstSize : 1, L'\0');
    for (;;)
    {
        const size_t length = fill(&text[0], static_cast<DWORD>(text.size()));
        if (length < text.size())
        {
            text.resize(length);
            return text;
        }
        text.resize(length > text.size() ? length : text.size() * 2);
    }
}
