#pragma once
#include <string>
#include <string_view>

// The first `count` characters of `text` and an ellipsis, or the whole text when it is no longer.
// A control measures and draws no more of a name than its width can show (each character takes a
// pixel at least), so that a name of any length paints in bounded time. Never half a character.
std::wstring Shortened(std::wstring_view text, size_t count);
