#include <gtest/gtest.h>
#include <string>
#include "tests/app/ProcessDriver.h"

namespace
{
const wchar_t kKey[] = L"Software\\Quenby Works\\Tolvane";

struct ErrorOutcome
{
    std::wstring message;
    DWORD exitCode;
};

// Runs Tolvane with the arguments, expecting the error box; closes it and returns what it said.
ErrorOutcome RunExpectingErrorBox(const std::wstring& arguments)
{
    CProcessDriver program(arguments);
    EXPECT_TRUE(program.Started());
    HWND box = program.WaitForWindow(L"#32770", L"Error");
    ErrorOutcome outcome;
    if (box)
    {
        outcome.message = CProcessDriver::MessageBoxText(box);
        CProcessDriver::CloseMessageBox(box);
    }
    outcome.exitCode = program.WaitForExit();
    return outcome;
}
}

TEST(Startup, RefusedConfigurationsShowTheErrorBoxAndExitWithMinusOne)
{
    const std::wstring missing = L"C:\\no\\such\\folder\\tolvane.xml";
    const std::wstring longPath = L"C:\\" + std::wstring(300, L'a') + L".xml";
    CTempConfig invalid("<Tolvane><CommandPage name='Tools'><Button name='No command'/></CommandPage></Tolvane>");

    struct Case { const char* name; std::wstring arguments; std::wstring message; } cases[] = {
        {"missing file", Quote(missing), L"File '" + missing + L"' not found"},
        {"an invalid entry", Quote(invalid.Path()), L"Invalid Button data"},
        {"argument too long for a path", Quote(longPath), L"Configuration path too long"},
    };
    for (const Case& c : cases)
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        const ErrorOutcome outcome = RunExpectingErrorBox(c.arguments);
        EXPECT_EQ(c.message, outcome.message) << c.name;
        EXPECT_EQ(static_cast<DWORD>(-1), outcome.exitCode) << c.name;
        HKEY key = nullptr;
        EXPECT_NE(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key))
            << c.name << ": a refused file stores nothing";
        if (key)
            ::RegCloseKey(key);
    }
}

TEST(Startup, HostileCommandLinesAreRefusedWithAMessage)
{
    // A path that fills the buffer exactly, one character too many, and far too many.
    const std::wstring fits = L"C:\\" + std::wstring(259 - 3, L'b');
    const std::wstring tooLong = L"C:\\" + std::wstring(260 - 3, L'c');
    const std::wstring huge = L"C:\\" + std::wstring(32000 - 3, L'd');
    CTempConfig locked("<Tolvane/>", L"tolvane-locked.xml");
    // Held open without sharing: the program may not read it.
    HANDLE lock = ::CreateFileW(locked.Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);

    struct Case { const char* name; std::wstring arguments; std::wstring message; } cases[] = {
        {"259 characters", Quote(fits), L"File '" + fits + L"' not found"},
        {"260 characters", Quote(tooLong), L"Configuration path too long"},
        {"32,000 characters", Quote(huge), L"Configuration path too long"},
        {"an empty argument", L"\"\"", L"File '' not found"},
        {"a folder", Quote(L"C:\\windows"), L"File 'C:\\windows' not found"},
        {"a file it may not read", Quote(locked.Path()), L"File '" + locked.Path() + L"' not found"},
        {"a device", Quote(L"\\\\.\\COM1"), L"File '\\\\.\\COM1' not found"},
    };
    for (const Case& c : cases)
    {
        const ErrorOutcome outcome = RunExpectingErrorBox(c.arguments);
        EXPECT_EQ(c.message, outcome.message) << c.name;
        EXPECT_EQ(static_cast<DWORD>(-1), outcome.exitCode) << c.name;
    }
    ::CloseHandle(lock);
}

TEST(Startup, WithoutOneArgumentTheProgramsOwnPathWithXmlIsRead)
{
    // No Tolvane.xml beside the copied program: the box names the path it derived.
    const std::wstring expected = L"File '" + CProcessDriver::TestFolder() + L"Tolvane.xml' not found";
    struct Case { const char* name; std::wstring arguments; } cases[] = {
        {"no argument", L""},
        {"two arguments", L"first.xml second.xml"},
    };
    for (const Case& c : cases)
    {
        const ErrorOutcome outcome = RunExpectingErrorBox(c.arguments);
        EXPECT_EQ(expected, outcome.message) << c.name;
        EXPECT_EQ(static_cast<DWORD>(-1), outcome.exitCode) << c.name;
    }
}
