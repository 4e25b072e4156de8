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
    case Reason::PastTextBound:
        if (element.page.empty())
            return L"the definition " + Quoted(element.name);
        break;
    case Reason::MissingTarget:
    case Reason::PastPageBound:
    case Reason::Refused:
        break;
    }
    const bool separator = element.element == L"Separator";
    const std::wstring entry = separator ? (element.name.empty() ? L"a separator" : L"the separator " + Quoted(element.name))
                                         : L"the button " + Quoted(element.name);
    return entry + L" on page " + Quoted(element.page);
}

// A message box holds a few of them; the rest are counted.
constexpr size_t kElementsTold = 10;

// Whether the warning names the element: those that were meant to be shown.
bool IsTold(const CLeftOutElement& element)
{
    return element.reason == CLeftOutElement::Reason::OutsidePages || element.reason == CLeftOutElement::Reason::Refused;
}
}

std::wstring CLeftOutElement::Text() const
{
    if (reason == Reason::Refused)
        return L"At " + Place(line, column) + L": " + message + L": " + fault;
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
    case Reason::PastTextBound:
        return text + L" is left out: the expanded texts of the file passed the most they may hold before it.";
    case Reason::OutsidePages:
    case Reason::Refused:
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
        if (IsTold(element))
            return false;
    return !StoppedEarly() && encodingConflict.empty() && cutPages.empty();
}

std::wstring CLoadReport::Text(const std::wstring& closing) const
{
    if (Empty())
        return std::wstring();
    size_t told = 0;
    for (const CLeftOutElement& element : leftOutElements)
        told += IsTold(element);
    const bool lost = (StoppedEarly() && !afterDocument) || !cutPages.empty() || told;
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
    // Ten in the order of the file; of the rest, how many of each kind.
    size_t named = 0, moreRefused = 0, moreOutside = 0;
    for (const CLeftOutElement& element : leftOutElements)
    {
        if (!IsTold(element))
            continue;
        if (named++ < kElementsTold)
            text += L"\n" + element.Text() + L"\n";
        else if (element.reason == CLeftOutElement::Reason::Refused)
            ++moreRefused;
        else
            ++moreOutside;
    }
    if (moreRefused)
        text += L"\nAnd " + GroupedNumber(moreRefused) + (moreRefused == 1 ? L" more entry" : L" more entries") +
                L" left out for a fault of " + (moreRefused == 1 ? L"its" : L"their") + L" own.\n";
    if (moreOutside)
        text += L"\nAnd " + GroupedNumber(moreOutside) + (moreOutside == 1 ? L" more element" : L" more elements") +
                L" with a command outside every page.\n";
    if (named > kElementsTold && !closing.empty())
        text += L"\nWhat was left out... in the window menu (Alt+Space) lists them all.\n";
    for (const CCutPage& page : cutPages)
    {
        text += L"\nPage \"" + page.name + L"\" holds " + GroupedNumber(page.entries) + L" entries; only the first " +
                GroupedNumber(page.kept) + L" are shown, the most a page can hold.\n";
    }
    return text + L"\n" + closing;
}
