#include "app/ConfigWatcher.h"
#include <cstddef>
#include <exception>
#include <mutex>
#include <vector>
#include "config/FileAttributes.h"
#include "framework/FilledText.h"
#include "framework/FullPath.h"
#include "framework/Handles.h"
#include "framework/SystemThread.h"

namespace
{
// What a save changes: names (a rename over the file, a folder in its place), the contents
// and their size.
constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE |
                           FILE_NOTIFY_CHANGE_LAST_WRITE;
// Room for the reports of a burst of saves; past it the system says only that something changed.
constexpr size_t kReportBytes = 16 * 1024;
// How often the watcher makes sure it still watches the folder at the file's path, and tries
// again to watch one it could not.
constexpr DWORD kLookAgainMs = 1000;
// How long closing waits for the thread, which ends at once unless a share holds it.
constexpr DWORD kStopWaitMs = 100;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool SameName(const wchar_t* name, size_t length, const std::wstring& other)
{
    return !other.empty() && ::CompareStringOrdinal(name, static_cast<int>(length), other.c_str(),
                                                    static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

std::wstring NameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The path as the system's function gives it; empty when it cannot (the file is gone).
std::wstring SystemPath(DWORD(WINAPI* convert)(LPCWSTR, LPWSTR, DWORD), const std::wstring& path)
{
    return FilledText([&](wchar_t* buffer, DWORD size) { return convert(path.c_str(), buffer, size); });
}

// Whether `watched` is still the folder at `folder`: one renamed away (into the recycle bin,
// say) keeps its handle, and what is then saved at the path goes unreported.
bool StillAtPath(HANDLE watched, const std::wstring& folder)
{
    const DWORD attributes = FileAttributes(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const CHandle atPath(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!atPath)
        return false;
    BY_HANDLE_FILE_INFORMATION was{}, is{};
    // A file system that cannot tell leaves the folder watched.
    if (!::GetFileInformationByHandle(watched, &was) || !::GetFileInformationByHandle(atPath.Get(), &is))
        return true;
    return was.dwVolumeSerialNumber == is.dwVolumeSerialNumber && was.nFileIndexHigh == is.nFileIndexHigh &&
           was.nFileIndexLow == is.nFileIndexLow;
}
}

struct CConfigWatcher::CShared
{
    std::wstring folder;  // with its closing backslash
    UINT message = 0;
    CHandle stop;  // set when the watcher goes

    mutable std::mutex lock;
    HWND window = nullptr;  // null once the watcher goes
    // The file's names as a report may give them: the short one changes when a file is renamed
    // over it.
    std::wstring longName;
    std::wstring shortName;

    void Post(WPARAM what)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (window)
            ::PostMessageW(window, message, what, 0);
    }
    // False when the watcher went meanwhile.
    bool Pause(DWORD milliseconds) const { return ::WaitForSingleObject(stop.Get(), milliseconds) == WAIT_TIMEOUT; }

    void LearnNames()
    {
        std::wstring longForm, shortForm;
        {
            std::lock_guard<std::mutex> guard(lock);
            longForm = folder + longName;
        }
        if (std::wstring found = SystemPath(&::GetLongPathNameW, longForm); !found.empty())
            longForm = found;
        shortForm = SystemPath(&::GetShortPathNameW, longForm);
        std::lock_guard<std::mutex> guard(lock);
        longName = NameOf(longForm);
        if (!shortForm.empty())
            shortName = NameOf(shortForm);
    }

    bool Names(const wchar_t* name, size_t length) const
    {
        std::wstring longForm, shortForm;
        {
            std::lock_guard<std::mutex> guard(lock);
            longForm = longName;
            shortForm = shortName;
        }
        if (SameName(name, length, longForm) || SameName(name, length, shortForm))
            return true;
        // A short name not known yet: the one the file got when another was renamed over it.
        const std::wstring reported(name, length);
        if (reported.find(L'~') == std::wstring::npos)
            return false;
        const std::wstring found = NameOf(SystemPath(&::GetLongPathNameW, folder + reported));
        return SameName(found.c_str(), found.size(), longForm);
    }

    bool NamesTheFile(const BYTE* report, DWORD bytes) const
    {
        for (DWORD offset = 0; offset + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;)
        {
            const auto& record = *reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(report + offset);
            if (offset + offsetof(FILE_NOTIFY_INFORMATION, FileName) + record.FileNameLength <= bytes &&
                Names(record.FileName, record.FileNameLength / sizeof(wchar_t)))
                return true;
            if (record.NextEntryOffset == 0)
                break;
            offset += record.NextEntryOffset;
        }
        return false;
    }

    // Watches the folder until the watcher goes, and again each time it cannot.
    void Run()
    {
        CHandle arrived(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        // Aligned for the reports' records, which begin with 32-bit fields.
        std::vector<DWORD> report(kReportBytes / sizeof(DWORD));
        if (!arrived)
            return;
        do
        {
            const DWORD attributes = FileAttributes(folder);
            if (!Pause(0))
                return;
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            // The folder stays free to be renamed or deleted while it is watched.
            const CHandle watched(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr, OPEN_EXISTING,
                                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
            if (!watched)
                continue;
            LearnNames();
            if (!Watch(watched.Get(), arrived.Get(), report))
                return;
        } while (Pause(kLookAgainMs));
    }

    // Reports the folder's changes of the file; false once the watcher went, true when the
    // folder can no longer be watched (gone, moved, or its share dropped).
    bool Watch(HANDLE watched, HANDLE arrived, std::vector<DWORD>& report)
    {
        for (bool first = true;; first = false)
        {
            OVERLAPPED overlapped{};
            overlapped.hEvent = arrived;
            ::ResetEvent(arrived);
            if (!::ReadDirectoryChangesW(watched, report.data(), static_cast<DWORD>(report.size() * sizeof(DWORD)),
                                         FALSE, kChanges, nullptr, &overlapped, nullptr))
                return true;
            // Told once the request stands, so that nothing saved after it goes unreported.
            if (first)
                Post(kWatching);
            const HANDLE waits[] = {arrived, stop.Get()};
            DWORD waited = WAIT_TIMEOUT;
            while ((waited = ::WaitForMultipleObjects(2, waits, FALSE, kLookAgainMs)) == WAIT_TIMEOUT &&
                   StillAtPath(watched, folder))
            {
            }
            DWORD bytes = 0;
            if (waited != WAIT_OBJECT_0)
            {
                // The request must be over before its buffer goes; the buffer is this thread's,
                // so a share that holds the request holds no one else.
                ::CancelIo(watched);
                ::GetOverlappedResult(watched, &overlapped, &bytes, TRUE);
                return waited == WAIT_TIMEOUT;
            }
            if (!::GetOverlappedResult(watched, &overlapped, &bytes, FALSE))
                return true;
            // No room for the reports: the file may be among them.
            if (bytes == 0 || NamesTheFile(reinterpret_cast<const BYTE*>(report.data()), bytes))
            {
                LearnNames();
                Post(kReported);
            }
        }
    }
};

CConfigWatcher::CConfigWatcher(const std::wstring& path, HWND window, UINT message)
    : m_shared(std::make_shared<CShared>())
{
    const std::wstring full = FullPath(path);
    const size_t slash = full.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash + 1 == full.size())
        return;
    m_shared->folder = full.substr(0, slash + 1);
    m_shared->longName = full.substr(slash + 1);
    m_shared->message = message;
    m_shared->window = window;
    m_shared->stop = CHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!m_shared->stop)
        return;
    // The thread opens the folder itself, as a share may take its time to answer.
    m_thread = StartSystemThread([shared = m_shared] {
        try
        {
            shared->Run();
        }
        catch (const std::exception&)
        {
            // Out of memory: saves are no longer seen, F5 still reads the file.
        }
    });
}

CConfigWatcher::~CConfigWatcher()
{
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->window = nullptr;
    }
    if (m_shared->stop)
        ::SetEvent(m_shared->stop.Get());
    if (m_thread)
        ::WaitForSingleObject(m_thread.Get(), kStopWaitMs);
}

bool CConfigWatcher::NamesTheFile(const BYTE* report, DWORD bytes) const
{
    return m_shared->NamesTheFile(report, bytes);
}
