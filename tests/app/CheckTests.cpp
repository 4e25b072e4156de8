// Tolvane.exe /check FILE [/computer NAME]: what it reads, what it prints and where.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/CheckCommand.h"
#include "framework/Handles.h"
#include "tests/app/ProcessDriver.h"
#include "tests/Wait.h"

namespace
{
const wchar_t kKey[] = L"Software\\Quenby Works\\Tolvane";

// A page for this computer with a button whose program is missing, and a page for another.
const char kTeamFile[] =
    "<Tolvane>\n"
    "  <CommandPage name='Tools'>\n"
    "    <Button name='Notepad' cmd='C:/windows/notepad.exe'/>\n"
    "    <Button name='Gone' cmd='C:/no/such/tool.exe'/>\n"
    "  </CommandPage>\n"
    "  <CommandPage name='Lab' Computer='LAB-07'>\n"
    "    <Button name='Scope' cmd='C:/windows/notepad.exe'/>\n"
    "  </CommandPage>\n"
    "</Tolvane>\n";

std::wstring ComputerName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    ::GetComputerNameW(name, &size);
    return name;
}

bool Holds(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

struct Printed
{
    std::string output;
    DWORD exitCode = STILL_ACTIVE;
};

// Runs the real program with its output into a pipe, or into `file` when one is named.
Printed RunCheck(const std::wstring& arguments, const std::wstring& file = std::wstring())
{
    Printed printed;
    SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (file.empty())
    {
        if (!::CreatePipe(&readEnd, &writeEnd, &inherited, 0))
            return printed;
        ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    }
    else
        writeEnd = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
    const CHandle reading(readEnd);
    CHandle writing(writeEnd);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writing;
    startup.hStdError = writing;
    std::wstring commandLine = Quote(CProcessDriver::ProgramPath()) + L" " + arguments;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return printed;
    const CHandle processHandle(process.hProcess);
    const CHandle thread(process.hThread);
    writing.Reset();
    if (reading)
    {
        char buffer[4096];
        DWORD read = 0;
        while (::ReadFile(reading, buffer, sizeof(buffer), &read, nullptr) && read)
            printed.output.append(buffer, read);
    }
    if (::WaitForSingleObject(processHandle, kProcessWaitMs) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(processHandle, &printed.exitCode);
    return printed;
}

std::string Utf8(const std::wstring& text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
    return bytes;
}

std::wstring WithWindowsLineEnds(const std::wstring& text)
{
    std::wstring converted;
    for (const wchar_t c : text)
        converted += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    return converted;
}
}

TEST(Check, OnlyACommandLineThatBeginsWithCheckIsACheck)
{
    struct Case
    {
        const char* name;
        std::vector<std::wstring> arguments;
        bool check;
        std::wstring file;
        std::wstring computer;
    } const cases[] = {
        {"no argument", {}, false, L"", L""},
        {"a file to open", {L"work.xml"}, false, L"", L""},
        {"a check", {L"/check", L"team.xml"}, true, L"team.xml", L""},
        {"in capitals", {L"/CHECK", L"team.xml", L"/Computer", L"LAB-07"}, true, L"team.xml", L"LAB-07"},
        {"for a computer", {L"/check", L"team.xml", L"/computer", L"LAB-07"}, true, L"team.xml", L"LAB-07"},
        {"no file: the usage", {L"/check"}, true, L"", L""},
        {"a computer without a name", {L"/check", L"team.xml", L"/computer"}, true, L"", L""},
        {"an empty name", {L"/check", L"team.xml", L"/computer", L""}, true, L"", L""},
        {"something else after the file", {L"/check", L"team.xml", L"extra"}, true, L"", L""},
        {"a file named like the option", {L"team.xml", L"/check"}, false, L"", L""},
    };
    for (const Case& c : cases)
    {
        const std::optional<CheckRequest> request = CheckRequested(c.arguments);
        ASSERT_EQ(c.check, request.has_value()) << c.name;
        if (!request)
            continue;
        EXPECT_EQ(c.file, request->file) << c.name;
        EXPECT_EQ(c.computer, request->computer) << c.name;
    }
}

// The file read as on the computer named: its sections and this computer's files; what the load
// says, then every element left out; 1 only when something of the file was lost, or no page is
// left to show.
TEST(Check, PrintsWhatTheLoadSaysAndWhatItLeftOut)
{
    CTempConfig team(kTeamFile, L"tolvane-check-team.xml");
    CTempConfig whole("<Tolvane><CommandPage name='Web'><Button name='Site' cmd='https://example.org/'/>"
                      "</CommandPage></Tolvane>",
                      L"tolvane-check-whole.xml");
    CTempConfig cut("<Tolvane>\n<CommandPage name='Tools'><Button name='a' cmd='https://a/'/></CommandPage>\n"
                    "<CommandPage name='Web'><Button name='w' cmd='http://x/?a=1&b=2'/></CommandPage>\n</Tolvane>",
                    L"tolvane-check-cut.xml");
    CTempConfig otherOnly("<Tolvane><CommandPage name='Web'><Button name='Site' cmd='https://example.org/'/></CommandPage>"
                          "<CommandPage name='Lab' Computer='LAB-07'><Button name='Scope' cmd='https://lab/'/>"
                          "</CommandPage></Tolvane>",
                          L"tolvane-check-other.xml");
    CTempConfig labOnly("<Tolvane><CommandPage name='Lab' Computer='LAB-07'><Button name='Scope' cmd='https://lab/'/>"
                        "</CommandPage></Tolvane>",
                        L"tolvane-check-lab.xml");
    CTempConfig noPages("<Tolvane><Config><Setting key='RemoveMissing' value='0'/></Config></Tolvane>", L"tolvane-check-none.xml");
    const std::wstring missing = L"C:\\no\\such\\folder\\team.xml";
    const std::wstring gone = L"At line 4, column 6: the button \"Gone\" on page \"Tools\" is not shown: "
                              L"\"C:\\no\\such\\tool.exe\" does not exist on this computer (RemoveMissing).\n";
    const std::wstring otherComputer = L"At line 6, column 4: page \"Lab\" is for the computer \"LAB-07\", not this one.\n";
    struct Case
    {
        const char* name;
        CheckRequest request;
        int exitCode;
        std::vector<std::wstring> holds;
        std::vector<std::wstring> lacks;
    } const cases[] = {
        {"nothing left out", {whole.Path(), L""}, 0,
         {whole.Path() + L", as Tolvane reads it on this computer (" + ComputerName() + L"):\n\n"
          L"Nothing was left out: every entry of " + whole.Path() + L" is shown.\n"},
         {}},
        {"this computer: a missing program, the other's page", {team.Path(), L""}, 1,
         {L"2 elements of " + team.Path() + L" are not shown, in the order of the file:\n" + gone + otherComputer}, {}},
        {"the other computer: its page is read", {team.Path(), L"lab-07"}, 1,
         {team.Path() + L", as Tolvane reads it on lab-07 (its sections; the buttons' files are looked for on this computer):\n",
          L"1 element of " + team.Path() + L" is not shown", gone},
         {otherComputer}},
        {"another computer's page alone is no loss", {otherOnly.Path(), L""}, 0,
         {L"1 element of " + otherOnly.Path() + L" is not shown", L"is for the computer \"LAB-07\", not this one."}, {}},
        {"a computer of neither section", {team.Path(), L"OFFICE-1"}, 1, {gone, L"is for the computer \"LAB-07\", not this one."}, {}},
        {"no page for this computer: it opens empty", {labOnly.Path(), L""}, 1,
         {L"On this computer (" + ComputerName() + L") Tolvane shows no page of " + labOnly.Path() + L": it opens without pages.\n"},
         {}},
        {"the computer of the only page", {labOnly.Path(), L"LAB-07"}, 0, {L"Nothing was left out"}, {L"no page"}},
        {"no page at all", {noPages.Path(), L"LAB-07"}, 1,
         {L"On LAB-07 Tolvane shows no page of " + noPages.Path() + L": it opens without pages.\n"}, {}},
        {"a file read part way", {cut.Path(), L""}, 1, {L"Reading stopped at line 3, column ", L"&amp;"}, {}},
        {"a file that cannot be read", {missing, L""}, 2, {L"Error: File '" + missing + L"' not found\n"}, {L"not shown"}},
        {"no file named", {L"", L""}, 2, {L"Usage: Tolvane.exe /check FILE [/computer NAME]\n"}, {}},
    };
    for (const Case& c : cases)
    {
        const CheckOutcome outcome = CheckConfiguration(c.request);
        EXPECT_EQ(c.exitCode, outcome.exitCode) << c.name;
        for (const std::wstring& part : c.holds)
            EXPECT_TRUE(Holds(outcome.text, part)) << c.name << ": " << Narrow(part) << "\n in: " << Narrow(outcome.text);
        for (const std::wstring& part : c.lacks)
            EXPECT_FALSE(Holds(outcome.text, part)) << c.name << ": " << Narrow(part);
    }
}

// The real program prints the check's text, UTF-8 with Windows line ends, into a pipe or a file
// it is given, ends with the check's code, and stores nothing.
TEST(Check, TheProgramPrintsIntoAPipeOrAFileAndEndsWithTheChecksCode)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    CTempConfig team(kTeamFile, L"tolvane-check-team.xml");
    CTempConfig accents("<?xml version='1.0' encoding='utf-8'?><Tolvane><CommandPage name='Caf\xC3\xA9'>"
                        "<Button name='\xE2\x82\xAC' cmd='C:/no/such/euro.exe'/></CommandPage></Tolvane>",
                        L"tolvane-check-accents.xml");
    CTempConfig whole("<Tolvane><CommandPage name='Web'><Button name='Site' cmd='https://example.org/'/>"
                      "</CommandPage></Tolvane>",
                      L"tolvane-check-whole.xml");
    const std::wstring printedFile = CProcessDriver::TestFolder() + L"tolvane-check-output.txt";
    struct Case
    {
        const char* name;
        CheckRequest request;
        bool intoFile;
        DWORD exitCode;
    } const cases[] = {
        {"nothing left out", {whole.Path(), L""}, false, 0},
        {"for another computer", {team.Path(), L"LAB-07"}, false, 1},
        {"beyond ASCII, into a file", {accents.Path(), L""}, true, 1},
        {"a file that cannot be read", {L"C:\\no\\such\\team.xml", L""}, false, 2},
    };
    for (const Case& c : cases)
    {
        std::wstring arguments = L"/check " + Quote(c.request.file);
        if (!c.request.computer.empty())
            arguments += L" /computer " + c.request.computer;
        Printed printed = RunCheck(arguments, c.intoFile ? printedFile : std::wstring());
        if (c.intoFile)
        {
            CHandle file(::CreateFileW(printedFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
            char buffer[8192];
            DWORD read = 0;
            if (file && ::ReadFile(file, buffer, sizeof(buffer), &read, nullptr))
                printed.output.assign(buffer, read);
        }
        EXPECT_EQ(c.exitCode, printed.exitCode) << c.name;
        EXPECT_EQ(Utf8(WithWindowsLineEnds(CheckConfiguration(c.request).text)), printed.output) << c.name;
    }
    ::DeleteFileW(printedFile.c_str());
    CRegKey key;
    EXPECT_NE(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, kKey, KEY_READ)) << "a check stores nothing";
}

namespace
{
// A console of the test's own for the program to be started from, read back as it shows.
class CheckOnAConsole : public testing::Test
{
protected:
    void SetUp() override
    {
        // The test's own output keeps going where the test's report goes.
        m_output = ::GetStdHandle(STD_OUTPUT_HANDLE);
        m_error = ::GetStdHandle(STD_ERROR_HANDLE);
        ::FreeConsole();
        ASSERT_TRUE(::AllocConsole());
        m_console = CHandle(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(m_console);
        // Wide enough that no line of the check wraps.
        ::SetConsoleScreenBufferSize(m_console, COORD{400, 100});
    }
    void TearDown() override
    {
        m_console.Reset();
        ::FreeConsole();
        ::SetStdHandle(STD_OUTPUT_HANDLE, m_output);
        ::SetStdHandle(STD_ERROR_HANDLE, m_error);
    }

    std::wstring Shown() const
    {
        CONSOLE_SCREEN_BUFFER_INFO screen{};
        if (!::GetConsoleScreenBufferInfo(m_console, &screen))
            return std::wstring();
        std::wstring shown;
        for (SHORT row = 0; row <= screen.dwCursorPosition.Y; ++row)
        {
            std::wstring line(static_cast<size_t>(screen.dwSize.X), L' ');
            DWORD read = 0;
            ::ReadConsoleOutputCharacterW(m_console, &line[0], static_cast<DWORD>(line.size()), COORD{0, row}, &read);
            line.resize(line.find_last_not_of(L' ') + 1);
            shown += line + L"\n";
        }
        return shown;
    }

    CTempConfig whole{"<Tolvane><CommandPage name='Web'><Button name='Site' cmd='https://example.org/'/>"
                      "</CommandPage></Tolvane>",
                      L"tolvane-check-console.xml"};

private:
    HANDLE m_output = nullptr;
    HANDLE m_error = nullptr;
    CHandle m_console;
};
}

// Started from a console without its output redirected, the program writes on that console.
TEST_F(CheckOnAConsole, TheProgramWritesOnTheConsoleItWasStartedFrom)
{
    // No output of its own to inherit: the program has only the console it was started from.
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    for (const DWORD handle : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
        ::SetStdHandle(handle, nullptr);
    CProcessDriver program(L"/check " + Quote(whole.Path()));
    ::SetStdHandle(STD_INPUT_HANDLE, input);
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(0u, program.WaitForExit(kProcessWaitMs));

    const std::wstring shown = Shown();
    EXPECT_TRUE(Holds(shown, L"Nothing was left out: every entry of " + whole.Path() + L" is shown.")) << Narrow(shown);
}

// A script that wants the exit code alone sends the output to NUL: none of it reaches the console.
TEST_F(CheckOnAConsole, OutputSentToNulIsNotShownOnTheConsole)
{
    const Printed printed = RunCheck(L"/check " + Quote(whole.Path()), L"NUL");
    EXPECT_EQ(0u, printed.exitCode);
    const std::wstring shown = Shown();
    EXPECT_FALSE(Holds(shown, whole.Path())) << Narrow(shown);
}
