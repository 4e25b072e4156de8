#include "app/LoadMessages.h"
#include <windows.h>
#include <cstring>
#include "config/LoadError.h"
#include "framework/NumberText.h"

namespace LoadMessages
{
const wchar_t kOpensWithWhatWasRead[] =
    L"Tolvane opens with what it read. Correct the file: Tolvane reads it again when it is saved, or on F5.";
const wchar_t kShowsWhatWasRead[] =
    L"Tolvane shows what it read. Correct the file: Tolvane reads it again when it is saved, or on F5.";
const wchar_t kKeepsThePagesShown[] =
    L"The pages shown stay as they were. Tolvane reads the file again when it is saved, or on F5.";

std::wstring LeftOutSummary(const std::wstring& file, size_t count)
{
    if (!count)
        return L"Nothing was left out: every entry of " + file + L" is shown.";
    return GroupedNumber(count) + (count == 1 ? L" element" : L" elements") + L" of " + file + L" " +
           (count == 1 ? L"is" : L"are") + L" not shown, in the order of the file:";
}

std::wstring FailureText(const std::exception& error)
{
    if (const auto* load = dynamic_cast<const CLoadError*>(&error))
        return load->Message() + (load->Where().empty() ? L"" : L"\n" + load->Where());
    // The narrow text of the thread's code page, as the narrow error box shows it.
    const char* text = error.what();
    const int length = static_cast<int>(std::strlen(text));
    const int size = length ? ::MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0) : 0;
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        ::MultiByteToWideChar(CP_ACP, 0, text, length, &wide[0], size);
    return wide;
}

std::wstring NoPagesText(const CLoadReport& report)
{
    const std::wstring noPages =
        L"File '" + report.file + L"' now has no pages. A page is written inside <Tolvane>, for example:\n\n"
        L"<CommandPage name=\"Tools\">\n    <Button name=\"Notepad\" cmd=\"notepad.exe\"/>\n</CommandPage>\n\n";
    return noPages + (report.Empty() ? std::wstring(kKeepsThePagesShown) : report.Text(kKeepsThePagesShown));
}
}
