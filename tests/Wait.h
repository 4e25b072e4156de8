#pragma once
// Waiting for what comes later (a posted message's effect, another thread's or process's
// work): the thread's messages are handled meanwhile and the wait ends as soon as the
// condition holds. The bounds are generous, since a busy machine can hold Wine for seconds;
// only a test that is about to fail waits them out.
#include <windows.h>

// For work of this process or of one already running.
constexpr DWORD kWaitMs = 10000;
// For work that first starts a process.
constexpr DWORD kProcessWaitMs = 30000;

// Hands out the thread's waiting messages, as a message loop would.
inline void PumpPendingMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// True once `done()` holds, with `pump()` run before each look; false when it has not held
// within `boundMs`.
template <class TDone, class TPump>
bool WaitUntil(TDone done, TPump pump, DWORD boundMs = kWaitMs)
{
    const DWORD start = ::GetTickCount();
    for (;;)
    {
        pump();
        if (done())
            return true;
        if (::GetTickCount() - start >= boundMs)
            return false;
        ::Sleep(2);
    }
}

template <class TDone>
bool PumpUntil(TDone done, DWORD boundMs = kWaitMs)
{
    return WaitUntil(done, PumpPendingMessages, boundMs);
}
