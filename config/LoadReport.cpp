#include "config/LoadReport.h"

#include "framework/NumberText.h"

namespace
{
std::wstring Place(unsigned line, unsigned column)
{
    return L"line " + std::to_wstring(line) + L", column " + std::to_wstring(column);
}

std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

std::wstring Tag(const std::wstring& element, const std::wstring& name)
{
    return L"<" + element + (name.empty() ? L"" : L" name=" + Quoted(name)) + L">";
}

// What the element is, as a sentence names it.
std::wstring What(const CLeftOutElement& element)
{
    using Reason = CLeftOutElement::Reason;
    switch (element.reason)
    {
    case Reason::OutsidePages:
        return element.name.empty() ? L"the element <" + element.element + L"> with a command"
                                    : L"the button " + Quoted(element.name);
    case Reason::PageNameTaken:
        return L"page " + Quoted(element.name);
    case Reason::SettingNameTaken:
        return L"the setting " + Quoted(element.name);
    case Reason::DefinitionNameTaken:
        return L"the definition " + Quoted(element.name);
    case Reason::OtherComputer:
        return element.name.empty() ? L"the " + element.element + L" section" : L"page " + Quoted(element.name);
    case Reason::MissingTarget:
    case Reason::PastPageBound:
        break;
    }
    const bool separator = element.element == L"Separator";
    const std::wstring entry = separator ? (element.name.empty() ? L"a separator" : L"the separator " + Quoted(element.name))
                                         : L"the button " + Quoted(element.name);
    return entry + L" on page " + Quoted(element.page);
}

// A message box holds a few of them; the rest are counted.
constexpr size_t kLostButtonsTold = 10;
}

std::wstring CLeftOutElement::Text() const
{
    std::wstring text = L"At " + Place(line, column) + L": " + What(*this);
    switch (reason)
    {
    case Reason::MissingTarget:
        return text + L" is not shown: " + Quoted(target) + L" does not exist on this computer (RemoveMissing).";
    case Reason::PageNameTaken:
        return text + L" is left out whole: a page of that name comes before it.";
    case Reason::SettingNameTaken:
    case Reason::DefinitionNameTaken:
        return text + L" is left out: one of that name comes before it.";
    case Reason::PastPageBound:
        return text + L" is not shown: the page holds more entries than a page can show.";
    case Reason::OtherComputer:
        return text + L" is for the computer " + Quoted(computer) + L", not this one.";
    case Reason::OutsidePages:
        break;
    }
    text += L" stands outside every page, so it is not shown.";
    if (holderEndedAt)
        text += L" It follows the end tag at line " + std::to_wstring(holderEndedAt) + L", which belongs to an element " +
                L"inside " + Tag(holder, holderName) + L" (line " + std::to_wstring(holderLine) +
                L") and ended that section there; an element inside a section may not take the section's name.";
    else if (!holderName.empty())
        text += L" It stands inside " + Tag(holder, holderName) + L" (line " + std::to_wstring(holderLine) +
                L"), which is not a CommandPage.";
    return text;
}

bool CLoadReport::Empty() const
{
    for (const CLeftOutElement& element : leftOutElements)
        if (element.reason == CLeftOutElement::Reason::OutsidePages)
            return false;
    return !StoppedEarly() && encodingConflict.empty() && cutPages.empty();
}

std::wstring CLoadReport::Text(const std::wstring& closing) const
{
    if (Empty())
        return std::wstring();
    size_t lostButtons = 0;
    for (const CLeftOutElement& element : leftOutElements)
        lostButtons += element.reason == CLeftOutElement::Reason::OutsidePages;
    const bool lost = (StoppedEarly() && !afterDocument) || !cutPages.empty() || lostButtons;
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
    size_t told = 0;
    for (const CLeftOutElement& element : leftOutElements)
        if (element.reason == CLeftOutElement::Reason::OutsidePages && told++ < kLostButtonsTold)
            text += L"\n" + element.Text() + L"\n";
    if (lostButtons > kLostButtonsTold)
        text += L"\nAnd " + GroupedNumber(lostButtons - kLostButtonsTold) + L" more elements with a command outside every page.\n";
    for (const CCutPage& page : cutPages)
    {
        text += L"\nPage \"" + page.name + L"\" holds " + GroupedNumber(page.entries) + L" entries; only the first " +
                GroupedNumber(page.kept) + L" are shown, the most a page can hold.\n";
    }
    return text + L"\n" + closing;
}
