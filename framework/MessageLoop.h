#pragma once
#include <windows.h>
#include <vector>

// Sees each message before it is dispatched; true means it was consumed.
class CMessageFilter
{
public:
    virtual BOOL PreTranslateMessage(MSG* msg) = 0;

protected:
    ~CMessageFilter() = default;
};

// Called once per idle period, when the queue has run empty.
class CIdleHandler
{
public:
    virtual BOOL OnIdle() = 0;

protected:
    ~CIdleHandler() = default;
};

// The user-interface thread's message loop.
class CMessageLoop
{
public:
    BOOL AddMessageFilter(CMessageFilter* filter);
    BOOL RemoveMessageFilter(CMessageFilter* filter);
    BOOL AddIdleHandler(CIdleHandler* handler);
    BOOL RemoveIdleHandler(CIdleHandler* handler);

    // Runs until WM_QUIT and returns its code. An exception caught at a window procedure
    // boundary during the run is rethrown from here.
    int Run();

    // Messages that do not start a new idle period.
    static BOOL IsIdleMessage(const MSG& msg);

private:
    BOOL PreTranslateMessage(MSG* msg);
    BOOL OnIdle();

    std::vector<CMessageFilter*> m_filters;
    std::vector<CIdleHandler*> m_idleHandlers;
    MSG m_msg{};
};
