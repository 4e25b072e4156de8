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

std::wstring Place(unsigned line, unsigned column)
{
    return L"line " + std::to_wstring(line) + L", column " + std::to_wstring(column);
}

std::wstring Tag(const std::wstring& element, const std::wstring& name)
{
    return L"<" + element + (name.empty() ? L"" : L" name=\"" + name + L"\"") + L">";
}

// A message box holds a few of them; the rest are counted.
constexpr size_t kLostButtonsTold = 10;

std::wstring Describe(const CLoadReport::CLostButton& button)
{
    std::wstring text = L"\nAt " + Place(button.line, button.column) + L": " +
                        (button.name.empty() ? L"the element <" + button.element + L"> with a command"
                                             : L"the button \"" + button.name + L"\"") +
                        L" stands outside every page, so it is not shown.";
    if (button.holderEndedAt)
        text += L" It follows the end tag at line " + std::to_wstring(button.holderEndedAt) + L", which belongs to an element " +
                L"inside " + Tag(button.holder, button.holderName) + L" (line " + std::to_wstring(button.holderLine) +
                L") and ended that section there; an element inside a section may not take the section's name.";
    else if (!button.holderName.empty())
        text += L" It stands inside " + Tag(button.holder, button.holderName) + L" (line " +
                std::to_wstring(button.holderLine) + L"), which is not a CommandPage.";
    return text + L"\n";
}
}

std::wstring CLoadReport::Text() const
{
    if (Empty())
        return std::wstring();
    const bool lost = (StoppedEarly() && !afterDocument) || !cutPages.empty() || !lostButtons.empty();
    std::wstring text = lost ? L"Tolvane could not show all of " + file + L".\n"
                             : L"Tolvane read all of " + file + L", but the file should be corrected.\n";
    if (StoppedEarly() && afterDocument)
    {
        text += L"\nThe text after the end of the document, from " + Place(stop.line, stop.column) + L", is ignored: " +
                stop.reason + L".\n";
    }
    else if (StoppedEarly())
    {
        text += L"\nReading stopped at " + Place(stop.line, stop.column) + L": " + stop.reason + L".\nLeft out: " + leftOut +
                L".\n";
    }
    if (!encodingConflict.empty())
        text += L"\n" + encodingConflict + L"\n";
    for (size_t i = 0; i < lostButtons.size() && i < kLostButtonsTold; ++i)
        text += Describe(lostButtons[i]);
    if (lostButtons.size() > kLostButtonsTold)
        text += L"\nAnd " + Count(lostButtons.size() - kLostButtonsTold) + L" more elements with a command outside every page.\n";
    for (const CCutPage& page : cutPages)
    {
        text += L"\nPage \"" + page.name + L"\" holds " + Count(page.entries) + L" entries; only the first " +
                Count(page.kept) + L" are shown, the most a page can hold.\n";
    }
    text += L"\nTolvane opens with what it read. Correct the file and start Tolvane again.";
    return text;
}
