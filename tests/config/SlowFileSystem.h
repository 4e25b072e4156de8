#pragma once
// Stands in for a disk or share that does not answer: while it lives, every existence check of
// an entry's target waits until it is let go (or `most` has passed, so that a failing test
// cannot hang), and each check is noted with the thread that asked.
#include <windows.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>
#include "config/FileAttributes.h"

class CSlowFileSystem
{
public:
    struct Call
    {
        DWORD thread;
        std::wstring path;
    };

    explicit CSlowFileSystem(std::chrono::milliseconds most = std::chrono::seconds(10)) : m_scope(&Attributes)
    {
        std::lock_guard<std::mutex> lock(Lock());
        Most() = most;
        LetGoFlag() = false;
        Calls().clear();
    }
    // Let go before the system's function is put back: a thread still waiting answers then.
    ~CSlowFileSystem() { LetGo(); }
    CSlowFileSystem(const CSlowFileSystem&) = delete;
    CSlowFileSystem& operator=(const CSlowFileSystem&) = delete;

    void LetGo()
    {
        std::lock_guard<std::mutex> lock(Lock());
        LetGoFlag() = true;
        Changed().notify_all();
    }

    static std::vector<Call> CallsSoFar()
    {
        std::lock_guard<std::mutex> lock(Lock());
        return Calls();
    }

    // Whether the given thread has asked at all.
    static bool AskedFrom(DWORD thread)
    {
        for (const Call& call : CallsSoFar())
            if (call.thread == thread)
                return true;
        return false;
    }

    // Waits until some thread waits inside.
    static bool WaitForACall()
    {
        std::unique_lock<std::mutex> lock(Lock());
        return Changed().wait_for(lock, std::chrono::seconds(10), [] { return !Calls().empty(); });
    }

private:
    static DWORD WINAPI Attributes(LPCWSTR path)
    {
        {
            std::unique_lock<std::mutex> lock(Lock());
            Calls().push_back(Call{::GetCurrentThreadId(), path});
            Changed().notify_all();
            Changed().wait_for(lock, Most(), [] { return LetGoFlag(); });
        }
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
    static std::chrono::milliseconds& Most()
    {
        static std::chrono::milliseconds most{};
        return most;
    }
    static bool& LetGoFlag()
    {
        static bool letGo = false;
        return letGo;
    }
    static std::vector<Call>& Calls()
    {
        static std::vector<Call> calls;
        return calls;
    }

    CFileAttributesScope m_scope;
};
