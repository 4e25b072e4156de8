#include <windows.h>
#include "app/Startup.h"
#include "app/SystemLibraries.h"

#ifdef __MINGW32__
// The argument is a path taken as written: the runtime must not expand wildcards in it.
extern "C" {
int _dowildcard = 0;
}
#endif

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand)
{
    UseSystemLibrariesOnly();
    return StartTolvane(instance, showCommand);
}
