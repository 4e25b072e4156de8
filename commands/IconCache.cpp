#include "commands/IconCache.h"
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "commands/ProgramImage.h"
#include "config/CommandItem.h"
#include "framework/AppModule.h"
#include "framework/AsciiCase.h"
#include "framework/Handles.h"
#include "res/resource.h"

namespace
{

// Every attribute bit set: the shell looks at the item itself.
constexpr DWORD kAnyFileAttributes = 0xFFFFFFFF;

// How long the end of the worker waits for a fetch in progress (a share that does not answer
// may hold it far longer: it is then left to end on its own).
constexpr auto kWorkerEndWait = std::chrono::milliseconds(500);

// A shared resource icon: the system keeps it, nobody destroys it.
HICON MissingTargetIcon()
{
    return ::LoadIconW(g_module.GetResourceInstance(), MAKEINTRESOURCEW(IDI_MISSING_TARGET));
}

// The program that opens an address's scheme, or empty. Web addresses without a handler of
// their own fall back on the web page's.
std::wstring AddressHandler(const std::wstring& scheme)
{
    std::vector<std::wstring> classes{scheme};
    const std::wstring lower = AsciiCase::ToLower(scheme);
    if (lower == L"http" || lower == L"https")
        classes.push_back(L".html");
    for (const std::wstring& name : classes)
    {
        wchar_t path[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        if (SUCCEEDED(::AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN | ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE,
                                          name.c_str(), L"open", path, &size)) &&
            ::PathFileExistsW(path))
            return path;
    }
    return std::wstring();
}

HICON FirstProgramIcon(const std::wstring& path)
{
    HICON large = nullptr;
    if (::ExtractIconExW(path.c_str(), 0, &large, nullptr, 1) == 0)
        return nullptr;
    return large;
}

HICON ShellIcon(const std::wstring& path)
{
    SHFILEINFOW info{};
    if (!::SHGetFileInfoW(path.c_str(), kAnyFileAttributes, &info, sizeof(info), SHGFI_ICON))
        return nullptr;
    return info.hIcon;
}

// One picture: an icon of ours, or one the system shares (the red cross), or none.
struct Picture
{
    CIconHandle owned;
    HICON shared = nullptr;
    HICON Get() const { return owned ? owned.Get() : shared; }
};

Picture Owned(HICON icon)
{
    Picture picture;
    picture.owned.Reset(icon);
    return picture;
}

Picture Shared(HICON icon)
{
    Picture picture;
    picture.shared = icon;
    return picture;
}

// A page that waits for an entry's picture, and the message it is told by.
struct Waiter
{
    HWND window;
    UINT message;
    bool operator==(const Waiter& other) const { return window == other.window && message == other.message; }
};

// One entry's picture at one size, asked for by the pages.
struct Request
{
    Request(const CCommandItem& entry, int pictureSize) : item(entry), size(pictureSize) {}
    CCommandItem item;  // a copy: the page's own may be gone before the worker comes to it
    int size;
    bool known = false;
    HICON icon = nullptr;  // not owned: one of the pictures
    std::vector<Waiter> waiters;
    bool queued = false;
    std::list<std::wstring>::iterator place;  // in the queue, while queued
};

// What the pages and the worker share, under its lock. The lock is never held while the file
// system is asked, so a page never waits on a slow disk through it.
struct CIconState
{
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable ended;
    bool stop = false;
    bool workerEnded = false;
    // Request keys, the most recently asked first.
    std::list<std::wstring> queue;
    std::map<std::wstring, Request> requests;
    // By entry: the file or folder the entry starts, empty when it is missing.
    std::map<std::wstring, std::wstring> targets;
    // By picture: entries that name one file in different ways, and documents of one type, share one.
    std::map<std::wstring, Picture> pictures;
};

// Which target an entry's picture comes from, without asking the file system. The file system
// ignores the case of A to Z, so one file is one key.
std::wstring EntryKey(const CCommandItem& item)
{
    if (item.m_kind == ProgramItem)
        return L"p" + AsciiCase::ToLower(item.m_program);
    if (item.IsAddress())
        return L"a" + AsciiCase::ToLower(item.Scheme());
    return L"s" + AsciiCase::ToLower(item.m_operand);
}

std::wstring RequestKey(const CCommandItem& item, int size)
{
    return EntryKey(item) + L"|" + std::to_wstring(size);
}

// Entries that have no picture to fetch: separators, and a shell item with no text at all.
bool HasNoPicture(const CCommandItem& item)
{
    return item.m_kind == SeparatorItem || (item.m_kind == ShellItem && item.m_operand.empty());
}

// The picture of `key`: one made before, or one `make` makes now, outside the lock.
template <class TMake>
HICON PictureOf(CIconState& state, const std::wstring& key, TMake make)
{
    {
        std::lock_guard<std::mutex> lock(state.lock);
        auto known = state.pictures.find(key);
        if (known != state.pictures.end())
            return known->second.Get();
    }
    Picture made = make();
    std::lock_guard<std::mutex> lock(state.lock);
    // Made twice meanwhile (a page's thread and the worker): the first one stays.
    return state.pictures.try_emplace(key, std::move(made)).first->second.Get();
}

// A program's first icon, one per program file at a size; the red cross for a damaged one.
HICON ProgramPicture(CIconState& state, const std::wstring& path, int size)
{
    return PictureOf(state, L"p" + AsciiCase::ToLower(path) + L"|" + std::to_wstring(size), [&path] {
        return IsSoundProgramImage(path) ? Owned(FirstProgramIcon(path)) : Shared(MissingTargetIcon());
    });
}

// The shell's icon for an item. Documents of one type share one picture, which the index in
// the system's image list names: asking for the index is cheaper than making an icon, and one
// icon then serves them all.
HICON ShellPicture(CIconState& state, const std::wstring& path, int size)
{
    SHFILEINFOW info{};
    const std::wstring key = ::SHGetFileInfoW(path.c_str(), kAnyFileAttributes, &info, sizeof(info), SHGFI_SYSICONINDEX)
                                 ? L"i" + std::to_wstring(info.iIcon)
                                 : L"f" + AsciiCase::ToLower(path);
    return PictureOf(state, key + L"|" + std::to_wstring(size), [&path] { return Owned(ShellIcon(path)); });
}

// An entry's picture, on the calling thread: it asks the file system. Where the entry's target
// was found is kept too.
HICON Fetch(CIconState& state, const CCommandItem& item, int size)
{
    if (item.IsAddress())
    {
        const std::wstring handler = AddressHandler(item.Scheme());
        return handler.empty() ? nullptr : ProgramPicture(state, handler, size);
    }
    // The path itself: a document written in quotes is still that document.
    const std::wstring target = item.TargetPath();
    {
        std::lock_guard<std::mutex> lock(state.lock);
        state.targets[EntryKey(item)] = target;
    }
    if (target.empty())
        return MissingTargetIcon();
    return item.m_kind == ProgramItem ? ProgramPicture(state, target, size) : ShellPicture(state, target, size);
}

// The pictures at the system's icon size, for those who ask on their own thread.
int SystemIconSize()
{
    return ::GetSystemMetrics(SM_CXICON);
}

// Fetches what the pages ask for, the most recently asked first, on a thread of its own (with
// its own apartment, as the shell's icon calls want), and tells each page that waits.
void Work(std::shared_ptr<CIconState> state)
{
    {
        const CComInit com;
        std::unique_lock<std::mutex> lock(state->lock);
        for (;;)
        {
            state->wake.wait(lock, [&] { return state->stop || !state->queue.empty(); });
            if (state->stop)
                break;
            const std::wstring key = state->queue.front();
            state->queue.pop_front();
            Request& asked = state->requests.at(key);
            asked.queued = false;
            const CCommandItem item = asked.item;
            const int size = asked.size;
            lock.unlock();
            const HICON icon = Fetch(*state, item, size);
            lock.lock();
            auto request = state->requests.find(key);
            if (request == state->requests.end())
                continue;  // dropped meanwhile
            request->second.known = true;
            request->second.icon = icon;
            const std::vector<Waiter> waiters = std::move(request->second.waiters);
            request->second.waiters.clear();
            lock.unlock();
            // A window that has gone since it asked takes no message; nothing else is touched.
            for (const Waiter& waiter : waiters)
                ::PostMessageW(waiter.window, waiter.message, 0, 0);
            lock.lock();
        }
    }
    std::lock_guard<std::mutex> lock(state->lock);
    state->workerEnded = true;
    state->ended.notify_all();
}

class CIconCache
{
public:
    ~CIconCache() { Shutdown(); }

