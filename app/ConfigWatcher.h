#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include "framework/Handles.h"

// Tells a window when the configuration file may have changed on disk: written, created,
// deleted, or renamed to or from its name (an editor saves to a file of its own and renames it
// over the old one), or replaced by a folder. It watches the file's folder on a thread of its
// own and posts `message` to the window, with kReported for each such report, and with
// kWatching each time it begins to watch: first, and again once a folder that could not be
// watched is back (a network folder that dropped, the folder deleted and made again), as
// saves meanwhile went unreported. The window decides when the changes have settled.
class CConfigWatcher
{
public:
    enum : WPARAM
    {
        kReported,
        kWatching,
    };

    CConfigWatcher(const std::wstring& path, HWND window, UINT message);
    // Stops watching: no message is posted once this returns. Waits only briefly for the
    // thread: a share that does not answer holds it in the system's call until the network
    // gives up, and it ends on its own then.
    ~CConfigWatcher();
    CConfigWatcher(const CConfigWatcher&) = delete;
    CConfigWatcher& operator=(const CConfigWatcher&) = delete;

    // Whether a folder's report of `bytes` names the file, by its long or its short name (the
    // system may give either).
    bool NamesTheFile(const BYTE* report, DWORD bytes) const;

private:
    struct CShared;

    std::shared_ptr<CShared> m_shared;  // with the thread, which may outlive the watcher
    CHandle m_thread;
};
