#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include "commands/CommandEvents.h"
#include "icons/ProgramImage.h"
#include "commands/Launch.h"
#include "config/CommandItem.h"
#include "framework/AsciiCase.h"
#include "framework/Handles.h"
#include "framework/RunsOnWine.h"
#include "framework/SystemErrorText.h"
#include "res/resource.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/icons/IconOf.h"
#include "tests/commands/Utf8.h"

namespace
{

// Closes every launch error box that appears while it lives, keeping the message of each.
class CErrorBoxWatcher
{
public:
    CErrorBoxWatcher() : m_thread([this] { Watch(); }) {}
    ~CErrorBoxWatcher() { Stop(); }

    // The messages of the boxes shown so far. A box is modal, so once the call that showed it
    // has returned, it has been seen here.
    std::vector<std::wstring> Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_messages;
    }

private:
    void Watch()
    {
        while (!m_stop)
        {
            if (HWND box = OwnBox())
            {
                m_messages.push_back(MessageOf(box));
                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                while (::IsWindow(box))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // A launch error box of this process (other test programs may show theirs meanwhile), once
    // it is shown and so has its text.
    static HWND OwnBox()
    {
        HWND box = nullptr;
        while ((box = ::FindWindowExW(nullptr, box, L"#32770", L"JumpListError")) != nullptr)
        {
            DWORD process = 0;
            ::GetWindowThreadProcessId(box, &process);
            if (process == ::GetCurrentProcessId() && ::IsWindowVisible(box))
                return box;
        }
        return nullptr;
    }

    // The box's text is its one static control with text (the other holds the icon).
    static std::wstring MessageOf(HWND box)
    {
        std::wstring message;
        ::EnumChildWindows(
            box,
            [](HWND child, LPARAM param) -> BOOL {
                wchar_t className[32] = {};
                ::GetClassNameW(child, className, 32);
                if (_wcsicmp(className, L"Static") != 0)
                    return TRUE;
                wchar_t text[1024] = {};
                if (::GetWindowTextW(child, text, 1024) == 0)
                    return TRUE;
                *reinterpret_cast<std::wstring*>(param) = text;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&message));
        return message;
    }

    std::atomic<bool> m_stop{false};
    std::vector<std::wstring> m_messages;
    std::thread m_thread;
};

// Counts the firings of CommandExecuted while it lives.
struct CExecutedCounter
{
    CExecutedCounter() { connections.Connect(CommandExecuted(), [this] { ++count; }); }
    int count = 0;
    EventConnections connections;
};

std::wstring TestFolder()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path().wstring();
}

// Replaces every "{dir}" with the test program's folder.
std::wstring InTestFolder(std::wstring text)
{
    static const std::wstring kName = L"{dir}";
    const std::wstring folder = TestFolder();
    for (std::size_t at; (at = text.find(kName)) != std::wstring::npos;)
        text.replace(at, kName.size(), folder);
    return text;
}

std::string ReadWhenWritten(const std::wstring& path)
{
    for (int attempt = 0; attempt < 1000 && !std::filesystem::exists(path); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


// The buttons of a one-page configuration, read as Tolvane reads its file (RemoveMissing 0).
std::vector<CCommandItem> LoadButtons(const std::wstring& buttonsXml)
{
    const std::string xml = "<T><Defines><D n='Src' v='C:/Src/Tolvane'/><D n='Win' v='C:/windows'/></Defines>"
                            "<Config><S k='RemoveMissing' v='0'/></Config><CommandPage name='P'>" +
                            ToUtf8(InTestFolder(buttonsXml)) + "</CommandPage></T>";
    const configtest::CTempFile file(xml);
    const CConfig config(file.Path());
    return config.GetPages().begin()->m_items;
}

CCommandItem LoadButton(const std::wstring& cmd, const std::wstring& extraAttributes = L"")
{
    std::wstring escaped;
    for (wchar_t c : cmd)
        escaped += c == L'&' ? std::wstring(L"&amp;") : c == L'"' ? std::wstring(L"&quot;") : std::wstring(1, c);
    return LoadButtons(L"<B name='b' cmd=\"" + escaped + L"\" " + extraAttributes + L"/>").at(0);
}

// What the recorder helper received: its command line and its current folder.
struct CRecorded
{
    std::string commandLine;
    std::string folder;
    std::string searchPath;  // its PATH
};

// Points the recorder at a fresh file for its lifetime.
class CRecorder
{
public:
    CRecorder() : m_path(InTestFolder(L"{dir}\\launch_record.txt"))
    {
        std::filesystem::remove(m_path);
        ::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", m_path.c_str());
    }
    ~CRecorder()
    {
        ::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", nullptr);
        std::filesystem::remove(m_path);
    }
    CRecorded Wait() const
    {
        const std::string text = ReadWhenWritten(m_path);
        CRecorded recorded;
        const std::size_t first = text.find('\n');
        recorded.commandLine = text.substr(0, first);
        if (first == std::string::npos)
            return recorded;
        const std::size_t second = text.find('\n', first + 1);
        recorded.folder = text.substr(first + 1, second - first - 1);
        if (second != std::string::npos)
            recorded.searchPath = text.substr(second + 1, text.find('\n', second + 1) - second - 1);
        return recorded;
    }

private:
    std::wstring m_path;
};

std::string HelperOnCommandLine()
{
    return ToUtf8(InTestFolder(L"{dir}\\record_args.exe"));
}

// Launches an entry that starts the recorder: it must start without a box and fire once.
CRecorded LaunchRecorded(const CCommandItem& item)
{
    CRecorder recorder;
    CExecutedCounter executed;
    CErrorBoxWatcher boxes;
    item.Launch();
    const std::vector<std::wstring> shown = boxes.Stop();
    EXPECT_TRUE(shown.empty()) << ToUtf8(shown.empty() ? std::wstring() : shown[0]);
    EXPECT_EQ(executed.count, 1);
    return recorder.Wait();
}



// Stands in for the shell while it lives: records what each start asks for and answers with
// the failure it is given: a shell value above 32 is success.
class CFakeShell
{
public:
    struct Call
    {
        ULONG mask;
        HWND owner;
        std::wstring verb, file, parameters, folder;
        int show;
    };

    explicit CFakeShell(DWORD lastError = ERROR_SUCCESS, INT_PTR shellValue = 42) : m_scope(&CFakeShell::Execute)
    {
        s_current = this;
        m_lastError = lastError;
        m_shellValue = shellValue;
    }
    ~CFakeShell() { s_current = nullptr; }

    std::vector<Call> calls;

private:
    static BOOL WINAPI Execute(SHELLEXECUTEINFOW* info)
    {
        CFakeShell& self = *s_current;
        const auto text = [](const wchar_t* value) { return value ? std::wstring(value) : std::wstring(L"(null)"); };
        self.calls.push_back({info->fMask, info->hwnd, text(info->lpVerb), text(info->lpFile), text(info->lpParameters),
                              text(info->lpDirectory), info->nShow});
        info->hInstApp = reinterpret_cast<HINSTANCE>(self.m_shellValue);
        if (self.m_shellValue > 32)
            return TRUE;
        ::SetLastError(self.m_lastError);
        return FALSE;
    }

    static CFakeShell* s_current;
    CShellExecuteScope m_scope;
    DWORD m_lastError;
    INT_PTR m_shellValue;
};

CFakeShell* CFakeShell::s_current = nullptr;

// What a user writes in "cmd", and what becomes of it: the kind, the program and its arguments
// as they reach the shell, whether the entry counts as existing (RemoveMissing), and whether
// its button shows the red cross. "Src" and "Win" are definitions, TOLVANE_TEST_ARG a variable.
TEST(CommandItem, CommandsAsWritten)
{
    const HICON missingIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MISSING_TARGET));
    ASSERT_NE(missingIcon, nullptr);
    ::SetEnvironmentVariableW(L"TOLVANE_TEST_ARG", L"Mixed/Case");
    const std::wstring appPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tolvane-registered.exe";
    CRegKey registration;
    ASSERT_EQ(ERROR_SUCCESS, registration.Create(HKEY_CURRENT_USER, appPath.c_str(), KEY_WRITE));
    const std::wstring registered = L"\"" + InTestFolder(L"{dir}\\record_args.exe") + L"\"";
    ::RegSetValueExW(registration, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(registered.c_str()),
                     static_cast<DWORD>((registered.size() + 1) * sizeof(wchar_t)));
    registration.Close();

    struct
    {
        const char* name;
        const wchar_t* cmd;
        int kind;
        const wchar_t* program;
        const wchar_t* arguments;  // ShellItem: the text handed to the shell
        bool exists;
        bool redCross;
    } const rows[] = {
        {"program with folder", L"C:/windows/notepad.exe C:/windows/win.ini", ProgramItem, L"C:\\windows\\notepad.exe",
         L" C:/windows/win.ini", true, false},
        {"definition in the program's folder", L"%Win%/Notepad.EXE /A", ProgramItem, L"C:\\windows\\Notepad.EXE", L" /A",
         true, false},
        {"bare program on the search path", L"notepad.exe C:\\windows\\win.ini", ProgramItem, L"notepad.exe",
         L" C:\\windows\\win.ini", true, false},
        {"bare program registered under App Paths", L"tolvane-registered.exe -x", ProgramItem,
         L"tolvane-registered.exe", L" -x", true, false},
        {"bare program found nowhere", L"tolvane-nowhere.exe -x", ProgramItem, L"tolvane-nowhere.exe", L" -x", false,
         true},
        {"quoted program with arguments", L"'{dir}/Record_Args.exe' --Flag", ProgramItem,
         L"{dir}\\Record_Args.exe", L" --Flag", true, false},
        {"quoted missing program", L"'C:/Program Files/No App/app.exe' --flag", ProgramItem,
         L"C:\\Program Files\\No App\\app.exe", L" --flag", false, true},
        {"switches with slashes", L"C:/windows/system32/cmd.exe /k cd /d %Src%", ProgramItem,
         L"C:\\windows\\system32\\cmd.exe", L" /k cd /d C:/Src/Tolvane", true, false},
        {"mixed-case options", L"{dir}/record_args.exe -C %Src% -X utf8 -DCMAKE_BUILD_TYPE=Release", ProgramItem,
         L"{dir}\\record_args.exe", L" -C C:/Src/Tolvane -X utf8 -DCMAKE_BUILD_TYPE=Release", true, false},
        {"variable in the arguments", L"{dir}\\record_args.exe %TOLVANE_TEST_ARG%", ProgramItem,
         L"{dir}\\record_args.exe", L" Mixed/Case", true, false},
        {"web address with a query", L"https://Tracker.example.org/search?q=Tolvane&state=open", ShellItem, L"",
         L"https://Tracker.example.org/search?q=Tolvane&state=open", true, false},
        {"mail address", L"mailto:Someone@Example.org?subject=Hi/There", ShellItem, L"",
         L"mailto:Someone@Example.org?subject=Hi/There", true, false},
        {"file address", L"file:///C:/windows/win.ini", ShellItem, L"", L"file:///C:/windows/win.ini", true, false},
        {"document", L"C:/windows/win.ini", ShellItem, L"", L"C:\\windows\\win.ini", true, false},
        {"missing document", L"C:/windows/No Such Notes.txt", ShellItem, L"", L"C:\\windows\\No Such Notes.txt",
         false, true},
        {"folder", L"%Win%/system32", ShellItem, L"", L"C:\\windows\\system32", true, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const CCommandItem item = LoadButton(row.cmd);
        EXPECT_EQ(item.m_kind, row.kind);
        EXPECT_EQ(item.Program(), InTestFolder(row.program));
        EXPECT_EQ(item.Operand(), InTestFolder(row.arguments));
        EXPECT_EQ(item.Exists(), row.exists);
        EXPECT_EQ(IconOf(item) == missingIcon, row.redCross);
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, appPath.c_str());
    ::SetEnvironmentVariableW(L"TOLVANE_TEST_ARG", nullptr);
}

// With RemoveMissing at its default, entries that work stay on the page.
TEST(CommandItem, WorkingEntriesAreNotRemoved)
{
    const std::string xml =
        "<T><CommandPage name='P'>"
        "<B name='Web' cmd='https://example.org/?q=A&amp;b=C'/>"
        "<B name='Mail' cmd='mailto:someone@example.org'/>"
        "<B name='Notepad' cmd='notepad.exe C:\\windows\\win.ini'/>"
        "<B name='Quoted' cmd=\"'C:/windows/notepad.exe' /p\"/>"
        "<B name='Gone' cmd='C:/windows/no-such-tool.exe'/>"
        "</CommandPage></T>";
    const configtest::CTempFile file(xml);
    const CConfig config(file.Path());
    std::vector<std::wstring> names;
    for (const CCommandItem& item : config.GetPages().begin()->m_items)
        names.push_back(std::wstring(item.Name()));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Web", L"Mail", L"Notepad", L"Quoted"}));
}

// The recorder helper started through the real shell: exactly the command line and folder
// it was given, and one firing per launch.
TEST(Launch, ProgramsGetTheirArgumentsAsWritten)
{
    const std::wstring startFolder = configtest::TempFolder();
    std::wstring here(MAX_PATH, L'\0');
    here.resize(::GetCurrentDirectoryW(MAX_PATH, &here[0]));
    struct
    {
        const char* name;
        std::wstring button;  // a button element
        std::string commandLine;
        std::wstring folder;
    } const rows[] = {
        {"arguments keep case and slashes", L"<B name='b' cmd='{dir}\\Record_Args.EXE Hello /WORLD -C x'/>",
         "\"" + ToUtf8(InTestFolder(L"{dir}\\Record_Args.EXE")) + "\"  Hello /WORLD -C x", here},
        {"quoted program", L"<B name='b' cmd=\"'{dir}/record_args.exe' --Flag /X\"/>",
         "\"" + HelperOnCommandLine() + "\"  --Flag /X", here},
        {"start folder", L"<B name='b' cmd='{dir}/record_args.exe' dir='" + startFolder + L"'/>",
         "\"" + HelperOnCommandLine() + "\"", startFolder},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const CRecorded recorded = LaunchRecorded(LoadButtons(row.button).at(0));
        EXPECT_EQ(recorded.commandLine, row.commandLine);
        std::wstring expectedFolder = row.folder;
        if (expectedFolder.size() > 3 && expectedFolder.back() == L'\\')
            expectedFolder.pop_back();
        EXPECT_EQ(recorded.folder, ToUtf8(expectedFolder));
    }
}
struct FailedLaunchCase
{
    const char* name;
    const wchar_t* command;  // null for a separator; "{dir}" is the test folder
    const wchar_t* message;  // null when no box is expected
    bool targetExists = false;  // the command names a file made for the case
};

const FailedLaunchCase kFailedLaunches[] = {
    {"MissingProgramShowsPathAsWritten", L"{dir}\\No Such Tool.EXE -Go",
     L"The specified file ({dir}\\No Such Tool.EXE) was not found.\nThe button \"Button\" starts it."},
    {"MissingShellItemShowsTextAsWritten", L"{dir}\\Absent Report.TXT",
     L"The specified file ({dir}\\Absent Report.TXT) was not found.\nThe button \"Button\" opens it."},
    {"ExistingFileWithoutApplicationSaysSo", L"{dir}\\Orphan.noapp",
     L"There is no application associated with the given file name extension.\n"
     L"The button \"Button\" opens {dir}\\Orphan.noapp.", true},
    {"SeparatorNeverLaunches", nullptr, nullptr},
};

class FailedLaunch : public ::testing::TestWithParam<FailedLaunchCase>
{
};

TEST_P(FailedLaunch, ShowsItsBoxAndDoesNotFire)
{
    const FailedLaunchCase& row = GetParam();
    const CCommandItem item = row.command ? CCommandItem(L"Button", InTestFolder(row.command))
                                          : CCommandItem::Separator(L"Title");
    if (row.targetExists)
        std::ofstream(std::filesystem::path(item.Operand())) << "data";
    CExecutedCounter executed;
    CErrorBoxWatcher boxes;
    item.Launch();
    const std::vector<std::wstring> shown = boxes.Stop();
    if (row.message)
        EXPECT_EQ(shown, std::vector<std::wstring>{InTestFolder(row.message)});
    else
        EXPECT_TRUE(shown.empty());
    EXPECT_EQ(executed.count, 0);
    if (row.targetExists)
        std::filesystem::remove(item.Operand());
}

INSTANTIATE_TEST_SUITE_P(Launch, FailedLaunch, ::testing::ValuesIn(kFailedLaunches),
                         [](const auto& info) { return std::string(info.param.name); });

// A stand-in program file for launches that never reach a real shell: it exists, so the
// launch goes as far as the shell.
class CStandInProgram
{
public:
    explicit CStandInProgram(const wchar_t* name) : m_path(InTestFolder(std::wstring(L"{dir}\\") + name))
    {
        std::ofstream(std::filesystem::path(m_path)) << "MZ";
    }
    ~CStandInProgram() { std::filesystem::remove(m_path); }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

struct ErrorCase
{
    const char* name;
    DWORD code;
    const wchar_t* message;  // "{file}" is the program's path
};

const ErrorCase kErrors[] = {
    {"FileNotFound", 2, L"The specified file ({file}) was not found.\nThe button \"b\" starts it."},
    {"PathNotFound", 3, L"The specified path ({file}) was not found.\nThe button \"b\" starts it."},
    {"DdeFailed", 1156, L"The Dynamic Data Exchange (DDE) transaction failed.\nThe button \"b\" starts {file}."},
    {"NoAssociation", 1155,
     L"There is no application associated with the given file name extension.\nThe button \"b\" starts {file}."},
    {"AccessDenied", 5, L"Access to the specified file ({file}) is denied.\nThe button \"b\" starts it."},
    {"LibraryMissing", 1157,
     L"One of the library files necessary to run the application can't be found.\nThe button \"b\" starts {file}."},
    {"Cancelled", 1223,
     L"The function prompted the user for additional information, but the user canceled the request.\n"
     L"The button \"b\" starts {file}."},
    {"OutOfMemory", 8, L"There is not enough memory to perform the specified action.\nThe button \"b\" starts {file}."},
    {"SharingViolation", 32, L"A sharing violation occurred.\nThe button \"b\" starts {file}."},
    {"UnknownCodeGivesTheSystemsReason", ERROR_INVALID_PARAMETER,
     L"Windows could not start {file}: {reason}\nThe button \"b\" starts it."},
};

class LaunchErrorBox : public ::testing::TestWithParam<ErrorCase>
{
};

// The system's code of a failed start chooses the text; the second line names the button and,
// where the first does not, the file.
TEST_P(LaunchErrorBox, ShowsTheRowText)
{
    const CStandInProgram program(L"A b.exe");
    CFakeShell shell(GetParam().code, 0);
    CErrorBoxWatcher boxes;
    CCommandItem(L"b", program.Path()).Launch();
    std::wstring expected = GetParam().message;
    expected.replace(expected.find(L"{file}"), 6, program.Path());
    if (expected.find(L"{reason}") != std::wstring::npos)
        expected.replace(expected.find(L"{reason}"), 8, SystemErrorText(GetParam().code));
    EXPECT_EQ(boxes.Stop(), std::vector<std::wstring>{expected});
}

INSTANTIATE_TEST_SUITE_P(Launch, LaunchErrorBox, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Launch, TooLongPathIsShortenedInTheMiddle)
{
    const std::wstring head = L"C:\\" + std::wstring(300, L'h');
    const std::wstring tail = std::wstring(300, L't') + L"\\end.exe";
    CErrorBoxWatcher boxes;
    CCommandItem(std::wstring(150, L'n'), head + tail).Launch();
    const std::vector<std::wstring> shown = boxes.Stop();
    ASSERT_EQ(shown.size(), 1u);
    const std::wstring message = shown[0].substr(0, shown[0].find(L'\n'));
    EXPECT_EQ(message.size(), 359u);
    EXPECT_EQ(message.rfind(L"The specified path (C:\\hhh", 0), 0u) << message;
    const std::wstring end = L"ttt\\end.exe) was not found.";
    EXPECT_EQ(message.substr(message.size() - end.size()), end) << message;
    EXPECT_NE(message.find(L"h...t"), std::wstring::npos) << message;
    const std::wstring button = shown[0].substr(message.size() + 1);
    EXPECT_EQ(button, L"The button \"" + std::wstring(48, L'n') + L"..." + std::wstring(49, L'n') + L"\" starts it.")
        << "a long name is cut in the middle too";
}

enum class ExpectedIcon
{
    Missing,
    Some,
    None,
};

TEST(CommandIcon, ChosenByTargetAndFetchedOncePerTarget)
{
    using E = ExpectedIcon;
    const HICON missingIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MISSING_TARGET));
    ASSERT_NE(missingIcon, nullptr);
    struct
    {
        const char* name;
        const wchar_t* command;
        ExpectedIcon expected;
    } const rows[] = {
        {"missing program", L"{dir}\\absent.exe -x", E::Missing},
        {"missing shell item", L"{dir}\\absent.txt", E::Missing},
        {"program with an icon", L"C:\\windows\\notepad.exe", E::Some},
        {"program without icons", L"{dir}\\record_args.exe", E::None},
        {"folder", L"C:\\windows", E::Some},
        {"document in quotes", L"\"C:\\windows\\win.ini\"", E::Some},
        {"bare program on the search path", L"notepad.exe", E::Some},
    };
    for (const auto& row : rows)
    {
        const CCommandItem item(L"Button", InTestFolder(row.command));
        const HICON icon = IconOf(item);
        switch (row.expected)
        {
        case E::Missing: EXPECT_EQ(icon, missingIcon) << row.name; break;
        case E::Some:
        {
            ICONINFO info{};
            EXPECT_TRUE(icon != nullptr && icon != missingIcon && ::GetIconInfo(icon, &info)) << row.name;
            CGdiObject<HBITMAP> mask(info.hbmMask), colour(info.hbmColor);
            break;
        }
        case E::None: EXPECT_EQ(icon, nullptr) << row.name; break;
        }
        // A second button on the same target, written in another case, gets the same handle,
        // and nothing new is made.
        const long liveIcons = HandleCounts::User();
        EXPECT_EQ(IconOf(CCommandItem(L"Other", AsciiCase::ToLower(InTestFolder(row.command)))), icon) << row.name;
        EXPECT_EQ(HandleCounts::User(), liveIcons) << row.name;
    }
}

TEST(CommandIcon, DocumentsOfOneTypeShareOneIcon)
{
    // Two documents of one type: the shell draws them alike, so one icon serves both.
    const std::wstring first = InTestFolder(L"{dir}\\icon-one.tolvanedoc");
    const std::wstring second = InTestFolder(L"{dir}\\icon-two.tolvanedoc");
    for (const std::wstring& path : {first, second})
        std::ofstream(path.c_str()) << "text";
    const HICON icon = IconOf(CCommandItem(L"One", first));
    ICONINFO info{};
    ASSERT_TRUE(icon && ::GetIconInfo(icon, &info)) << "a real icon, so that sharing means something";
    CGdiObject<HBITMAP> mask(info.hbmMask), colour(info.hbmColor);
    const long liveIcons = HandleCounts::User();
    EXPECT_EQ(IconOf(CCommandItem(L"Two", second)), icon);
    EXPECT_EQ(HandleCounts::User(), liveIcons) << "no second icon is made";
    ::DeleteFileW(first.c_str());
    ::DeleteFileW(second.c_str());
}


// A top-level window with a child, standing in for the main dialog and a page.
struct CTwoWindows
{
    CTwoWindows()
    {
        top = ::CreateWindowExW(0, L"STATIC", L"Top", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        child = ::CreateWindowExW(0, L"STATIC", L"Child", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
    }
    ~CTwoWindows() { ::DestroyWindow(top); }
    HWND top;
    HWND child;
};

// Every start waits for the shell to hand over (Tolvane may close right after) and keeps the
// shell's own boxes away; the verb, file, arguments, folder and owner are the entry's.
TEST(Launch, WhatReachesTheShell)
{
    const CTwoWindows windows;
    const std::wstring folder = configtest::TempFolder();
    struct
    {
        const char* name;
        std::wstring button;
        bool elevated;
        const wchar_t* verb;
        const wchar_t* file;
        const wchar_t* parameters;
        std::wstring folder;
    } const rows[] = {
        {"program", L"<B name='b' cmd='C:/windows/notepad.exe /A b'/>", false, L"(null)", L"C:\\windows\\notepad.exe",
         L" /A b", L"(null)"},
        {"program as administrator", L"<B name='b' cmd='C:/windows/notepad.exe /A b'/>", true, L"runas",
         L"C:\\windows\\notepad.exe", L" /A b", L"(null)"},
        {"bare program, as written", L"<B name='b' cmd='notepad.exe /A b'/>", false, L"(null)", L"notepad.exe",
         L" /A b", L"(null)"},
        {"address", L"<B name='b' cmd='https://example.org/A?b=C'/>", false, L"open", L"https://example.org/A?b=C",
         L"(null)", L"(null)"},
        {"document in a start folder", L"<B name='b' cmd='C:/windows/win.ini' dir='" + folder + L"'/>", false, L"open",
         L"C:\\windows\\win.ini", L"(null)", folder},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const CCommandItem item = LoadButtons(row.button).at(0);
        CFakeShell shell;
        CExecutedCounter executed;
        if (row.elevated)
            LaunchAsAdministrator(item, windows.child);
        else
            item.Launch(windows.child);
        ASSERT_EQ(shell.calls.size(), 1u);
        const CFakeShell::Call& call = shell.calls[0];
        EXPECT_EQ(call.mask & (SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI), ULONG(SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI));
        EXPECT_EQ(call.owner, windows.top);
        EXPECT_EQ(call.verb, row.verb);
        EXPECT_EQ(call.file, row.file);
        EXPECT_EQ(call.parameters, row.parameters);
        EXPECT_EQ(call.folder, row.folder);
        EXPECT_EQ(call.show, SW_SHOWNORMAL);
        EXPECT_EQ(executed.count, 1) << "a successful start fires, whichever the kind";
    }
}

TEST(Launch, OpenFileLocationSelectsTheTargetInExplorer)
{
    const CTwoWindows windows;
    struct
    {
        const char* name;
        const wchar_t* cmd;
        const wchar_t* selected;  // null: nothing opens
    } const rows[] = {
        {"program", L"C:/windows/notepad.exe /x", L"C:\\windows\\notepad.exe"},
        {"bare program, where it was found", L"notepad.exe", nullptr},
        {"document", L"'C:/windows/win.ini'", L"C:\\windows\\win.ini"},
        {"folder", L"C:/windows/system32", L"C:\\windows\\system32"},
        {"address", L"https://example.org/", nullptr},
        {"missing file", L"C:/windows/none.txt", nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const CCommandItem item = LoadButton(row.cmd);
        CFakeShell shell;
        CExecutedCounter executed;
        std::wstring selected = row.selected ? row.selected : L"";
        if (std::string(row.name).find("bare") != std::string::npos)
            selected = item.TargetPath();  // wherever the search path has it
        const bool opened = OpenFileLocation(item, windows.child);
        EXPECT_EQ(opened, !selected.empty());
        EXPECT_EQ(executed.count, 0) << "opening the folder is not running the command";
        if (selected.empty())
        {
            EXPECT_TRUE(shell.calls.empty());
            continue;
        }
        ASSERT_EQ(shell.calls.size(), 1u);
        EXPECT_EQ(shell.calls[0].file, L"explorer.exe");
        EXPECT_TRUE(AsciiCase::Equal(shell.calls[0].parameters, L"/select,\"" + selected + L"\""))
            << ToUtf8(shell.calls[0].parameters);
        EXPECT_EQ(shell.calls[0].owner, windows.top);
    }
}

TEST(Launch, CommandLineIsTheCommandAsItRuns)
{
    struct
    {
        const wchar_t* cmd;
        const wchar_t* commandLine;
    } const rows[] = {
        {L"C:/windows/notepad.exe /A", L"C:\\windows\\notepad.exe /A"},
        {L"'C:/Program Files/App/app.exe' --Flag /x", L"\"C:\\Program Files\\App\\app.exe\" --Flag /x"},
        {L"C:/Program Files/App/app.exe", L"\"C:\\Program Files\\App\\app.exe\""},
        {L"https://example.org/A?b=C", L"https://example.org/A?b=C"},
        {L"C:/Docs/Read Me.txt", L"C:\\Docs\\Read Me.txt"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CommandLineOf(LoadButton(row.cmd)), row.commandLine) << ToUtf8(row.cmd);
}

// A failed start names the system's error code, which wins over the shell's own value; only
// where the system's code is none of the table's is the shell's value translated.
TEST(Launch, ShellFailuresAreTranslatedWholeAndTheSystemCodeWins)
{
    const CStandInProgram program(L"A b.exe");
    const std::wstring kFile = L"The specified file ({file}) was not found.";
    const std::wstring kPath = L"The specified path ({file}) was not found.";
    const std::wstring kAccess = L"Access to the specified file ({file}) is denied.";
    const std::wstring kMemory = L"There is not enough memory to perform the specified action.";
    const std::wstring kSharing = L"A sharing violation occurred.";
    const std::wstring kNoApp = L"There is no application associated with the given file name extension.";
    const std::wstring kDde = L"The Dynamic Data Exchange (DDE) transaction failed.";
    const std::wstring kLibrary = L"One of the library files necessary to run the application can't be found.";
    const std::wstring kCancelled =
        L"The function prompted the user for additional information, but the user canceled the request.";
    const std::wstring kCouldNot = L"Windows could not start {file}: ";
    const DWORD kBadFormat = ERROR_BAD_EXE_FORMAT;  // what Wine leaves for a file without an application
    struct
    {
        const char* name;
        DWORD lastError;
        INT_PTR shellValue;
        std::wstring message;  // the box's first line
    } const rows[] = {
        {"file not found", kBadFormat, SE_ERR_FNF, kFile},
        {"path not found", kBadFormat, SE_ERR_PNF, kPath},
        {"access denied", kBadFormat, SE_ERR_ACCESSDENIED, kAccess},
        {"out of memory", kBadFormat, SE_ERR_OOM, kMemory},
        {"sharing violation", kBadFormat, SE_ERR_SHARE, kSharing},
        {"no association", kBadFormat, SE_ERR_NOASSOC, kNoApp},
        {"association incomplete", kBadFormat, SE_ERR_ASSOCINCOMPLETE, kNoApp},
        {"DDE timeout", kBadFormat, SE_ERR_DDETIMEOUT, kDde},
        {"DDE failed", kBadFormat, SE_ERR_DDEFAIL, kDde},
        {"DDE busy", kBadFormat, SE_ERR_DDEBUSY, kDde},
        {"library not found", kBadFormat, SE_ERR_DLLNOTFOUND, kLibrary},
        {"unknown value: the system's reason", kBadFormat, 0, kCouldNot + SystemErrorText(kBadFormat)},
        {"no system code: the shell's older value is one", ERROR_SUCCESS, ERROR_BAD_FORMAT,
         kCouldNot + SystemErrorText(ERROR_BAD_FORMAT)},
        {"no reason at all is still said", ERROR_SUCCESS, 0, kCouldNot + L"the system gave no reason."},
        {"system code wins over the shell's", ERROR_ACCESS_DENIED, SE_ERR_FNF, kAccess},
        {"cancelled elevation wins too", ERROR_CANCELLED, SE_ERR_ACCESSDENIED, kCancelled},
        {"system no association", ERROR_NO_ASSOCIATION, SE_ERR_FNF, kNoApp},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        CFakeShell shell(row.lastError, row.shellValue);
        CExecutedCounter executed;
        CErrorBoxWatcher boxes;
        CCommandItem(L"b", program.Path()).Launch();
        const std::vector<std::wstring> shown = boxes.Stop();
        ASSERT_EQ(shown.size(), 1u);
        std::wstring expected = row.message;
        if (expected.find(L"{file}") != std::wstring::npos)
            expected.replace(expected.find(L"{file}"), 6, program.Path());
        EXPECT_EQ(shown[0].substr(0, shown[0].find(L'\n')), expected);
        EXPECT_EQ(executed.count, 0);
    }
}

// Inputs past the system's limits never reach the shell (Wine's overruns its stack on long
// file names, and the system cuts long command lines): a box says why, and nothing fires.
TEST(Launch, CommandsPastTheLimitsAreRefused)
{
    const std::wstring longPath = L"C:\\" + std::wstring(1030, L'p') + L".exe";
    const std::wstring longDocument = L"C:\\" + std::wstring(1030, L'd') + L".txt";
    const std::wstring longArguments(32767 - 10, L'a');
    const std::wstring kTooLong = L"is too long: Windows runs commands of at most 32,766 characters.";
    const std::wstring kStarts = L"The button \"b\" starts it.";
    const std::wstring kOpens = L"The button \"b\" opens it.";
    const std::wstring kStartFolder = L"It is the start folder (dir) of the button \"b\".";
    struct
    {
        const char* name;
        CCommandItem item;
        std::wstring messageStart;
        std::wstring messageEnd;  // of the first line
        std::wstring button;      // the second line
    } const rows[] = {
        {"program path of a thousand characters", CCommandItem(L"b", longPath + L" -x"),
         L"The specified path (C:\\ppp", L"ppp.exe) was not found.", kStarts},
        {"document path of a thousand characters", CCommandItem(L"b", longDocument), L"The specified path (C:\\ddd",
         L"ddd.txt) was not found.", kOpens},
        {"command line past 32,767 characters", CCommandItem(L"b", L"C:\\tool.exe " + longArguments),
         L"The command of (C:\\tool.exe) ", kTooLong, kStarts},
        {"address past 32,767 characters", CCommandItem(L"b", L"https://example.org/?q=" + std::wstring(32767, L'q')),
         L"The command of (https://example.org/?q=qqq", kTooLong, kOpens},
        {"start folder that does not exist", CCommandItem(L"b", L"C:\\windows\\notepad.exe", L"C:/No/Such/Folder"),
         L"The specified path (C:\\No\\Such\\Folder) was not found.", L"", kStartFolder},
        {"start folder past the path limit",
         CCommandItem(L"b", L"C:\\windows\\notepad.exe", L"C:\\" + std::wstring(300, L'f')),
         L"The specified path (C:\\fff", L"fff) was not found.", kStartFolder},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        CFakeShell shell;
        CExecutedCounter executed;
        CErrorBoxWatcher boxes;
        row.item.Launch();
        const std::vector<std::wstring> shown = boxes.Stop();
        EXPECT_TRUE(shell.calls.empty());
        EXPECT_EQ(executed.count, 0);
        ASSERT_EQ(shown.size(), 1u);
        const std::size_t lineEnd = shown[0].find(L'\n');
        ASSERT_NE(lineEnd, std::wstring::npos) << ToUtf8(shown[0]);
        const std::wstring first = shown[0].substr(0, lineEnd);
        EXPECT_EQ(first.rfind(row.messageStart, 0), 0u) << ToUtf8(first);
        EXPECT_GE(first.size(), row.messageEnd.size());
        EXPECT_EQ(first.substr(first.size() - row.messageEnd.size()), row.messageEnd) << ToUtf8(first);
        EXPECT_EQ(shown[0].substr(lineEnd + 1), row.button);
    }
}

// Just inside the limit, a long command reaches the program whole, not cut.
TEST(Launch, ALongCommandWithinTheLimitArrivesWhole)
{
    const std::wstring helper = InTestFolder(L"{dir}\\record_args.exe");
    const std::wstring arguments = L" " + std::wstring(32000 - helper.size(), L'w') + L"/End";
    const std::string recorded = LaunchRecorded(CCommandItem(L"b", helper + arguments)).commandLine;
    const std::string tail = ToUtf8(arguments);
    ASSERT_GE(recorded.size(), tail.size());
    EXPECT_EQ(recorded.substr(recorded.size() - tail.size()), tail);
}

// A program registered under App Paths for the tests, with the value as given, and the folders
// of its libraries (the key's Path value) when given. Per user, where Tolvane looks first, and
// for the machine, the only place Wine's shell looks.
class CAppPath
{
public:
    CAppPath(const std::wstring& name, const std::wstring& value, const std::wstring& libraries = std::wstring())
        : m_key(L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name)
    {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        {
            CRegKey key;
            if (key.Create(root, m_key.c_str(), KEY_WRITE) != ERROR_SUCCESS)
                continue;
            SetText(key, nullptr, value);
            if (!libraries.empty())
                SetText(key, L"Path", libraries);
        }
    }
    ~CAppPath()
    {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            ::RegDeleteTreeW(root, m_key.c_str());
    }

private:
    static void SetText(HKEY key, const wchar_t* name, const std::wstring& value)
    {
        ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }

    std::wstring m_key;
};

// The limit counts the command line as the system may get it: the path the program is found
// at, in quotes, a blank, then the arguments. A program named bare is found under App Paths or
// on the search path, and its path may be far longer than its name; the shell, given the name
// as written, puts the one or the other on the command line.
TEST(Launch, TheLengthLimitCountsThePathTheProgramRunsFrom)
{
    const std::wstring helper = InTestFolder(L"{dir}\\record_args.exe");
    const CAppPath registered(L"tolvane-long.exe", helper);
    const std::size_t kMost = 32766;  // the system's limit, its terminating null left out
    struct
    {
        const char* name;
        const wchar_t* program;  // as written in the command
    } const programs[] = {
        {"full path", L"{dir}\\record_args.exe"},
        {"App Paths", L"tolvane-long.exe"},
        {"search path", L"record_args.exe"},
    };
    for (const auto& program : programs)
        for (std::size_t length = kMost - 1; length <= kMost + 2; ++length)
        {
            SCOPED_TRACE(std::string(program.name) + " at " + std::to_string(length));
            const std::wstring arguments = L" " + std::wstring(length - helper.size() - 3 - 5, L'w') + L"/End";
            const CCommandItem item(L"b", InTestFolder(program.program) + arguments);
            ASSERT_TRUE(AsciiCase::Equal(item.TargetPath(), helper));
            if (length <= kMost)
            {
                const std::string recorded = LaunchRecorded(item).commandLine;
                const std::string tail = "\" " + ToUtf8(arguments);
                EXPECT_TRUE(recorded.size() == length || recorded == "\"" + ToUtf8(program.program) + tail)
                    << recorded.size();
                ASSERT_GE(recorded.size(), tail.size());
                EXPECT_EQ(recorded.substr(recorded.size() - tail.size()), tail);
                continue;
            }
            CFakeShell shell;
            CExecutedCounter executed;
            CErrorBoxWatcher boxes;
            item.Launch();
            const std::vector<std::wstring> shown = boxes.Stop();
            EXPECT_TRUE(shell.calls.empty());
            EXPECT_EQ(executed.count, 0);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].rfind(L"The command of (", 0), 0u) << ToUtf8(shown[0]);
            EXPECT_NE(shown[0].find(L"is too long"), std::wstring::npos) << ToUtf8(shown[0]);
        }
}

// App Paths values as installers leave them: in quotes, or empty. A quoted one names the
// program, whose icon the button shows, and the shell is handed the name as written, to read
// the registration itself (Wine's shell takes no quotes there, so no real start is made here);
// an empty one names none, so the button is missing and says so when clicked.
TEST(Launch, AppPathsValuesInQuotesOrEmpty)
{
    const std::wstring helper = InTestFolder(L"{dir}\\record_args.exe");
    const CAppPath quoted(L"tolvane-quoted.exe", L"\"" + helper + L"\"");
    const CAppPath padded(L"tolvane-padded.exe", L"  \"" + helper + L"\" ");
    const CAppPath empty(L"tolvane-empty.exe", L"");
    const HICON missingIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MISSING_TARGET));
    struct
    {
        const char* name;
        const wchar_t* cmd;
        bool runs;
    } const rows[] = {
        {"quoted", L"tolvane-quoted.exe -x", true},
        {"quoted, with blanks round it", L"tolvane-padded.exe -x", true},
        {"empty", L"tolvane-empty.exe -x", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const CCommandItem item = LoadButton(row.cmd);
        EXPECT_EQ(item.Exists(), row.runs);
        EXPECT_EQ(AsciiCase::Equal(item.TargetPath(), helper), row.runs);
        EXPECT_EQ(IconOf(item) == missingIcon, !row.runs);
        CFakeShell shell;
        CExecutedCounter executed;
        CErrorBoxWatcher boxes;
        item.Launch();
        const std::vector<std::wstring> shown = boxes.Stop();
        if (row.runs)
        {
            EXPECT_TRUE(shown.empty());
            ASSERT_EQ(shell.calls.size(), 1u);
            EXPECT_EQ(shell.calls[0].file, item.Program());
            EXPECT_EQ(executed.count, 1);
            continue;
        }
        EXPECT_EQ(shown, std::vector<std::wstring>{L"The specified file (tolvane-empty.exe) was not found.\n"
                                                   L"The button \"b\" starts it."});
        EXPECT_TRUE(shell.calls.empty());
        EXPECT_EQ(executed.count, 0);
    }
}

// A program named bare and registered under App Paths starts as the shell starts it: with the
// folders of the key's Path value on its search path, where such programs find their libraries.
TEST(Launch, AProgramUnderAppPathsGetsItsLibraryFolders)
{
    const std::wstring helper = InTestFolder(L"{dir}\\record_args.exe");
    const std::wstring libraries = configtest::TempFolder() + L"tolvane-libraries";
    const CAppPath registered(L"tolvane-libraries.exe", helper, libraries);
    const CRecorded recorded = LaunchRecorded(LoadButton(L"tolvane-libraries.exe -x"));
    EXPECT_NE((";" + recorded.searchPath + ";").find(";" + ToUtf8(libraries) + ";"), std::string::npos)
        << recorded.searchPath;
}

// A folder made through the long-path form, since the plain one stops short of these lengths.
class CLongFolder
{
public:
    explicit CLongFolder(std::size_t length)
    {
        const std::wstring parent = configtest::TempFolder() + L"tolvane-dir-" + std::to_wstring(length);
        m_path = parent + L"\\" + std::wstring(length - parent.size() - 1, L'f');
        ::CreateDirectoryW((L"\\\\?\\" + parent).c_str(), nullptr);
        ::CreateDirectoryW((L"\\\\?\\" + m_path).c_str(), nullptr);
    }
    ~CLongFolder()
    {
        ::RemoveDirectoryW((L"\\\\?\\" + m_path).c_str());
        ::RemoveDirectoryW((L"\\\\?\\" + m_path.substr(0, m_path.rfind(L'\\'))).c_str());
    }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

// A program's current folder takes at most 258 characters (with its closing backslash 259);
// past that Wine would start the program in the Windows folder, so the button says so instead.
TEST(Launch, StartFoldersUpToTheCurrentFolderLimit)
{
    const std::wstring helper = InTestFolder(L"{dir}\\record_args.exe");
    struct
    {
        const char* name;
        std::size_t length;
        bool closingBackslash;
        bool runs;
    } const rows[] = {
        {"258 characters", 258, false, true},
        {"258 characters and the closing backslash", 258, true, true},
        {"259 characters", 259, false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const CLongFolder folder(row.length);
        ASSERT_EQ(folder.Path().size(), row.length);
        ASSERT_NE(::GetFileAttributesW((L"\\\\?\\" + folder.Path()).c_str()), INVALID_FILE_ATTRIBUTES);
        const CCommandItem item(L"b", helper, folder.Path() + (row.closingBackslash ? L"\\" : L""));
        if (row.runs)
        {
            EXPECT_EQ(LaunchRecorded(item).folder, ToUtf8(folder.Path()));
            continue;
        }
        CExecutedCounter executed;
        CErrorBoxWatcher boxes;
        item.Launch();
        EXPECT_EQ(boxes.Stop(), std::vector<std::wstring>{L"The specified path (" + folder.Path() + L") was not found.\n"
                                                          L"It is the start folder (dir) of the button \"b\"."});
        EXPECT_EQ(executed.count, 0);
    }
}

// A handler for a scheme of the tests' own, so that no browser starts. Windows looks for it
// per user; Wine's shell only under the machine's classes, so it goes in both.
class CTestScheme
{
public:
    CTestScheme(std::wstring scheme, const std::wstring& handler) : m_scheme(std::move(scheme))
    {
        const std::wstring command = L"\"" + handler + L"\" \"%1\"";
        for (HKEY root : Roots())
        {
            CRegKey key, open;
            if (key.Create(root, Key().c_str(), KEY_WRITE) != ERROR_SUCCESS)
                continue;
            SetText(key, L"URL Protocol", L"");
            SetText(key, nullptr, L"URL:Tolvane test");
            if (open.Create(root, (Key() + L"\\shell\\open\\command").c_str(), KEY_WRITE) == ERROR_SUCCESS)
                SetText(open, nullptr, command);
        }
    }
    ~CTestScheme()
    {
        for (HKEY root : Roots())
            ::RegDeleteTreeW(root, Key().c_str());
    }

private:
    static std::vector<HKEY> Roots() { return {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}; }
    std::wstring Key() const { return L"Software\\Classes\\" + m_scheme; }
    static void SetText(HKEY key, const wchar_t* name, const std::wstring& value)
    {
        ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }

    std::wstring m_scheme;
};

TEST(Launch, AnAddressReachesItsSchemesHandlerAsWrittenAndFires)
{
    const CTestScheme scheme(L"tolvane-test", InTestFolder(L"{dir}\\record_args.exe"));
    const std::wstring address = L"tolvane-test://Host/Path/Sub?Q=Mixed&to=/y";
    const CCommandItem item = LoadButton(address);
    ASSERT_TRUE(item.IsAddress());
    EXPECT_EQ(LaunchRecorded(item).commandLine, "\"" + HelperOnCommandLine() + "\" \"" + ToUtf8(address) + "\"");
}

// Addresses are no file names: one longer than a path (a search with a long query) still opens
// on Windows. Wine's shell overruns its stack on long ones, so there they are refused.
TEST(Launch, LongAddressesOpenWhereTheShellTakesThem)
{
    const CTestScheme scheme(L"tolvane-test", InTestFolder(L"{dir}\\record_args.exe"));
    const std::wstring kTooLong = L" is too long to open.";
    struct
    {
        const char* name;
        std::size_t length;
        bool opensOnWine;
        bool opensOnWindows;
    } const rows[] = {
        {"just under the path limit", 259, true, true},
        {"past the path limit", 1500, false, true},
        {"the longest address", 2083, false, true},
        {"past the longest address", 2084, false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::wstring start = L"tolvane-test://Host/search?q=";
        const std::wstring address = start + std::wstring(row.length - start.size(), L'Q');
        const CCommandItem item(L"b", address);
        if (RunsOnWine() ? row.opensOnWine : row.opensOnWindows)
        {
            EXPECT_EQ(LaunchRecorded(item).commandLine, "\"" + HelperOnCommandLine() + "\" \"" + ToUtf8(address) + "\"");
        }
        else
        {
            CExecutedCounter executed;
            CErrorBoxWatcher boxes;
            item.Launch();
            const std::vector<std::wstring> shown = boxes.Stop();
            EXPECT_EQ(executed.count, 0);
            ASSERT_EQ(shown.size(), 1u);
            const std::wstring first = shown[0].substr(0, shown[0].find(L'\n'));
            EXPECT_EQ(first.rfind(L"The address (tolvane-test://Host/search?q=QQQ", 0), 0u);
            EXPECT_EQ(first.substr(first.size() - kTooLong.size()), kTooLong);
        }
    }
}

TEST(CommandIcon, AnAddressShowsTheIconOfTheProgramThatOpensIt)
{
    const CTestScheme scheme(L"tolvane-icon", L"C:\\windows\\notepad.exe");
    const HICON handlerIcon = IconOf(CCommandItem(L"b", L"C:\\windows\\notepad.exe"));
    ASSERT_NE(handlerIcon, nullptr);
    EXPECT_EQ(IconOf(LoadButton(L"tolvane-icon:Some/Thing")), handlerIcon);
    EXPECT_EQ(IconOf(LoadButton(L"TOLVANE-ICON:Other")), handlerIcon) << "one icon per scheme, in any case";
    EXPECT_EQ(IconOf(LoadButton(L"tolvane-unregistered:x")), nullptr) << "no handler: the default image";
}

// Program files cut short or damaged: the system's icon reader would fault on them, so they
// are checked first and get the red cross; whole programs keep their icons.
TEST(CommandIcon, DamagedProgramFilesGetTheRedCross)
{
    const HICON missingIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MISSING_TARGET));
    const std::string notepad = configtest::ReadFileBytes(L"C:\\windows\\notepad.exe");
    ASSERT_GT(notepad.size(), 8192u);
    // Where the resource section lies, read the plain way.
    const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(notepad.data());
    const auto& nt = *reinterpret_cast<const IMAGE_NT_HEADERS64*>(notepad.data() + dos.e_lfanew);
    const auto* sections = IMAGE_FIRST_SECTION(&nt);
    std::size_t resourceStart = 0, resourceSize = 0;
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i)
        if (std::string(reinterpret_cast<const char*>(sections[i].Name), 5) == ".rsrc")
        {
            resourceStart = sections[i].PointerToRawData;
            resourceSize = sections[i].SizeOfRawData;
        }
    ASSERT_GT(resourceSize, 0u);
    // The first icon group's entry, walked the plain way: type, name, language, data.
    const auto rva = [&](DWORD address) -> std::size_t {
        for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i)
            if (address >= sections[i].VirtualAddress && address < sections[i].VirtualAddress + sections[i].SizeOfRawData)
                return sections[i].PointerToRawData + (address - sections[i].VirtualAddress);
        return 0;
    };
    const std::size_t tree = rva(nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress);
    const auto entries = [&](std::size_t directory) {
        return reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(notepad.data() + tree + directory +
                                                                       sizeof(IMAGE_RESOURCE_DIRECTORY));
    };
    std::size_t groupType = 0;
    const auto& root = *reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(notepad.data() + tree);
    for (int i = 0; i < root.NumberOfNamedEntries + root.NumberOfIdEntries; ++i)
        if (!entries(0)[i].NameIsString && entries(0)[i].Id == 14)
            groupType = entries(0)[i].OffsetToDirectory;
    ASSERT_NE(groupType, 0u);
    const std::size_t groupLanguage = entries(groupType)[0].OffsetToDirectory;
    const auto& groupData =
        *reinterpret_cast<const IMAGE_RESOURCE_DATA_ENTRY*>(notepad.data() + tree + entries(groupLanguage)[0].OffsetToData);
    const std::size_t group = rva(groupData.OffsetToData);
    // The group claims more pictures than the whole file could hold.
    std::string groupOverflows = notepad;
    groupOverflows[group + 4] = '\xFF';
    groupOverflows[group + 5] = '\x7F';

    std::string pointingOutside = notepad;
    reinterpret_cast<IMAGE_NT_HEADERS64*>(&pointingOutside[dos.e_lfanew])
        ->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE]
        .VirtualAddress = 0x7FFFFFF0;

    struct
    {
        const char* name;
        std::string bytes;
        bool intact;
    } const rows[] = {
        {"whole program", notepad, true},
        {"cut to its first 4 KB", notepad.substr(0, 4096), false},
        {"cut inside its resource section", notepad.substr(0, resourceStart + resourceSize / 2), false},
        {"resource directory outside the image", pointingOutside, false},
        {"icon group counting past its end", groupOverflows, false},
        {"text named like a program", "echo this is no program", false},
        {"only the first header", notepad.substr(0, sizeof(IMAGE_DOS_HEADER)), false},
        {"empty file", "", false},
    };
    int index = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::wstring path = InTestFolder(L"{dir}\\damaged-" + std::to_wstring(++index) + L".exe");
        std::ofstream(std::filesystem::path(path), std::ios::binary) << row.bytes;
        EXPECT_EQ(IsIntactProgramImage(path), row.intact);
        const HICON icon = IconOf(CCommandItem(L"b", path));
        if (row.intact)
            EXPECT_TRUE(icon != nullptr && icon != missingIcon);
        else
            EXPECT_EQ(icon, missingIcon);
        std::filesystem::remove(path);
    }
}

}  // namespace
