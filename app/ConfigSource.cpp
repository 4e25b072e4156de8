#include "app/ConfigSource.h"
#include <exception>
#include <utility>
#include "app/ConfigWatcher.h"
#include "app/LoadMessages.h"
#include "framework/AppModule.h"
#include "framework/Handles.h"
#include "framework/MessageWindow.h"
#include "icons/IconCache.h"

namespace
{
constexpr UINT kFileChanged = WM_APP + 1;
constexpr UINT kReloadRequested = WM_APP + 2;
constexpr UINT_PTR kSettleTimer = 1;
// How long the file must be left alone before it is read again: an editor's save (a file of
// its own, renamed over the old one) and a burst of saves are over by then.
constexpr UINT kSettleMs = 300;
// A writer that still holds the file is waited for this many times more before it is read.
constexpr int kBusyChecks = 30;

// A smaller file is read sooner than a thread is started (under Wine the first thread of a
// process also adds 1.2 MB to its memory): it is read where it is first needed instead.
constexpr ULONGLONG kReadAsideFromBytes = 4096;

// The file's attributes, size and times; all zero when there is no file.
WIN32_FILE_ATTRIBUTE_DATA FileData(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return WIN32_FILE_ATTRIBUTE_DATA{};
    return data;
}

ULONGLONG FileSize(const WIN32_FILE_ATTRIBUTE_DATA& data)
{
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The file's size and time of writing: a save changes one of them. Zero when there is no file.
ULONGLONG FileStamp(const std::wstring& path)
{
    const WIN32_FILE_ATTRIBUTE_DATA data = FileData(path);
    const ULONGLONG written = (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                              data.ftLastWriteTime.dwLowDateTime;
    return written ^ (FileSize(data) * 0x9E3779B97F4A7C15ULL) ^ data.dwFileAttributes;
}

// Whether another program still has the file open for writing and keeps readers out. The look
// shares everything, so that an editor saving or renaming over the file at that moment is not
// refused; one that lets readers in is seen only by the file still changing.
bool HeldByWriter(const std::wstring& path)
{
    CHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return !file && ::GetLastError() == ERROR_SHARING_VIOLATION;
}
}

CConfigSource::CConfigSource(const std::wstring& path)
    : m_path(path), m_readStamp(FileStamp(path)), m_document(std::make_unique<CConfig>(path))
{
}

CConfigSource::CConfigSource(const std::wstring& path, InBackground)
    : m_path(path), m_readStamp(FileStamp(path)),
      m_reading(std::async(FileSize(FileData(path)) < kReadAsideFromBytes ? std::launch::deferred
                                                                : std::launch::async | std::launch::deferred,
                           [path] { return std::make_unique<CConfig>(path); }))
{
}

const CConfig& CConfigSource::Get() const
{
    if (!m_document && !m_readFailure)
    {
        try
        {
            m_document = m_reading.get();
        }
        catch (...)
        {
            m_readFailure = std::current_exception();
        }
    }
    if (m_readFailure)
        std::rethrow_exception(m_readFailure);
    return *m_document;
}

CConfigSource::~CConfigSource()
{
    StopWatching();
}

void CConfigSource::Watch(HWND window)
{
    StopWatching();
    m_window = window;
    m_watching = true;
    if (CMessageLoop* loop = g_module.GetMessageLoop())
        loop->AddIdleHandler(this);
}

void CConfigSource::StopWatching()
{
    if (!m_watching)
        return;
    m_watcher.reset();
    if (CMessageLoop* loop = g_module.GetMessageLoop())
        loop->RemoveIdleHandler(this);
    // Its timer goes with it.
    m_messages.reset();
    m_window = nullptr;
    m_watching = false;
    m_reloadRequested = false;
}

void CConfigSource::RequestReload()
{
    if (!m_watching)
        return;
    m_reloadRequested = true;
    // Wakes the loop, whose idle pass reads the file; before the first pass nothing need wake it.
    if (m_messages)
        ::PostMessageW(m_messages->Get(), kReloadRequested, 0, 0);
}

BOOL CConfigSource::OnIdle()
{
    // The loop is first idle once the window is painted: the watcher's window and thread do not
    // hold the first paint back, and a save meanwhile is read once the watch stands.
    if (!m_messages)
        StartWatcher();
    if (m_reloadRequested)
    {
        m_reloadRequested = false;
        Reload();
        // Asked again while a box of the reload was open: its loop took the wake-up message.
        if (m_reloadRequested)
            RequestReload();
    }
    return FALSE;
}

void CConfigSource::StartWatcher()
{
    m_messages = std::make_unique<CMessageWindow>(
        [this](UINT message, WPARAM wParam, LPARAM) { return OnMessage(message, wParam); });
    if (*m_messages)
        m_watcher = std::make_unique<CConfigWatcher>(m_path, m_messages->Get(), kFileChanged);
}

bool CConfigSource::OnMessage(UINT message, WPARAM wParam)
{
    switch (message)
    {
    case kFileChanged:
        // A watch begins, first or once the folder is back: what was saved before it went
        // unreported, and the file is read if it is not as it was read last.
        if (wParam == CConfigWatcher::kWatching && FileStamp(m_path) == m_readStamp)
            return true;
        StartSettling();
        return true;
    case WM_TIMER:
        if (wParam != kSettleTimer)
            return false;
        OnSettleTimer();
        return true;
    case kReloadRequested:
        return true;
    default:
        return false;
    }
}

void CConfigSource::StartSettling()
{
    m_busyChecks = 0;
    m_settleStamp = FileStamp(m_path);
    ::SetTimer(m_messages->Get(), kSettleTimer, kSettleMs, nullptr);
}

void CConfigSource::OnSettleTimer()
{
    // Still being written, or changed since the last look: wait for the writer, but not for ever.
    const ULONGLONG stamp = FileStamp(m_path);
    const bool settled = stamp == m_settleStamp && !HeldByWriter(m_path);
    m_settleStamp = stamp;
    if (!settled && ++m_busyChecks < kBusyChecks)
        return;
    // The writer has just let go: the report of its last write may still be on its way, and
    // would read the file a second time. It is read once that has settled too.
    if (m_busyChecks > 0 && m_busyChecks < kBusyChecks)
    {
        m_busyChecks = 0;
        return;
    }
    ::KillTimer(m_messages->Get(), kSettleTimer);
    RequestReload();
}

void CConfigSource::Reload()
{
    m_readStamp = FileStamp(m_path);
    std::unique_ptr<CConfig> fresh;
    try
    {
        fresh = std::make_unique<CConfig>(m_path);
    }
    catch (const std::exception& error)
    {
        ShowBox(LoadMessages::FailureText(error) + L"\n\n" + LoadMessages::kKeepsThePagesShown, L"Error", MB_ICONERROR);
        return;
    }
    // A file that stops part way (an editor still writing it, or a mistake) would lose pages.
    const CLoadReport& report = fresh->GetReport();
    if (report.StoppedEarly() && !report.afterDocument)
    {
        ShowBox(report.Text(LoadMessages::kKeepsThePagesShown), L"Tolvane", MB_ICONWARNING);
        return;
    }
    // Nor is a launcher emptied by a save: the window already says so when it had no pages.
    if (fresh->GetPages().empty() && !Get().GetPages().empty())
    {
        ShowBox(LoadMessages::NoPagesText(report), L"Tolvane", MB_ICONWARNING);
        return;
    }
    std::unique_ptr<CConfig> shown = std::exchange(m_document, std::move(fresh));
    changed.Fire();
    // The pages no longer show the document read before: it goes, and the pictures only it needed.
    shown.reset();
    IconCache::KeepOnly(*m_document);
    if (!m_document->GetReport().Empty())
        ShowBox(m_document->GetReport().Text(LoadMessages::kShowsWhatWasRead), L"Tolvane", MB_ICONWARNING);
}

void CConfigSource::ShowBox(const std::wstring& text, const wchar_t* caption, UINT icon) const
{
    ::MessageBoxW(m_window, text.c_str(), caption, icon | MB_OK);
}
