#include "config/TextArena.h"

namespace
{
// A block holds many entries' texts: 256 KB, or one text longer than that.
constexpr size_t kBlockCharacters = 128 * 1024;
}

wchar_t* CTextArena::Allocate(size_t length)
{
    const size_t needed = length + 1;
    if (needed > m_left)
    {
        const size_t size = needed > kBlockCharacters ? needed : kBlockCharacters;
        m_blocks.push_back(std::make_unique<wchar_t[]>(size));
        if (size > kBlockCharacters)
            return m_blocks.back().get();  // a block of its own; the last one's room stays
        m_next = m_blocks.back().get();
        m_left = size;
    }
    wchar_t* text = m_next;
    m_next += needed;
    m_left -= needed;
    return text;
}
