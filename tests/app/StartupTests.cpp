#include <windows.h>
#include <oleacc.h>
#include <psapi.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include <stdexcept>
#include <string>
#include "app/Startup.h"
#include "controls/TabAccessible.h"
#include "framework/Handles.h"
#include "res/resource.h"
#include "tests/app/ProcessDriver.h"
#include "tests/app/RemoteTabs.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/Wait.h"

namespace
{
const wchar_t kKey[] = L"Software\\Quenby Works\\Tolvane";

struct ErrorOutcome
{
    std::wstring message;  // the first line
    std::wstring where;    // the second, of a load message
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
        // The text is split at its first line break: "File 'a' not found", a break and "reason"
        // give those two parts. The second is copied before the resize, which cuts it off.
        const size_t lineEnd = outcome.message.find(L'\n');
        if (lineEnd != std::wstring::npos)
        {
            outcome.where = outcome.message.substr(lineEnd + 1);
            outcome.message.resize(lineEnd);
        }
        CProcessDriver::CloseMessageBox(box);
    }
    outcome.exitCode = program.WaitForExit();
    return outcome;
}

// A page of `buttons` programs, in the file format; from a few dozen buttons on, the file is
// read while the window is made.
std::string PageOfButtons(int buttons, const std::string& extra = std::string())
{
    std::string xml = "<Tolvane><CommandPage name='Tools'>";
    for (int b = 0; b < buttons; ++b)
        xml += "<Button name='Button " + std::to_string(b) + "' cmd='C:\\windows\\notepad.exe'/>\n";
    return xml + extra + "</CommandPage></Tolvane>";
}

// The main window once it opens, or null.
HWND WaitForMainWindow(CProcessDriver& program)
{
    for (int i = 0; i < 100; ++i)
    {
        const HWND found = program.WaitForWindow(L"#32770", nullptr);
        if (found && ::GetDlgItem(found, IDC_CONTENTS))
            return found;
        ::Sleep(50);
    }
    return nullptr;
}
}

