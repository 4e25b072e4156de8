#pragma once
#include <windows.h>
#include <shellapi.h>
#include <functional>
#include <string>
#include <vector>
#include "framework/Handles.h"

// Files, folders and shortcuts dragged onto a window from Explorer or any other program that
// drags files: the pointer shows that a drop makes a link (nothing happens to the files), the
// shell's picture of what is dragged follows it over the window, and a drop hands the paths on.
class CFileDropTarget
{
public:
    // `dropped` is told of each drop's paths once the drop has returned to its source.
    explicit CFileDropTarget(std::function<void(std::vector<std::wstring>)> dropped);
    ~CFileDropTarget();
    CFileDropTarget(const CFileDropTarget&) = delete;
    CFileDropTarget& operator=(const CFileDropTarget&) = delete;

    // Takes drops on `window` and its children until Revoke or the end of this object; false
    // when the system refuses.
    bool Register(HWND window);
    // Before the window goes.
    void Revoke();

private:
    std::function<void(std::vector<std::wstring>)> m_dropped;
    CComPtr<IUnknown> m_target;
    HWND m_window = nullptr;
    bool m_oleInitialized = false;
};

// The paths a shell drop names, in order.
std::vector<std::wstring> DroppedPaths(HDROP drop);
