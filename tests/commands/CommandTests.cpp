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
#include "commands/Launch.h"
#include "config/CommandItem.h"
#include "framework/Handles.h"
#include "res/resource.h"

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
            if (HWND box = ::FindWindowW(L"#32770", L"JumpListError"))
            {
                m_messages.push_back(MessageOf(box));
                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                while (::IsWindow(box))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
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

// Replaces "{dir}" with the test program's folder, "{lowerdir}" with it lower-cased.
std::wstring InTestFolder(std::wstring text)
{
    std::wstring folder = TestFolder();
    std::wstring lowerFolder = folder;
    for (wchar_t& c : lowerFolder)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    for (const auto& [name, value] : {std::make_pair(std::wstring(L"{dir}"), folder),
                                      std::make_pair(std::wstring(L"{lowerdir}"), lowerFolder)})
    {
        const std::size_t at = text.find(name);
        if (at != std::wstring::npos)
            text.replace(at, name.size(), value);
    }
    return text;
}

std::string ReadWhenWritten(const std::wstring& path)
{
    for (int attempt = 0; attempt < 1000 && !std::filesystem::exists(path); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Launch, ProgramGetsLowerCasedArgumentsAndFiresOnce)
{
    const std::wstring output = InTestFolder(L"{dir}\\launch_record.txt");
    std::filesystem::remove(output);
    ASSERT_TRUE(::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", output.c_str()));
    const CCommandItem item(L"Record", InTestFolder(L"{dir}\\Record_Args.EXE Hello /WORLD"));
    ASSERT_EQ(item.m_kind, ProgramItem);

    CExecutedCounter executed;
    CErrorBoxWatcher boxes;
    item.Launch();
    EXPECT_TRUE(boxes.Stop().empty());
    EXPECT_EQ(executed.count, 1);

    const std::string recorded = ReadWhenWritten(output);
    ::SetEnvironmentVariableW(L"RECORD_ARGS_OUTPUT", nullptr);
    std::filesystem::remove(output);
    // The program path, then the arguments as stored: lower case, led by their one blank.
    const std::string tail = " hello /world\n";
    ASSERT_GE(recorded.size(), tail.size()) << recorded;
    EXPECT_EQ(recorded.substr(recorded.size() - tail.size()), tail) << recorded;
    EXPECT_NE(recorded.find("record_args.exe"), std::string::npos) << recorded;
}

struct FailedLaunchCase
{
    const char* name;
    const wchar_t* command;  // null for a separator; "{dir}" is the test folder, "{lowerdir}" the same lower-cased
    const wchar_t* message;  // null when no box is expected
    bool targetExists = false;  // the command names a file made for the case
};

const FailedLaunchCase kFailedLaunches[] = {
    {"MissingProgramShowsLowerCasedPath", L"{dir}\\No Such Tool.EXE -Go",
     L"The specified file ({lowerdir}\\no such tool.exe) was not found."},
    {"MissingShellItemShowsTextAsWritten", L"{dir}\\Absent Report.TXT",
     L"The specified file ({dir}\\Absent Report.TXT) was not found."},
    {"ExistingFileWithoutApplicationSaysSo", L"{dir}\\Orphan.noapp",
     L"There is no application associated with the given file name extension.", true},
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
        std::ofstream(std::filesystem::path(item.m_operand)) << "data";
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
        std::filesystem::remove(item.m_operand);
}

INSTANTIATE_TEST_SUITE_P(Launch, FailedLaunch, ::testing::ValuesIn(kFailedLaunches),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase
{
    const char* name;
    DWORD code;
    const wchar_t* message;  // null: no box
};

const ErrorCase kErrors[] = {
    {"FileNotFound", 2, L"The specified file (C:\\A b.exe) was not found."},
    {"PathNotFound", 3, L"The specified path (C:\\A b.exe) was not found."},
    {"DdeFailed", 1156, L"The Dynamic Data Exchange (DDE) transaction failed."},
    {"NoAssociation", 1155, L"There is no application associated with the given file name extension."},
    {"AccessDenied", 5, L"Access to the specified file (C:\\A b.exe) is denied."},
    {"LibraryMissing", 1157, L"One of the library files necessary to run the application can't be found."},
    {"Cancelled", 1223, L"The function prompted the user for additional information, but the user canceled the request."},
    {"OutOfMemory", 8, L"There is not enough memory to perform the specified action."},
    {"SharingViolation", 32, L"A sharing violation occurred."},
    {"UnknownCodeShowsNothing", 31, nullptr},
};

class LaunchErrorBox : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(LaunchErrorBox, ShowsTheRowText)
{
    CErrorBoxWatcher boxes;
    ReportLaunchError(GetParam().code, L"C:\\A b.exe");
    const std::vector<std::wstring> shown = boxes.Stop();
    if (GetParam().message)
        EXPECT_EQ(shown, std::vector<std::wstring>{GetParam().message});
    else
        EXPECT_TRUE(shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Launch, LaunchErrorBox, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Launch, ResultAbove32IsSuccessAndOnlyKnownFailuresShowABox)
{
    struct
    {
        INT_PTR result;
        bool success;
        std::size_t boxes;
    } const rows[] = {{33, true, 0}, {2, false, 1}, {32, false, 1}, {31, false, 0}, {0, false, 0}, {-2, false, 0}};
    for (const auto& row : rows)
    {
        CErrorBoxWatcher watcher;
        EXPECT_EQ(ReportLaunchResult(row.result, L"C:\\x.exe"), row.success) << row.result;
        EXPECT_EQ(watcher.Stop().size(), row.boxes) << row.result;
    }
}

TEST(Launch, TooLongPathIsShortenedInTheMiddle)
{
    const std::wstring head = L"C:\\" + std::wstring(300, L'h');
    const std::wstring tail = std::wstring(300, L't') + L"\\end.exe";
    CErrorBoxWatcher boxes;
    ReportLaunchError(ERROR_FILE_NOT_FOUND, head + tail);
    const std::vector<std::wstring> shown = boxes.Stop();
    ASSERT_EQ(shown.size(), 1u);
    const std::wstring& message = shown[0];
    EXPECT_EQ(message.size(), 359u);
    EXPECT_EQ(message.rfind(L"The specified file (C:\\hhh", 0), 0u) << message;
    const std::wstring end = L"ttt\\end.exe) was not found.";
    EXPECT_EQ(message.substr(message.size() - end.size()), end) << message;
    EXPECT_NE(message.find(L"h...t"), std::wstring::npos) << message;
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
    };
    for (const auto& row : rows)
    {
        const CCommandItem item(L"Button", InTestFolder(row.command));
        const HICON icon = item.GetIcon();
        switch (row.expected)
        {
        case E::Missing: EXPECT_EQ(icon, missingIcon) << row.name; break;
        case E::Some: EXPECT_TRUE(icon != nullptr && icon != missingIcon) << row.name; break;
        case E::None: EXPECT_EQ(icon, nullptr) << row.name; break;
        }
        // A second button on the same target gets the same handle, and nothing new is made.
        const long liveIcons = HandleCounts::User();
        EXPECT_EQ(CCommandItem(L"Other", InTestFolder(row.command)).GetIcon(), icon) << row.name;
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
    const HICON icon = CCommandItem(L"One", first).GetIcon();
    const long liveIcons = HandleCounts::User();
    EXPECT_EQ(CCommandItem(L"Two", second).GetIcon(), icon);
    EXPECT_EQ(HandleCounts::User(), liveIcons) << "no second icon is made";
    ::DeleteFileW(first.c_str());
    ::DeleteFileW(second.c_str());
}

}  // namespace