TEST(Startup, RefusedConfigurationsShowTheErrorBoxAndExitWithMinusOne)
{
    const std::wstring missing = L"C:\\no\\such\\folder\\tolvane.xml";
    const std::wstring longPath = L"C:\\" + std::wstring(300, L'a') + L".xml";
    CTempConfig large(PageOfButtons(200), L"tolvane-large-locked.xml");
    // Held open without sharing: the program may not read it.
    const CHandle lock(::CreateFileW(large.Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);

    struct Case { const char* name; std::wstring arguments; std::wstring message; std::wstring where; } cases[] = {
        {"missing file", Quote(missing), L"File '" + missing + L"' not found",
         L"Give the path of an existing file, or put Tolvane.xml beside the program."},
        {"argument too long for a path", Quote(longPath), L"Configuration path too long", L""},
        {"an empty argument", L"\"\"", L"File '' not found", L"No file name was given: the argument is empty."},
        {"a large file it may not read", Quote(large.Path()), L"File '" + large.Path() + L"' not found",
         large.Path() + L": Sharing violation."},
    };
    for (const Case& c : cases)
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        const ErrorOutcome outcome = RunExpectingErrorBox(c.arguments);
        EXPECT_EQ(c.message, outcome.message) << c.name;
        EXPECT_EQ(c.where, outcome.where) << c.name;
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
    // MAX_PATH is 260 with the terminating null. The drive takes 3 characters, so 3 + 256 = 259
    // above still fits, while 3 + 257 = 260 here leaves no room for the null.
    const std::wstring tooLong = L"C:\\" + std::wstring(260 - 3, L'c');
    // Still under the 32,767 characters a Windows command line can have, so the process starts and
    // is the one to refuse the path.
    const std::wstring huge = L"C:\\" + std::wstring(32000 - 3, L'd');
    CTempConfig locked("<Tolvane/>", L"tolvane-locked.xml");
    // Held open without sharing: the program may not read it.
    HANDLE lock = ::CreateFileW(locked.Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Without the lock the file could be read and its case would show nothing, so the test stops
    // here. The handle stays open until every case has run.
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);

    struct Case { const char* name; std::wstring arguments; std::wstring message; } cases[] = {
        {"259 characters", Quote(fits), L"File '" + fits + L"' not found"},
        {"260 characters", Quote(tooLong), L"Configuration path too long"},
        {"32,000 characters", Quote(huge), L"Configuration path too long"},
        {"a folder", Quote(L"C:\\windows"), L"File 'C:\\windows' not found"},
        {"a file it may not read", Quote(locked.Path()), L"File '" + locked.Path() + L"' not found"},
        {"a device", Quote(L"\\\\.\\COM1"), L"File '\\\\.\\COM1' not found"},
        {"a wildcard, taken as written", Quote(L"C:\\windows\\*.ini"), L"File 'C:\\windows\\*.ini' not found"},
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
    // Two arguments count as none: neither of the names turns up in the message.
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

// A file at fault in part warns before the window opens, then opens with the rest.
TEST(Startup, AFileAtFaultInPartWarnsThenOpensWithWhatWasRead)
{
    CTempConfig broken("<Tolvane>\n<Config><S k='RemoveMissing' v='0'/></Config>\n<CommandPage name='Tools'><B name='a' cmd='a'/>"
                       "</CommandPage>\n<CommandPage name='Web'><B name='w' cmd='http://x/?a=1&b=2'/></CommandPage>\n</Tolvane>",
                       L"tolvane-broken.xml");
    CTempConfig invalid("<Tolvane><CommandPage name='Tools'><Button name='No command'/></CommandPage></Tolvane>",
                        L"tolvane-invalid.xml");
    CTempConfig large(PageOfButtons(200, "<Button name='No command'/>"), L"tolvane-large-invalid.xml");
    struct Case { const char* name; const CTempConfig& file; std::vector<std::wstring> says; } cases[] = {
        {"a file that stops part way", broken, {L"line 4, column ", L"&amp;", L"page \"Web\" from that point on"}},
        {"an entry at fault", invalid,
         {L"At line 1, column 37: Invalid Button data: the button \"No command\" on page \"Tools\" has no cmd attribute. "
          L"The button is left out."}},
        {"an entry at fault in a large file", large, {L"Invalid Button data: the button \"No command\" on page \"Tools\""}},
    };
    // A stored place shows the window as soon as it is applied: the warning comes before that.
    CRegKey settings;
    ASSERT_EQ(ERROR_SUCCESS, settings.Create(HKEY_CURRENT_USER, kKey, KEY_WRITE));
    const std::wstring place = L"1,0,-1,-1,-1,-1,100,900,100,800";
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(settings.Get(), L"WindowPlacement", 0, REG_SZ,
                                              reinterpret_cast<const BYTE*>(place.c_str()),
                                              static_cast<DWORD>((place.size() + 1) * sizeof(wchar_t))));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CProcessDriver program(Quote(c.file.Path()));
        ASSERT_TRUE(program.Started());
        // The warning comes before the window.
        HWND box = program.WaitForWindow(L"#32770", L"Tolvane");
        ASSERT_NE(nullptr, box);
        EXPECT_EQ(nullptr, ::GetDlgItem(box, IDC_CONTENTS)) << "the main window opened before the warning";
        const std::wstring text = CProcessDriver::MessageBoxText(box);
        EXPECT_NE(std::wstring::npos, text.find(c.file.Path())) << std::string(text.begin(), text.end());
        for (const std::wstring& words : c.says)
            EXPECT_NE(std::wstring::npos, text.find(words)) << std::string(text.begin(), text.end());
        EXPECT_NE(std::wstring::npos, text.find(L"Tolvane opens with what it read."));
        CProcessDriver::CloseMessageBox(box);
        const HWND window = WaitForMainWindow(program);
        ASSERT_NE(nullptr, window);
        ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(2u, program.WaitForExit());
    }
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"WindowPlacement");
}

