#pragma once
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

// The texts of one document, kept side by side in a few large blocks: a document of many
// entries holds each text once, without an allocation of its own. Texts are added and never
// moved or freed one by one; they live as long as the arena.
class CTextArena
{
public:
    CTextArena() = default;
    CTextArena(CTextArena&&) = default;
    CTextArena& operator=(CTextArena&&) = default;
    CTextArena(const CTextArena&) = delete;
    CTextArena& operator=(const CTextArena&) = delete;

    // Room for `length` characters and a terminating null.
    wchar_t* Allocate(size_t length);

private:
    std::vector<std::unique_ptr<wchar_t[]>> m_blocks;
    size_t m_left = 0;      // characters free at the end of the last block
    wchar_t* m_next = nullptr;
};
