// Test entry: the user-interface thread prepared as the program prepares it.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include "framework/AppModule.h"
#include "framework/Handles.h"

int wmain(int argc, wchar_t** argv)
{
    CComInit com;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    g_module.Init(::GetModuleHandleW(nullptr));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    g_module.Term();
    return result;
}
