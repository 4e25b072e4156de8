// Closing Tolvane while the share of its files does not answer: the real program with its every
// question to the file system held for good (TolvaneOfflineShare.exe, tests/app/OfflineShare.cpp).
#include <gtest/gtest.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include "res/resource.h"
#include "tests/app/ProcessDriver.h"
#include "tests/Wait.h"

namespace
{

const wchar_t kKey[] = L"Software\\Quenby Works\\Tolvane";

const char kOfflineEntries[] =
    "<Tolvane><CommandPage name='Share'>"
    "<B name='Tool' cmd='\\\\offline-server\\share\\tool.exe -x'/>"
    "<B name='Notes' cmd='\\\\offline-server\\share\\notes.txt'/>"
    "</CommandPage></Tolvane>";

std::wstring LogPath()
{
    return CProcessDriver::TestFolder() + L"offline-share.log";
}

// What the program asked so far: the threads that asked, and whether one asked about `path`
// (a folder: with or without its closing backslash).
struct CQuestions
{
    std::set<std::string> threads;
    bool named = false;
};

CQuestions QuestionsSoFar(const std::string& path)
{
    CQuestions questions;
    std::ifstream log(LogPath().c_str());
    std::string line;
    while (std::getline(log, line))
    {
        const size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        questions.threads.insert(line.substr(0, blank));
        const std::string asked = line.substr(blank + 1);
        questions.named = questions.named || asked == path || asked == path + "\\";
    }
    return questions;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The main window of the program, once it is shown and idle; null when it never is.
HWND MainWindow(CProcessDriver& program)
{
    const HWND window = program.WaitForWindow(L"#32770", nullptr);
    if (!window || !::GetDlgItem(window, IDC_CONTENTS))
        return nullptr;
    ::WaitForInputIdle(program.ProcessHandle(), kProcessWaitMs);
    return window;
}

// Milliseconds from the window's close to the end of the process, or -1 when it has not ended
// within 30 seconds.
long CloseAndTime(CProcessDriver& program, HWND window)
{
    const DWORD start = ::GetTickCount();
    ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (::WaitForSingleObject(program.ProcessHandle(), 30000) != WAIT_OBJECT_0)
        return -1;
    return static_cast<long>(::GetTickCount() - start);
}

bool PlacementSaved()
{
    return ::RegGetValueW(HKEY_CURRENT_USER, kKey, L"WindowPlacement", RRF_RT_REG_SZ, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

}  // namespace

// Closed while its checks of targets, its icon worker and its file watcher all wait on a share
// that does not answer, the program saves its settings and ends within a second more than a
// close takes here when the file system answers (Wine's own part of ending a process).
TEST(OfflineShare, ClosedWhileAShareDoesNotAnswerItSavesAndEndsWithinASecond)
{
    const CTempConfig config(kOfflineEntries, L"tolvane-offline.xml");
    const std::wstring folder = config.Path().substr(0, config.Path().rfind(L'\\'));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);

    CProcessDriver answered(Quote(config.Path()));
    const HWND answeredWindow = MainWindow(answered);
    ASSERT_NE(answeredWindow, nullptr);
    const long answeredClose = CloseAndTime(answered, answeredWindow);
    ASSERT_GE(answeredClose, 0);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);

    ::DeleteFileW(LogPath().c_str());
    ::SetEnvironmentVariableW(L"OFFLINE_SHARE_LOG", LogPath().c_str());
    CProcessDriver offline(Quote(config.Path()), CProcessDriver::TestFolder() + L"TolvaneOfflineShare.exe");
    ::SetEnvironmentVariableW(L"OFFLINE_SHARE_LOG", nullptr);
    const HWND window = MainWindow(offline);
    ASSERT_NE(window, nullptr) << "the window did not open while the share does not answer";
    // The load's checks, the watcher (asking about the file's folder) and the icon worker, each
    // on a thread of its own, all waiting.
    ASSERT_TRUE(WaitUntil([&] {
        const CQuestions questions = QuestionsSoFar(Narrow(folder));
        return questions.threads.size() >= 3 && questions.named;
    }, [] {}, kProcessWaitMs)) << QuestionsSoFar(Narrow(folder)).threads.size() << " threads asked";
    EXPECT_FALSE(PlacementSaved());
    const long offlineClose = CloseAndTime(offline, window);
    ASSERT_GE(offlineClose, 0) << "the process did not end";
    EXPECT_LT(offlineClose, answeredClose + 1000) << "a close with the file system answering took " << answeredClose
                                                  << " ms";
    EXPECT_EQ(offline.WaitForExit(0), 2u);
    EXPECT_TRUE(PlacementSaved()) << "the settings were not saved first";
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    ::DeleteFileW(LogPath().c_str());
}
