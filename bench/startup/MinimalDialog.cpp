// The yardstick of the start-up benchmark: a modeless dialog from an empty template, shown and
// run by a plain message loop. Closes like the program does: the cancel command ends it with 2.
// Built a second time with WITH_PROGRAM_LIBRARIES, it first starts the libraries the program
// starts with (COM, common controls 6 through its manifest, the XML reader), which tells how
// much of the program's fixed cost is theirs. The shell is not among them: the program loads it
// when it first needs it, after the first paint.
#include <windows.h>
#ifdef WITH_PROGRAM_LIBRARIES
#include <commctrl.h>
#include <objbase.h>
#include <xmllite.h>
#include "framework/Handles.h"
#endif

namespace
{
constexpr int kDialogTemplate = 1;
constexpr int kExitCode = 2;

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
    {
        ::DestroyWindow(dialog);
        ::PostQuitMessage(kExitCode);
        return TRUE;
    }
    return FALSE;
}

#ifdef WITH_PROGRAM_LIBRARIES
void StartProgramLibraries()
{
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    CComPtr<IXmlReader> reader;
    ::CreateXmlReader(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader), nullptr);
}
#endif
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand)
{
#ifdef WITH_PROGRAM_LIBRARIES
    CComInit com;
    StartProgramLibraries();
#endif
    HWND dialog = ::CreateDialogParamW(instance, MAKEINTRESOURCEW(kDialogTemplate), nullptr, DialogProc, 0);
    if (!dialog)
        return 0;
    ::ShowWindow(dialog, showCommand);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        if (::IsDialogMessageW(dialog, &msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
