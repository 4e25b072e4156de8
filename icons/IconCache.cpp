#include "icons/IconCache.h"
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>
#include "icons/IconFiles.h"
#include "icons/ProgramImage.h"
#include "config/CommandItem.h"
#include "config/Config.h"
#include "framework/AppModule.h"
#include "framework/AsciiCase.h"
#include "framework/Handles.h"
#include "framework/SystemThread.h"
#include "res/resource.h"

namespace
{

// How long the end of the worker waits for it to go, in milliseconds: an idle worker goes at
// once; one held in a fetch by a share that does not answer is left to end on its own, so that
// closing the window never waits on the network.
constexpr DWORD kWorkerEndWait = 200;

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

// The most pictures of our own the cache keeps: each is a USER object (and its bitmaps GDI
// objects), of which a process may have 10,000. Far more than a window shows at once.
constexpr size_t kMostPictures = 500;

// One picture: an icon of ours, or one the system shares (the red cross), or none.
struct Picture
{
    CIconHandle owned;
    HICON shared = nullptr;
    uint64_t lastDrawn = 0;
    // The requests that show it.
    std::vector<std::wstring> users;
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

// The red cross at `size` pixels. At the system's size the shared resource icon, which the
// system keeps; at another, one of our own.
Picture MissingTarget(int size)
{
    const HINSTANCE instance = g_module.GetResourceInstance();
    if (size == IconFiles::SystemSize())
        return Shared(::LoadIconW(instance, MAKEINTRESOURCEW(IDI_MISSING_TARGET)));
    return Owned(static_cast<HICON>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(IDI_MISSING_TARGET), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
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
    Request(const CCommandItem& entry, std::wstring entryKey, int pictureSize)
        : item(entry), entry(std::move(entryKey)), size(pictureSize)
    {
    }
    CCommandItem item;  // a copy: the page's own may be gone before the worker comes to it
    std::wstring entry;
    int size;
    bool known = false;
    std::wstring picture;  // once known: its key among the pictures, empty for none
    HICON icon = nullptr;  // not owned: the picture's
    std::vector<Waiter> waiters;
    bool queued = false;
    std::list<std::wstring>::iterator place;  // in the queue, while queued
    // Taken by the worker and not known yet: asked again meanwhile, it is not queued again,
    // or it would be fetched twice and the later answer would replace the first.
    bool fetching = false;
};

// What the pages and the worker share, under its lock. The lock is never held while the file
// system is asked, so a page never waits on a slow disk through it.
struct CIconState
{
    std::mutex lock;
    CHandle wake{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // a request, or the end
    bool stop = false;
    // Request keys, the most recently asked first.
    std::list<std::wstring> queue;
    std::map<std::wstring, Request> requests;
    // By entry: the file or folder the entry starts, empty when it is missing.
    std::map<std::wstring, std::wstring> targets;
    // By picture: entries that name one file in different ways, and documents of one type, share one.
    std::map<std::wstring, Picture> pictures;
    size_t ownedPictures = 0;
    // Counts the pictures drawn and made, so that the least recently drawn is known.
    uint64_t clock = 0;
};

// Which target an entry's picture comes from, without asking the file system, into `key`
// (whose room is kept from entry to entry). The file system ignores the case of A to Z, so one
// file is one key.
void WriteEntryKey(const CCommandItem& item, std::wstring& key)
{
    key.clear();
    const auto lower = [&key](std::wstring_view text) {
        for (const wchar_t c : text)
            key += AsciiCase::ToLower(c);
    };
    if (item.m_kind == ProgramItem)
    {
        key += L'p';
        lower(item.Program());
    }
    else if (item.IsAddress())
    {
        key += L'a';
        lower(item.Scheme());
    }
    else
    {
        key += L's';
        lower(item.Operand());
    }
    // A picture of its own makes another entry of the same target.
    if (!item.IconPath().empty())
    {
        key += L'|';
        lower(item.IconPath());
        key += L',';
        key += std::to_wstring(item.IconIndex());
    }
}

std::wstring EntryKey(const CCommandItem& item)
{
    std::wstring key;
    WriteEntryKey(item, key);
    return key;
}

std::wstring RequestKey(const std::wstring& entryKey, int size)
{
    return entryKey + L"|" + std::to_wstring(size);
}

// Entries that have no picture to fetch: separators, and a shell item with no text at all.
bool HasNoPicture(const CCommandItem& item)
{
    return item.m_kind == SeparatorItem || (item.m_kind == ShellItem && item.Operand().empty());
}

// Under the lock: the picture goes, and so does what the requests that showed it knew, so
// that they are fetched again when drawn.
void Release(CIconState& state, std::map<std::wstring, Picture>::iterator picture)
{
    for (const std::wstring& user : picture->second.users)
        state.requests.erase(user);
    if (picture->second.owned)
        --state.ownedPictures;
    state.pictures.erase(picture);
}

// Under the lock: past the bound, the least recently drawn pictures go.
void KeepWithinBound(CIconState& state)
{
    while (state.ownedPictures > kMostPictures)
    {
        auto oldest = state.pictures.end();
        for (auto picture = state.pictures.begin(); picture != state.pictures.end(); ++picture)
            if (picture->second.owned &&
                (oldest == state.pictures.end() || picture->second.lastDrawn < oldest->second.lastDrawn))
                oldest = picture;
        if (oldest == state.pictures.end())
            return;
        Release(state, oldest);
    }
}

// The picture of `key`, made by `make` outside the lock unless it was made before. Answers the
// key, under which the picture can be found as long as no one releases it.
template <class TMake>
std::wstring PictureOf(CIconState& state, const std::wstring& key, TMake make)
{
    {
        std::lock_guard<std::mutex> lock(state.lock);
        if (state.pictures.count(key))
            return key;
    }
    Picture made = make();
    std::lock_guard<std::mutex> lock(state.lock);
    auto [picture, added] = state.pictures.try_emplace(key, std::move(made));
    if (added)
    {
        // Counted as drawn now, so that a fresh picture is not the first to go.
        picture->second.lastDrawn = ++state.clock;
        if (picture->second.owned)
            ++state.ownedPictures;
    }
    return key;
}

// A program's first icon, one per program file at a size; the red cross for a damaged one.
std::wstring ProgramPicture(CIconState& state, const std::wstring& path, int size)
{
    return PictureOf(state, L"p" + AsciiCase::ToLower(path) + L"|" + std::to_wstring(size), [&path, size] {
        return IsIntactProgramImage(path) ? Owned(IconFiles::FromProgram(path, size)) : MissingTarget(size);
    });
}

// The picture a file and an index name (a button's icon attribute, or where the shell takes an
// item's picture from); empty when it cannot be read, so that another stands in.
std::wstring FilePicture(CIconState& state, const CIconLocation& icon, int size)
{
    const std::wstring key = PictureOf(
        state, L"c" + AsciiCase::ToLower(icon.path) + L"," + std::to_wstring(icon.index) + L"|" + std::to_wstring(size),
        [&icon, size] { return Owned(IconFiles::FromLocation(icon.path, icon.index, size)); });
    std::lock_guard<std::mutex> lock(state.lock);
    auto picture = state.pictures.find(key);
    return picture != state.pictures.end() && picture->second.Get() ? key : std::wstring();
}

// The shell's icon for an item: read where the shell takes it from when that is a file, so that
// documents of one type share one picture made at the size asked, and the system's image lists
// (megabytes of pictures, and a small picture in a corner of a jumbo cell for a type without a
// large one) are not used. Otherwise from those lists: documents of one type share the picture
// their index there names, since asking for the index is cheaper than making an icon.
std::wstring ShellPicture(CIconState& state, const std::wstring& path, int size)
{
    CIconLocation location;
    if (IconFiles::ShellIconLocation(path, &location.path, &location.index))
    {
        const std::wstring located = FilePicture(state, location, size);
        if (!located.empty())
            return located;
    }
    int index = 0;
    const std::wstring key =
        IconFiles::ShellIndex(path, &index) ? L"i" + std::to_wstring(index) : L"f" + AsciiCase::ToLower(path);
    return PictureOf(state, key + L"|" + std::to_wstring(size), [&path, size] { return Owned(IconFiles::FromShell(path, size)); });
}

std::wstring MissingTargetPicture(CIconState& state, int size)
{
    return PictureOf(state, L"x|" + std::to_wstring(size), [size] { return MissingTarget(size); });
}

// The key of an entry's picture (empty for none), made on the calling thread: it asks the
// file system. Where the entry's target was found is kept too. A picture of the entry's own
// comes before its target's, but never hides the red cross of a missing target.
std::wstring Fetch(CIconState& state, const CCommandItem& item, const std::wstring& entryKey, int size)
{
    const bool hasOwnPicture = !item.IconPath().empty();
    if (item.IsAddress())
    {
        if (hasOwnPicture)
        {
            const std::wstring own = FilePicture(state, item.Icon(), size);
            if (!own.empty())
                return own;
        }
        const std::wstring handler = AddressHandler(std::wstring(item.Scheme()));
        return handler.empty() ? std::wstring() : ProgramPicture(state, handler, size);
    }
    // The path itself: a document written in quotes is still that document.
    const std::wstring target = item.TargetPath();
    {
        std::lock_guard<std::mutex> lock(state.lock);
        state.targets[entryKey] = target;
    }
    if (target.empty())
        return MissingTargetPicture(state, size);
    if (hasOwnPicture)
    {
        const std::wstring own = FilePicture(state, item.Icon(), size);
        if (!own.empty())
            return own;
    }
    return item.m_kind == ProgramItem ? ProgramPicture(state, target, size) : ShellPicture(state, target, size);
}

// Handles what was sent or posted to the worker's thread: an icon handler or COM may make a
// window on it, and a broadcast to every window (a changed setting, DDE at a launch) would
// otherwise wait on that window for as long as the worker does.
void DispatchWaitingMessages()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// The next request to fetch, taken from the queue; empty when there is none.
std::wstring TakeNext(CIconState& state)
{
    if (state.queue.empty())
        return std::wstring();
    std::wstring key = state.queue.front();
    state.queue.pop_front();
    Request& asked = state.requests.at(key);
    asked.queued = false;
    asked.fetching = true;
    return key;
}

// Under the lock: the fetched picture goes to its request, whose waiting pages are answered.
// Empty when no page needs it any more, or when the picture was released meanwhile (it is then
// fetched again, next).
std::vector<Waiter> Answer(CIconState& state, const std::wstring& key, const std::wstring& pictureKey)
{
    auto request = state.requests.find(key);
    if (request == state.requests.end())
        return {};
    request->second.fetching = false;
    auto picture = state.pictures.find(pictureKey);
    if (!pictureKey.empty() && picture == state.pictures.end())
    {
        request->second.place = state.queue.insert(state.queue.begin(), key);
        request->second.queued = true;
        return {};
    }
    request->second.known = true;
    request->second.picture = pictureKey;
    if (!pictureKey.empty())
    {
        request->second.icon = picture->second.Get();
        picture->second.users.push_back(key);
    }
    std::vector<Waiter> waiters = std::move(request->second.waiters);
    request->second.waiters.clear();
    return waiters;
}

// Fetches what the pages ask for, the most recently asked first, on a thread of its own (with
// its own apartment, as the shell's icon calls want), and tells each page that waits. Between
// fetches, and while it waits for work, it handles its thread's messages.
void Work(const std::shared_ptr<CIconState>& state)
{
    const CComInit com;
    for (;;)
    {
        DispatchWaitingMessages();
        std::unique_lock<std::mutex> lock(state->lock);
        if (state->stop)
            return;
        const std::wstring key = TakeNext(*state);
        if (key.empty())
        {
            lock.unlock();
            const HANDLE wake = state->wake.Get();
            ::MsgWaitForMultipleObjectsEx(1, &wake, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            continue;
        }
        const Request& asked = state->requests.at(key);
        const CCommandItem item = asked.item;
        const std::wstring entry = asked.entry;
        const int size = asked.size;
        lock.unlock();
        const std::wstring pictureKey = Fetch(*state, item, entry, size);
        lock.lock();
        const std::vector<Waiter> waiters = Answer(*state, key, pictureKey);
        lock.unlock();
        // A window that has gone since it asked takes no message; nothing else is touched.
        for (const Waiter& waiter : waiters)
            ::PostMessageW(waiter.window, waiter.message, 0, 0);
    }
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
        // On the page's thread, between the draws of what it found: no one holds a picture now.
        KeepWithinBound(state);
        const std::wstring entry = EntryKey(item);
        const std::wstring key = RequestKey(entry, size);
        Request& asked = state.requests.try_emplace(key, item, entry, size).first->second;
        if (asked.known)
        {
            if (!asked.picture.empty())
                state.pictures.at(asked.picture).lastDrawn = ++state.clock;
            *icon = asked.icon;
            return true;
        }
        const Waiter waiter{notify, message};
        if (notify && std::find(asked.waiters.begin(), asked.waiters.end(), waiter) == asked.waiters.end())
            asked.waiters.push_back(waiter);
        if (asked.fetching)
            return false;
        if (asked.queued)
            state.queue.splice(state.queue.begin(), state.queue, asked.place);
        else
            asked.place = state.queue.insert(state.queue.begin(), key);
        asked.queued = true;
        if (!m_worker && !m_held)
            StartWorker();
        ::SetEvent(state.wake.Get());
        return false;
    }

    void HoldWorker(bool hold)
    {
        std::lock_guard<std::mutex> lifetime(m_lifetime);
        m_held = hold;
        if (hold || m_worker)
            return;
        std::lock_guard<std::mutex> lock(m_state->lock);
        if (!m_state->queue.empty())
            StartWorker();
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

    void KeepOnly(const CConfig& document)
    {
        std::lock_guard<std::mutex> lifetime(m_lifetime);
        CIconState& state = *m_state;
        // What the cache knows of, which is what was drawn: few beside the entries of a file.
        // Of those, what no entry of the document has goes; anything asked for meanwhile is of
        // the document, and stays.
        std::unordered_set<std::wstring> dropped;
        {
            std::lock_guard<std::mutex> lock(state.lock);
            for (const auto& request : state.requests)
                dropped.insert(request.second.entry);
            for (const auto& target : state.targets)
                dropped.insert(target.first);
        }
        std::wstring key;
        for (const CCommandPage& page : document.GetPages())
            for (const CCommandItem& item : page.m_items)
            {
                if (dropped.empty())
                    break;
                if (HasNoPicture(item))
                    continue;
                WriteEntryKey(item, key);
                dropped.erase(key);
            }
        std::lock_guard<std::mutex> lock(state.lock);
        for (auto request = state.requests.begin(); request != state.requests.end();)
        {
            if (!dropped.count(request->second.entry))
            {
                ++request;
                continue;
            }
            if (request->second.queued)
                state.queue.erase(request->second.place);
            auto picture = state.pictures.find(request->second.picture);
            if (picture != state.pictures.end())
            {
                std::vector<std::wstring>& users = picture->second.users;
                users.erase(std::remove(users.begin(), users.end(), request->first), users.end());
            }
            request = state.requests.erase(request);
        }
        for (auto target = state.targets.begin(); target != state.targets.end();)
            target = dropped.count(target->first) ? state.targets.erase(target) : std::next(target);
        for (auto picture = state.pictures.begin(); picture != state.pictures.end();)
        {
            auto next = std::next(picture);
            if (picture->second.users.empty())
                Release(state, picture);
            picture = next;
        }
    }

    void Shutdown()
    {
        std::lock_guard<std::mutex> lifetime(m_lifetime);
        if (m_worker)
        {
            {
                std::lock_guard<std::mutex> lock(m_state->lock);
                m_state->stop = true;
                m_state->queue.clear();
            }
            ::SetEvent(m_state->wake.Get());
            // Held by a share, it ends when the share answers, and takes its state along.
            ::WaitForSingleObject(m_worker.Get(), kWorkerEndWait);
            m_worker.Reset();
        }
        // The icons go with the last owner of the state: here, or the worker left running.
        m_state = std::make_shared<CIconState>();
    }

private:
    // Guards the state's place and the worker's thread object.
    std::mutex m_lifetime;
    // Under the lifetime's lock: the worker for the state now, with its own share of it. Without
    // a thread to be had, requests wait, and the next one tries again.
    void StartWorker()
    {
        m_worker = StartSystemThread([state = m_state] { Work(state); });
    }

    std::shared_ptr<CIconState> m_state = std::make_shared<CIconState>();
    CHandle m_worker;
    bool m_held = false;  // requests wait, and no worker starts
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

void IconCache::KeepOnly(const CConfig& document)
{
    Cache().KeepOnly(document);
}

void IconCache::HoldWorker(bool hold)
{
    Cache().HoldWorker(hold);
}

void IconCache::Shutdown()
{
    Cache().Shutdown();
}
