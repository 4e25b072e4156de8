#include "app/FileInstance.h"
#include <cstdint>
#include <cwchar>
#include "framework/WindowImpl.h"

namespace
{
// How long a later start waits for the file's Tolvane to take its request: one still reading
// its file (on a slow share, say) takes it once it shows a window.
constexpr UINT kWaitForRequestMs = 60000;
// How often it looks again while that Tolvane has not named its window yet.
constexpr DWORD kLookEveryMs = 20;
constexpr UINT kBringToFront = WM_APP + 1;

// The path as Windows compares paths: the invariant upper case, as CompareStringOrdinal does.
std::wstring UpperCase(const std::wstring& text)
{
    std::wstring upper(text.size(), L'\0');
    const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(),
                                       static_cast<int>(text.size()), &upper[0], static_cast<int>(upper.size()),
                                       nullptr, nullptr, 0);
    return length > 0 ? upper : text;
}

// A name for the file that the system takes: object names hold no backslash and are short, so
// the path goes into a 64-bit FNV-1a hash.
std::wstring ObjectName(const std::wstring& file)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const wchar_t unit : UpperCase(file))
    {
        hash ^= static_cast<std::uint16_t>(unit);
        hash *= 1099511628211ULL;
    }
    wchar_t digits[17] = {};
    std::swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(hash));
    return std::wstring(L"Local\\Tolvane.") + digits;
}

// This thread's window that stands on its own: the main window, or a box shown before it.
HWND OwnWindow()
{
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM param) {
            if (!::IsWindowVisible(window) || ::GetWindow(window, GW_OWNER))
                return TRUE;
            *reinterpret_cast<HWND*>(param) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

struct CMessageOnlyTraits
{
    static DWORD GetWndStyle(DWORD) { return 0; }
    static DWORD GetWndExStyle(DWORD) { return 0; }
};
}

// Takes the requests of later starts of the file: the window comes to the front, restored, or
// the box it shows over it. Answers whether there was a window to bring.
class CFrontRequestWindow : public CWindowImpl<CFrontRequestWindow, CMessageOnlyTraits>
{
public:
    BEGIN_MSG_MAP(CFrontRequestWindow)
        MESSAGE_HANDLER(kBringToFront, OnBringToFront)
    END_MSG_MAP()

    LRESULT OnBringToFront(UINT, WPARAM, LPARAM, BOOL&)
    {
        const HWND window = OwnWindow();
        if (!window)
            return FALSE;
        if (::IsIconic(window))
            ::ShowWindow(window, SW_RESTORE);
        ::SetForegroundWindow(::GetLastActivePopup(window));
        return TRUE;
    }
};

CFileInstance::CFileInstance(const std::wstring& file) : m_name(ObjectName(file)) {}

CFileInstance::~CFileInstance()
{
    if (!m_requests)
        return;
    // Later starts no longer find this process, and then take the file over.
    ::InterlockedExchange64(static_cast<volatile LONG64*>(m_view.Get()), 0);
    m_requests->DestroyWindow();
    ::ReleaseMutex(m_mutex);
}

bool CFileInstance::Claim()
{
    m_mutex = CHandle(::CreateMutexW(nullptr, FALSE, m_name.c_str()));
    m_mapping = CHandle(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG64),
                                             (m_name + L".window").c_str()));
    if (m_mapping)
        m_view.Reset(::MapViewOfFile(m_mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(LONG64)));
    if (!m_mutex || !m_view)
        return true;
    auto* const named = static_cast<volatile LONG64*>(m_view.Get());

    const ULONGLONG deadline = ::GetTickCount64() + kWaitForRequestMs;
    DWORD wait = 0;
    for (;;)
    {
        const DWORD waited = ::WaitForSingleObject(m_mutex, wait);
        // Free, or left by a Tolvane that ended without letting go.
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        {
            m_requests = std::make_unique<CFrontRequestWindow>();
            m_requests->Create(HWND_MESSAGE, RECT{});
            ::InterlockedExchange64(named, reinterpret_cast<LONG_PTR>(m_requests->m_hWnd));
            return true;
        }
        if (waited != WAIT_TIMEOUT)
            return true;
        // Only window messages here: a start that draws nothing needs no display.
        if (const auto window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(::InterlockedCompareExchange64(named, 0, 0))))
        {
            DWORD process = 0;
            ::GetWindowThreadProcessId(window, &process);
            // This start came from the user's key or click: the other may take the foreground.
            ::AllowSetForegroundWindow(process);
            DWORD_PTR brought = FALSE;
            if (::SendMessageTimeoutW(window, kBringToFront, 0, 0, SMTO_NORMAL, kWaitForRequestMs, &brought) && brought)
                return false;
        }
        if (::GetTickCount64() >= deadline)
            return false;
        wait = kLookEveryMs;
    }
}
