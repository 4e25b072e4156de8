#include "app/ConfigWatcher.h"
#include <cstddef>
#include <vector>
#include "framework/FullPath.h"

namespace
{
// What a save changes: names (a rename over the file, a folder in its place), the contents
// and their size.
constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE |
                           FILE_NOTIFY_CHANGE_LAST_WRITE;
// Room for the reports of a burst of saves; past it the system says only that something changed.
constexpr size_t kReportBytes = 16 * 1024;
}

CConfigWatcher::CConfigWatcher(const std::wstring& path, HWND window, UINT message)
    : m_window(window), m_message(message)
{
    const std::wstring full = FullPath(path);
    const size_t slash = full.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return;
    m_name = full.substr(slash + 1);
    // The folder stays free to be renamed or deleted while it is watched.
    m_folder = CHandle(::CreateFileW(full.substr(0, slash + 1).c_str(), FILE_LIST_DIRECTORY,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    m_stop = CHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (m_folder && m_stop && !m_name.empty())
        m_thread = std::thread([this] { Watch(); });
}

CConfigWatcher::~CConfigWatcher()
{
    if (m_thread.joinable())
    {
        ::SetEvent(m_stop.Get());
        m_thread.join();
    }
}

void CConfigWatcher::Watch()
{
    CHandle arrived(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!arrived)
        return;
    // Aligned for the reports' records, which begin with 32-bit fields.
    std::vector<DWORD> report(kReportBytes / sizeof(DWORD));
    for (;;)
    {
        OVERLAPPED overlapped{};
        overlapped.hEvent = arrived.Get();
        ::ResetEvent(arrived.Get());
        if (!::ReadDirectoryChangesW(m_folder.Get(), report.data(), static_cast<DWORD>(report.size() * sizeof(DWORD)),
                                     FALSE, kChanges, nullptr, &overlapped, nullptr))
            return;
        const HANDLE waits[] = {arrived.Get(), m_stop.Get()};
        DWORD bytes = 0;
        if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0)
        {
            // The request must be over before its buffer goes.
            ::CancelIo(m_folder.Get());
            ::GetOverlappedResult(m_folder.Get(), &overlapped, &bytes, TRUE);
            return;
        }
        // The folder itself went away: nothing more can be told.
        if (!::GetOverlappedResult(m_folder.Get(), &overlapped, &bytes, FALSE))
            return;
        // No room for the reports: the file may be among them.
        if (bytes == 0 || NamesTheFile(reinterpret_cast<const BYTE*>(report.data()), bytes))
            ::PostMessageW(m_window, m_message, 0, 0);
    }
}

bool CConfigWatcher::NamesTheFile(const BYTE* report, DWORD bytes) const
{
    for (DWORD offset = 0; offset + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;)
    {
        const auto& record = *reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(report + offset);
        const int length = static_cast<int>(record.FileNameLength / sizeof(wchar_t));
        if (offset + offsetof(FILE_NOTIFY_INFORMATION, FileName) + record.FileNameLength <= bytes &&
            ::CompareStringOrdinal(record.FileName, length, m_name.c_str(), static_cast<int>(m_name.size()), TRUE) ==
                CSTR_EQUAL)
            return true;
        if (record.NextEntryOffset == 0)
            break;
        offset += record.NextEntryOffset;
    }
    return false;
}