    bool Find(const CCommandItem& item, int size, HWND notify, UINT message, HICON* icon)
    {
        *icon = nullptr;
        if (HasNoPicture(item))
            return true;
        std::lock_guard<std::mutex> lifetime(m_lifetime);
        CIconState& state = *m_state;
        std::lock_guard<std::mutex> lock(state.lock);
        const std::wstring key = RequestKey(item, size);
        auto request = state.requests.try_emplace(key, item, size).first;
        Request& asked = request->second;
        if (asked.known)
        {
            *icon = asked.icon;
            return true;
        }
        const Waiter waiter{notify, message};
        if (notify && std::find(asked.waiters.begin(), asked.waiters.end(), waiter) == asked.waiters.end())
            asked.waiters.push_back(waiter);
        if (asked.queued)
            state.queue.splice(state.queue.begin(), state.queue, asked.place);
        else
            asked.place = state.queue.insert(state.queue.begin(), key);
        asked.queued = true;
        if (!m_worker.joinable())
            m_worker = std::thread(Work, m_state);
        state.wake.notify_one();
        return false;
    }

    bool KnownTarget(const CCommandItem& item, std::wstring* path)
    {
        path->clear();
        if (HasNoPicture(item) || item.IsAddress())
            return true;
        std::lock_guard<std::mutex> lifetime(m_lifetime);
        std::lock_guard<std::mutex> lock(m_state->lock);
        auto known = m_state->targets.find(EntryKey(item));
        if (known == m_state->targets.end())
            return false;
        *path = known->second;
        return true;
    }

