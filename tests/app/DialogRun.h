#pragma once
// The main dialog of a test: made on a configuration with a message loop of its own, registered
// for the thread while it lives, and shown.
#include <windows.h>
#include "app/MainDlg.h"
#include "framework/AppModule.h"
#include "framework/MessageLoop.h"

struct CDialogRun
{
    explicit CDialogRun(CConfig& config) : dialog(&config)
    {
        g_module.AddMessageLoop(&loop);
        created = dialog.Create(nullptr) != nullptr;
        if (created)
        {
            dialog.ShowWindow(SW_SHOWNORMAL);
            ::UpdateWindow(dialog);
        }
    }
    ~CDialogRun()
    {
        if (dialog.IsWindow())
            dialog.DestroyWindow();
        g_module.RemoveMessageLoop();
    }
    CDialogRun(const CDialogRun&) = delete;
    CDialogRun& operator=(const CDialogRun&) = delete;

    CMessageLoop loop;
    CMainDlg dialog;
    bool created = false;
};

// Dispatches what arrives for a while, as a loop without filters would.
inline void PumpFor(DWORD milliseconds)
{
    const DWORD start = ::GetTickCount();
    MSG msg;
    do
    {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(10);
    } while (::GetTickCount() - start < milliseconds);
}
