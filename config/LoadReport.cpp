#include "config/LoadReport.h"

namespace
{
// The messages are English, so are their numbers: 20,000.
std::wstring Count(size_t number)
{
    std::wstring digits = std::to_wstring(number);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, L',');
    return digits;
}
}

std::wstring CLoadReport::Text() const
{
    if (Empty())
        return std::wstring();
    std::wstring text = L"Tolvane could not show all of " + file + L".\n";
    if (StoppedEarly())
    {
        text += L"\nReading stopped at line " + std::to_wstring(stop.line) + L", column " + std::to_wstring(stop.column) +
                L": " + stop.reason + L".\nLeft out: " + leftOut + L".\n";
    }
    for (const CCutPage& page : cutPages)
    {
        text += L"\nPage \"" + page.name + L"\" holds " + Count(page.entries) + L" entries; only the first " +
                Count(page.kept) + L" are shown, the most a page can hold.\n";
    }
    text += L"\nTolvane opens with what it read. Correct the file and start Tolvane again.";
    return text;
}
