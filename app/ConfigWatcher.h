#pragma once
#include <windows.h>
#include <string>
#include <thread>
#include "framework/Handles.h"

// Tells a window when the configuration file may have changed on disk: written, created,
// deleted, or renamed to or from its name (an editor saves to a file of its own and renames it
// over the old one), or replaced by a folder. It watches the file's folder on a thread of its
// own and posts `message` to the window for each such report; the window decides when the
// changes have settled.
class CConfigWatcher
{
public:
    CConfigWatcher(const std::wstring& path, HWND window, UINT message);
    // Stops watching: no message is posted once this returns.
    ~CConfigWatcher();
    CConfigWatcher(const CConfigWatcher&) = delete;
    CConfigWatcher& operator=(const CConfigWatcher&) = delete;

    // False when the folder cannot be watched (it does not exist, or the system refuses).
    bool Watching() const { return m_thread.joinable(); }

private:
    void Watch();
    // Whether the folder's report of `bytes` names the file.
    bool NamesTheFile(const BYTE* report, DWORD bytes) const;

    std::wstring m_name;  // the file's name in its folder
    HWND m_window;
    UINT m_message;
    CHandle m_folder;
    CHandle m_stop;
    std::thread m_thread;
};
