#include <windows.h>
#include "app/Startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand)
{
    return StartTolvane(instance, showCommand);
}
