#pragma once
// The message loop's step for a benchmark that drives the real main window itself.
#include <windows.h>
#include <stdexcept>
#include "app/MainDlg.h"
#include "framework/PendingException.h"

// Dispatches what is queued, through the window's filter as the loop does; what a handler
// threw is thrown here.
inline void DispatchQueued(CMainDlg& dialog)
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
            throw std::runtime_error("the window asked to quit");
        if (!dialog.PreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        PendingException::RethrowIfAny();
    }
}