// The XML reader underneath ends the process on a comment of about 384 KB or more, reads nothing
// of a file that begins with a blank line, misreads UTF-16 past a few KB and fails on a long
// value in it: such files open with their pages, without a box.
TEST(Startup, AFileTheXmlReaderCannotTakeAsItIsOpensWithItsPages)
{
    const auto commented = [](size_t size) {
        return "<!--" + std::string(size, 'x') + "-->\n<Tolvane><CommandPage name='Tools'>\n<!--" + std::string(size, 'y') +
               "-->\n<Separator name='s'/></CommandPage></Tolvane>";
    };
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::wstring> tabs;
    } cases[] = {
        {"comments of 512 KB", commented(512 * 1024), {L"Tools"}},
        {"comments of 4 MB", commented(4 * 1024 * 1024), {L"Tools"}},
        {"a blank line before the document",
         "\n<Tolvane><CommandPage name='Blank'/><CommandPage name='Line'/></Tolvane>", {L"Blank", L"Line"}},
        {"UTF-16", configtest::LongFileInUtf16(), {L"Many", L"Last"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTempConfig config(c.bytes);
        CProcessDriver program(Quote(config.Path()));
        ASSERT_TRUE(program.Started());
        // A box would come before the window.
        const HWND first = program.WaitForWindow(L"#32770", nullptr);
        ASSERT_NE(nullptr, first) << "no window";
        EXPECT_NE(nullptr, ::GetDlgItem(first, IDC_CONTENTS)) << "a box came first";
        const HWND window = WaitForMainWindow(program);
        ASSERT_NE(nullptr, window);
        CRemoteTabs tabs(window);
        EXPECT_EQ(c.tabs, tabs.Names());
        ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(2u, program.WaitForExit());
    }
}

// A program of any path length: its whole name gives the file beside it, and one past the limit
// gives the box an argument past it gets, never a cut name. (Wine starts no program past the
// limit through CreateProcess, so this runs on the names alone.)
TEST(Startup, TheFileBesideTheProgramIsItsWholeNameWithXml)
{
    const std::wstring folder = L"C:\\" + std::wstring(200, L'p') + L"\\";
    // Builds a program path of exactly the given length. For 259 that is 3 + 200 + 1 = 204 for the
    // folder, 51 q's and 4 for the extension. A length under 208 would make the unsigned
    // subtraction wrap round.
    const auto program = [&](size_t length) { return folder + std::wstring(length - folder.size() - 4, L'q') + L".exe"; };
    const auto beside = [&](size_t length) { return folder + std::wstring(length - folder.size() - 4, L'q') + L".xml"; };
    struct Case { const char* name; std::wstring program; std::wstring expected; } cases[] = {
        {"the usual", L"C:\\Tools\\Tolvane.exe", L"C:\\Tools\\Tolvane.xml"},
        {"no extension", L"C:\\Tools.d\\Tolvane", L"C:\\Tools.d\\Tolvane.xml"},
        {"the last dot counts", L"C:\\Tools\\Tolvane.1.exe", L"C:\\Tools\\Tolvane.1.xml"},
        {"a blank after the dot is no extension", L"C:\\Tools\\Tolvane.my exe", L"C:\\Tools\\Tolvane.my exe.xml"},
        {"259 characters", program(259), beside(259)},
        {"260 characters", program(260), L"Configuration path too long"},
        {"266 characters", program(266), L"Configuration path too long"},
        {"32,000 characters", program(32000), L"Configuration path too long"},
    };
    for (const Case& c : cases)
    {
        std::wstring outcome;
        try
        {
            // Null means that no argument was given. A path that is too long comes back as an
            // exception, and its text then takes the path's place in the comparison.
            outcome = ChooseConfigPath(nullptr, c.program);
        }
        catch (const std::runtime_error& error)
        {
            const std::string what = error.what();
            outcome.assign(what.begin(), what.end());
        }
        EXPECT_EQ(c.expected, outcome) << c.name;
    }
    EXPECT_EQ(L"given.xml", ChooseConfigPath(L"given.xml", program(266))) << "an argument needs no program folder";
}

// A file keeps one page whichever way its path is spelt: by its short name, relative, or whole.
// The page is kept under its long name, compared as the registry compares names.
TEST(Startup, EverySpellingOfAFileKeepsItsPageUnderOneName)
{
    const wchar_t name[] = L"tolvane page file with a long name.xml";
    CTempConfig config("<Tolvane/>", name);
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_GT(::GetShortPathNameW(config.Path().c_str(), shortName, MAX_PATH), 0u);
    // Without a tilde the short name would be the long one again and its check below would add
    // nothing. Short names can be turned off for a volume.
    ASSERT_NE(std::wstring::npos, std::wstring(shortName).find(L'~')) << "the system gives the file a short name";
    wchar_t longName[MAX_PATH] = {};
    ASSERT_GT(::GetLongPathNameW(shortName, longName, MAX_PATH), 0u);
    // CharLowerW works in place, so longName itself is in lower case from here on, and so is the
    // folder cut from it below.
    const std::wstring expected = ::CharLowerW(longName);
    const auto kept = [](std::wstring path) {
        std::wstring file = GetPageFile(path);
        return std::wstring(::CharLowerW(&file[0]));
    };

    EXPECT_EQ(expected, kept(config.Path()));
    EXPECT_EQ(expected, kept(shortName)) << "the short name";
    wchar_t current[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, current);
    const std::wstring folder(longName, std::wstring(longName).find_last_of(L'\\'));
    ASSERT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
    // A relative name depends on the current folder, so it is resolved while the file's folder is
    // set and compared after the old one is back.
    const std::wstring relative = kept(name);
    ::SetCurrentDirectoryW(current);
    EXPECT_EQ(expected, relative) << "from the current folder";
}

namespace
{
// The base names of the modules loaded in a process, in lower case.
std::vector<std::wstring> LoadedModules(HANDLE process)
{
    std::vector<HMODULE> modules(512);
    DWORD bytes = 0;
    std::vector<std::wstring> names;
    if (!::EnumProcessModules(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &bytes))
        return names;
    // bytes is what the full list needs, which can be more than the buffer holds. In a 64-bit
    // build 320 bytes are 40 modules; 4,800 would be 600, and the minimum keeps the 512 that were
    // read.
    modules.resize(std::min<size_t>(modules.size(), bytes / sizeof(HMODULE)));
    for (HMODULE module : modules)
    {
        wchar_t name[MAX_PATH] = {};
        if (::GetModuleBaseNameW(process, module, name, MAX_PATH))
            names.push_back(::CharLowerW(name));
    }
    return names;
}

bool Loaded(const std::vector<std::wstring>& modules, const wchar_t* name)
{
    return std::find(modules.begin(), modules.end(), name) != modules.end();
}
}

// What only a screen reader, a launch or an icon needs is loaded when it is first needed, not
// before the window is painted.
TEST(Startup, LibrariesOfScreenReadersAndTheShellWaitUntilTheyAreNeeded)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quenby Works\\Tolvane");
    CTempConfig config("<Tolvane><CommandPage name='Quiet'><Separator name='Nothing to start'/></CommandPage></Tolvane>");
    CProcessDriver program(Quote(config.Path()));
    const HWND window = program.WaitForWindow(L"#32770", L"tolvane-test.xml - Tolvane");
    ASSERT_TRUE(window);
    ::WaitForInputIdle(program.ProcessHandle(), kProcessWaitMs);
    ::Sleep(200);
    const std::vector<std::wstring> atStart = LoadedModules(program.ProcessHandle());
    ASSERT_TRUE(Loaded(atStart, L"user32.dll")) << "the modules can be read";
    for (const wchar_t* name : {L"oleacc.dll", L"oleaut32.dll", L"shell32.dll"})
        EXPECT_FALSE(Loaded(atStart, name)) << std::string(name, name + lstrlenW(name));

    // A screen reader asks: the library that answers it comes then.
    CComPtr<IAccessible> tabs;
    EXPECT_EQ(S_OK, ::AccessibleObjectFromWindow(::GetDlgItem(window, IDC_TABMENU), OBJID_CLIENT, kIID_IAccessible,
                                                 reinterpret_cast<void**>(&tabs)));
    EXPECT_TRUE(Loaded(LoadedModules(program.ProcessHandle()), L"oleacc.dll"));
    tabs.Release();
    ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(2u, program.WaitForExit());
}
