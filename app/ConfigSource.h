#pragma once
#include <windows.h>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include "config/Config.h"
#include "events/Event.h"
#include "framework/MessageLoop.h"

class CConfigWatcher;
class CMessageWindow;

// The one owner of the configuration shown, and of its file. While a window shows it, it
// watches the file, waits until a save has settled (the editor done writing), reads the file
// again and announces the new document; the one before then goes. A file that cannot be read,
// is read only in part or now has no pages keeps the document shown, and a box says why.
class CConfigSource : public CIdleHandler
{
public:
    // Reads the file; throws as CConfig does.
    explicit CConfigSource(const std::wstring& path);
    struct InBackground
    {
    };
    // Starts reading the file on a thread of its own and returns at once, so that start-up makes
    // its window meanwhile; the first Get() waits for the reading and throws what it threw. A
    // small file, or one when no thread can be had, is read by the first Get() itself.
    CConfigSource(const std::wstring& path, InBackground);
    ~CConfigSource();
    CConfigSource(const CConfigSource&) = delete;
    CConfigSource& operator=(const CConfigSource&) = delete;

    const CConfig& Get() const;
    const std::wstring& GetPath() const { return m_path; }

    // Watches the file for `window`, which owns the boxes of a reload, until StopWatching, from
    // the first idle pass of this thread's loop on; the reload runs in an idle pass too.
    void Watch(HWND window);
    void StopWatching();

    // While watching, reads the file again at the next idle pass of the thread's loop: never
    // inside a box, a menu or a dialog that runs a loop of its own, where something may still
    // use the pages.
    void RequestReload();

    // Fired once the file was read again: Get() is the new document, and the one before goes
    // when every subscriber has been told.
    Event<> changed;

    BOOL OnIdle() override;

private:
    void StartWatcher();
    bool OnMessage(UINT message, WPARAM wParam);
    // A save was reported: the file is read once it has been left alone for a while.
    void StartSettling();
    void OnSettleTimer();
    void Reload();
    void ShowBox(const std::wstring& text, const wchar_t* caption, UINT icon) const;

    std::wstring m_path;
    ULONGLONG m_readStamp = 0;  // the file's stamp when it was last read, taken before reading
    mutable std::future<std::unique_ptr<CConfig>> m_reading;  // until the first Get()
    mutable std::exception_ptr m_readFailure;                 // what the reading threw
    mutable std::unique_ptr<CConfig> m_document;

    bool m_watching = false;
    HWND m_window = nullptr;                     // while watching
    std::unique_ptr<CMessageWindow> m_messages;  // the watcher's reports and the settling's timer
    std::unique_ptr<CConfigWatcher> m_watcher;
    bool m_reloadRequested = false;
    int m_busyChecks = 0;         // times the file was found still being written
    ULONGLONG m_settleStamp = 0;  // the file's stamp at the last look
};
