// The yardstick of the start-up benchmark: a modeless dialog from an empty template, shown and
// run by a plain message loop. Closes like the program does: the cancel command ends it with 2.
#include <windows.h>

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
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand)
{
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
