// The checks of RemoveMissing against a file system that answers slowly.
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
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