    HICON FetchHere(const CCommandItem& item)
    {
        if (HasNoPicture(item))
            return nullptr;
        std::shared_ptr<CIconState> state;
        {
            std::lock_guard<std::mutex> lifetime(m_lifetime);
            state = m_state;
        }
        return Fetch(*state, item, SystemIconSize());
    }

    void Shutdown()
    {
        std::lock_guard<std::mutex> lifetime(m_lifetime);
        if (m_worker.joinable())
        {
            CIconState& state = *m_state;
            std::unique_lock<std::mutex> lock(state.lock);
            state.stop = true;
            state.queue.clear();
            state.wake.notify_all();
            const bool ended = state.ended.wait_for(lock, kWorkerEndWait, [&] { return state.workerEnded; });
            lock.unlock();
            if (ended)
                m_worker.join();
            else
                m_worker.detach();  // it ends when the file system answers, and takes its state along
        }
        // The icons go with the last owner of the state: here, or the worker left running.
        m_state = std::make_shared<CIconState>();
    }

private:
    // Guards the state's place and the worker's thread object.
    std::mutex m_lifetime;
    std::shared_ptr<CIconState> m_state = std::make_shared<CIconState>();
    std::thread m_worker;
};

CIconCache& Cache()
{
    static CIconCache cache;
    return cache;
}

}  // namespace

bool IconCache::Find(const CCommandItem& item, int size, HWND notify, UINT message, HICON* icon)
{
    return Cache().Find(item, size, notify, message, icon);
}

bool IconCache::KnownTarget(const CCommandItem& item, std::wstring* path)
{
    return Cache().KnownTarget(item, path);
}

void IconCache::Shutdown()
{
    Cache().Shutdown();
}

HICON CCommandItem::GetIcon() const
{
    return Cache().FetchHere(*this);
}
