#pragma once
#include <windows.h>

// Message tables. A class lists its messages between BEGIN_MSG_MAP and END_MSG_MAP, one line a
// message; a handler may clear `handled` to pass the message on. Unanswered messages go to the
// chained tables, then to the window's default procedure.
//
// Handler forms:
//   MESSAGE_HANDLER(msg, f)              LRESULT f(UINT msg, WPARAM, LPARAM, BOOL& handled)
//   COMMAND_ID_HANDLER(id, f)            LRESULT f(WORD code, WORD id, HWND control, BOOL& handled)
class CMessageMap
{
public:
    virtual BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result, DWORD mapId = 0) = 0;

protected:
    ~CMessageMap() = default;
};

#define BEGIN_MSG_MAP_WITH_(theClass, virtualSpecifier)                                          \
public:                                                                                           \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, \
                              DWORD dwMsgMapID = 0) virtualSpecifier                              \
    {                                                                                             \
        (void)hWnd;                                                                               \
        (void)uMsg;                                                                               \
        (void)wParam;                                                                             \
        (void)lParam;                                                                             \
        (void)lResult;                                                                            \
        (void)dwMsgMapID;                                                                         \
        BOOL bHandled = TRUE;                                                                     \
        (void)bHandled;

#define BEGIN_MSG_MAP(theClass) BEGIN_MSG_MAP_WITH_(theClass, override)
// For bases that are not windows themselves (CDialogResize, CBufferedPaintWindowImpl parts).
#define BEGIN_MSG_MAP_CHAINED(theClass) BEGIN_MSG_MAP_WITH_(theClass, )

#define MESSAGE_HANDLER(msg, func)                                  \
    if (uMsg == (msg))                                              \
    {                                                               \
        bHandled = TRUE;                                            \
        lResult = func(uMsg, wParam, lParam, bHandled);             \
        if (bHandled)                                               \
            return TRUE;                                            \
    }

#define COMMAND_ID_HANDLER(id, func)                                                                \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == (id))                                               \
    {                                                                                               \
        bHandled = TRUE;                                                                            \
        lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled);   \
        if (bHandled)                                                                               \
            return TRUE;                                                                            \
    }

#define CHAIN_MSG_MAP(theChainClass)                                                         \
    if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID)) \
        return TRUE;

#define END_MSG_MAP() \
    return FALSE;     \
    }
