#pragma once
// A message-only window of the calling thread whose messages go to a function: how work is
// brought to that thread (its timers, requests posted from other threads).
#include <windows.h>
#include <functional>
#include "framework/Handles.h"

class CMessageWindow
{
public:
    // True when the message was answered; anything else gets the default processing. Runs
    // under the window procedure's exception guard.
    using Handler = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)>;

    explicit CMessageWindow(Handler handler);
    CMessageWindow(const CMessageWindow&) = delete;
    CMessageWindow& operator=(const CMessageWindow&) = delete;

    // Null when the window could not be made.
    HWND Get() const { return m_window.Get(); }
    explicit operator bool() const { return static_cast<bool>(m_window); }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    Handler m_handler;
    CWindowHandle m_window;  // goes first, while the handler still exists
};
