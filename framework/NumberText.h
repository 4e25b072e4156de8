#pragma once
// Numbers in the program's messages, which are English: 20,000.
#include <cstddef>
#include <string>

inline std::wstring GroupedNumber(std::size_t number)
{
    std::wstring digits = std::to_wstring(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, L',');
    return digits;
}
