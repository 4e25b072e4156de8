#pragma once
// The tab menu of a running Tolvane, read and chosen from outside as a screen reader does:
// which page is shown and switching to another, without knowing how the pages are drawn.
#include <windows.h>
#include <oleacc.h>
#include <string>
#include <vector>
#include "framework/Handles.h"

// The variant that names child `id` of an accessible object (0: the object itself).
VARIANT Child(LONG id);

class CRemoteTabs
{
public:
    // `window` is the main window of the running program.
    explicit CRemoteTabs(HWND window);

    bool Connected() const { return m_list != nullptr; }
    // The selected tab, from 0; -1 when it cannot be read.
    int Selected();
    // The tabs' names, in order.
    std::vector<std::wstring> Names();
    // Chooses the tab as its default action does, and waits until it is the selected one.
    bool Choose(int index);

private:
    CComPtr<IAccessible> m_list;
};
