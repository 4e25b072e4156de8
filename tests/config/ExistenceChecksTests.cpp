// The checks of RemoveMissing against a file system that answers slowly.
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include "config/Config.h"
#include "config/FileAttributes.h"
#include "tests/config/ConfigTestSupport.h"

using namespace configtest;

namespace
{
// Stands in for the file system: a path on a share named "held" answers only when let go; the
// two paths on shares named "pair" answer only once both have been asked, which checks made one
// after the other never do. Everything else is asked of the system.
class CStandInFileSystem
{
public:
    CStandInFileSystem() : m_scope(&Attributes) {}
    ~CStandInFileSystem() { LetGo(); }
    CStandInFileSystem(const CStandInFileSystem&) = delete;
    CStandInFileSystem& operator=(const CStandInFileSystem&) = delete;

    static void LetGo()
    {
        std::lock_guard<std::mutex> lock(Lock());
        State().letGo = true;
        Changed().notify_all();
    }
    static bool Holding()
    {
        std::lock_guard<std::mutex> lock(Lock());
        return State().holding > 0;
    }

private:
    struct CState
    {
        bool letGo = false;
        int holding = 0;
        int pairsAsked = 0;
    };

    static DWORD WINAPI Attributes(LPCWSTR path)
    {
        const std::wstring text = path;
        constexpr auto kMost = std::chrono::seconds(60);  // so that a failing test ends
        std::unique_lock<std::mutex> lock(Lock());
        CState& state = State();
        if (text.find(L"\\held\\") != std::wstring::npos)
        {
            ++state.holding;
            Changed().wait_for(lock, kMost, [&] { return state.letGo; });
            --state.holding;
            return INVALID_FILE_ATTRIBUTES;
        }
        if (text.find(L"\\pair\\") != std::wstring::npos)
        {
            ++state.pairsAsked;
            Changed().notify_all();
            Changed().wait_for(lock, kMost, [&] { return state.pairsAsked >= 2 || state.letGo; });
            return INVALID_FILE_ATTRIBUTES;
        }
        lock.unlock();
        return ::GetFileAttributesW(path);
    }

    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::condition_variable& Changed()
    {
        static std::condition_variable changed;
        return changed;
    }
    static CState& State()
    {
        static CState state;
        return state;
    }

    CFileAttributesScope m_scope;
};
}

TEST(ExistenceChecks, AShareThatDoesNotAnswerHoldsTheLoadOnlyUntilTheDeadlineAndLosesNothing)
{
    const CStandInFileSystem fileSystem;
    const CTempFile file(
        "<T><CommandPage name='P'>"
        "<B name='Notepad' cmd='C:/windows/notepad.exe'/>"
        "<B name='Gone' cmd='C:/nowhere/gone.exe'/>"
        "<B name='Held' cmd='//far/held/tool.exe -x'/>"
        "<B name='Pair program' cmd='//one/pair/a.exe'/>"
        "<B name='Pair document' cmd='//two/pair/b.txt'/>"
        "</CommandPage></T>");
    // Far longer than the deadline, far shorter than the held answer.
    const CBoundedLoad load = LoadWithin(file.Path(), 30000);
    ASSERT_TRUE(load.finished) << "the load waited for the share";
    EXPECT_TRUE(CStandInFileSystem::Holding());
    // Answered in time: gone; not answered: kept as existing.
    EXPECT_EQ(load.outcome.text, L"P[Notepad=C:\\windows\\notepad.exe|Held=\\\\far\\held\\tool.exe -x]");
}

namespace
{
// Counts what the checks ask of the file system, path by path.
std::map<std::wstring, int>& Asked()
{
    static std::map<std::wstring, int> asked;
    return asked;
}
std::mutex& AskedLock()
{
    static std::mutex lock;
    return lock;
}
DWORD WINAPI CountedAttributes(LPCWSTR path)
{
    {
        std::lock_guard<std::mutex> lock(AskedLock());
        ++Asked()[path];
    }
    return ::GetFileAttributesW(path);
}
}

TEST(ExistenceChecks, ATargetThatManyEntriesNameIsLookedForOnce)
{
    Asked().clear();
    const CFileAttributesScope counted(&CountedAttributes);
    std::string xml = "<T><CommandPage name='P'>";
    for (int i = 0; i < 40; ++i)
        xml += "<B name='N" + std::to_string(i) + "' cmd='C:/windows/notepad.exe C:/notes" + std::to_string(i % 3) + ".txt'/>";
    xml += "<B name='Gone 1' cmd='C:/nowhere/gone.exe'/><B name='Gone 2' cmd='C:/nowhere/gone.exe -x'/>"
           "<B name='Doc 1' cmd='C:/windows/win.ini'/><B name='Doc 2' cmd='C:/windows/win.ini'/>"
           "</CommandPage><CommandPage name='Q'><B name='Again' cmd='C:/windows/notepad.exe'/></CommandPage></T>";
    const CTempFile file(xml);
    const COutcome outcome = Load(file.Path());
    ASSERT_FALSE(outcome.threw) << outcome.text;
    EXPECT_EQ(0u, outcome.text.find(L"P[N0=C:\\windows\\notepad.exe C:/notes0.txt|")) << outcome.text;
    EXPECT_NE(std::wstring::npos, outcome.text.find(L"|Doc 2=C:\\windows\\win.ini];Q[Again=")) << outcome.text;
    EXPECT_EQ(std::wstring::npos, outcome.text.find(L"Gone")) << "both entries of the missing program go";
    const std::map<std::wstring, int> expected{
        {L"C:\\windows\\notepad.exe", 1}, {L"C:\\nowhere\\gone.exe", 1}, {L"C:\\windows\\win.ini", 1}};
    EXPECT_EQ(expected, Asked());
}
