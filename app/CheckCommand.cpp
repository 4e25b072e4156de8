#include "app/CheckCommand.h"
#include <windows.h>
#include <algorithm>
#include <memory>
#include "app/LoadMessages.h"
#include "app/Startup.h"
#include "config/Config.h"
#include "framework/Handles.h"

namespace
{
const wchar_t kUsage[] = L"Usage: Tolvane.exe /check FILE [/computer NAME]\n";

bool IsOption(const std::wstring& argument, const wchar_t* option)
{
    return ::CompareStringOrdinal(argument.c_str(), static_cast<int>(argument.size()), option, -1, TRUE) == CSTR_EQUAL;
}

// Whether the load lost anything of the file. Sections for other computers are what the file
// asks for, not a loss.
bool LeftSomethingOut(const CLoadReport& report)
{
    if ((report.StoppedEarly() && !report.afterDocument) || !report.cutPages.empty())
        return true;
    return std::any_of(report.leftOutElements.begin(), report.leftOutElements.end(), [](const CLeftOutElement& element) {
        return element.reason != CLeftOutElement::Reason::OtherComputer;
    });
}

// The computer the file is read for, as the check names it.
std::wstring Where(const CConfig& document, const CheckRequest& request)
{
    return request.computer.empty() ? L"this computer (" + document.GetComputerName() + L")" : request.computer;
}

std::wstring Heading(const CConfig& document, const CheckRequest& request)
{
    const std::wstring& file = document.GetReport().file;
    if (request.computer.empty())
        return file + L", as Tolvane reads it on " + Where(document, request) + L":\n";
    return file + L", as Tolvane reads it on " + request.computer +
           L" (its sections; the buttons' files are looked for on this computer):\n";
}

std::wstring WithoutTrailingLineEnds(std::wstring text)
{
    while (!text.empty() && text.back() == L'\n')
        text.pop_back();
    return text;
}

// The console wants its own code for a line end; files and pipes get the same.
std::wstring WindowsLineEnds(const std::wstring& text)
{
    std::wstring converted;
    converted.reserve(text.size() + text.size() / 32);
    for (const wchar_t c : text)
    {
        if (c == L'\n')
            converted += L'\r';
        converted += c;
    }
    return converted;
}

void WriteToConsole(HANDLE console, const std::wstring& text)
{
    // Older consoles refuse a write of 64 KB or more.
    constexpr size_t kChunk = 8192;
    for (size_t at = 0; at < text.size(); at += kChunk)
    {
        const DWORD length = static_cast<DWORD>(std::min(kChunk, text.size() - at));
        DWORD written = 0;
        if (!::WriteConsoleW(console, text.data() + at, length, &written, nullptr))
            return;
    }
}

// Files and pipes get UTF-8, as scripts and editors read it today.
void WriteToFile(HANDLE file, const std::wstring& text)
{
    if (text.empty())
        return;
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(std::max(size, 0)), '\0');
    if (size <= 0 || !::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size,
                                            nullptr, nullptr))
        return;
    for (size_t at = 0; at < bytes.size();)
    {
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &written, nullptr) || !written)
            return;
        at += written;
    }
}
}

std::optional<CheckRequest> CheckRequested(const std::vector<std::wstring>& arguments)
{
    if (arguments.empty() || !IsOption(arguments[0], L"/check"))
        return std::nullopt;
    CheckRequest request;
    const bool withComputer = arguments.size() == 4 && IsOption(arguments[2], L"/computer") && !arguments[3].empty();
    if (arguments.size() == 2 || withComputer)
        request.file = arguments[1];
    if (withComputer)
        request.computer = arguments[3];
    return request;
}

CheckOutcome CheckConfiguration(const CheckRequest& request)
{
    CheckOutcome outcome;
    if (request.file.empty())
    {
        outcome.text = kUsage;
        return outcome;
    }
    try
    {
        const std::wstring path = ChooseConfigPath(request.file.c_str(), ProgramFileName());
        const auto read = request.computer.empty() ? std::make_unique<CConfig>(path)
                                                   : std::make_unique<CConfig>(path, request.computer);
        const CConfig& document = *read;
        const CLoadReport& report = document.GetReport();
        outcome.text = Heading(document, request);
        const std::wstring warning = WithoutTrailingLineEnds(report.Text(std::wstring()));
        if (!warning.empty())
            outcome.text += L"\n" + warning + L"\n";
        // A team's file may hold no page for one of its computers: Tolvane opens there empty.
        const bool noPage = document.GetPages().empty();
        if (noPage)
            outcome.text += L"\nOn " + Where(document, request) + L" Tolvane shows no page of " + report.file +
                            L": it opens without pages.\n";
        const std::vector<CLeftOutElement>& leftOut = document.GetLeftOutElements();
        outcome.text += L"\n" + LoadMessages::LeftOutSummary(report.file, leftOut.size()) + L"\n";
        for (const CLeftOutElement& element : leftOut)
            outcome.text += element.Text() + L"\n";
        outcome.exitCode =
            noPage || LeftSomethingOut(report) ? CheckOutcome::kSomethingLeftOut : CheckOutcome::kNothingLeftOut;
    }
    catch (const std::exception& error)
    {
        outcome.text = L"Error: " + LoadMessages::FailureText(error) + L"\n";
        outcome.exitCode = CheckOutcome::kNotRead;
    }
    return outcome;
}

void PrintForCheck(const std::wstring& text)
{
    const std::wstring lines = WindowsLineEnds(text);
    const HANDLE given = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const DWORD type = given && given != INVALID_HANDLE_VALUE ? ::GetFileType(given) : FILE_TYPE_UNKNOWN;
    DWORD mode = 0;
    if (type != FILE_TYPE_UNKNOWN && ::GetConsoleMode(given, &mode))
        return WriteToConsole(given, lines);
    if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE)
        return WriteToFile(given, lines);
    // A program of the desktop has no console of its own: it writes on its starter's (Wine
    // attaches it to that one already).
    const bool attached = ::AttachConsole(ATTACH_PARENT_PROCESS) || ::GetLastError() == ERROR_ACCESS_DENIED;
    // A device that is no console even now, NUL above all: a script sent there what it does not
    // want to see.
    if (type == FILE_TYPE_CHAR && !::GetConsoleMode(given, &mode))
        return WriteToFile(given, lines);
    if (!attached)
        return;
    const CHandle console(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    // The prompt may stand on the line already: a command prompt does not wait for such a program.
    if (console)
        WriteToConsole(console, L"\r\n" + lines);
}
