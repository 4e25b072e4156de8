// The icon cache as a page uses it: asked while painting, told by a posted message, with the
// file system made slow so that what waits for it can be seen.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "icons/IconCache.h"
#include "config/CommandItem.h"
#include "config/Config.h"
#include "framework/Handles.h"
#include "res/resource.h"
#include "tests/config/SlowFileSystem.h"
#include "tests/config/ConfigTestSupport.h"

namespace
{

constexpr int kIconSize = 32;

std::wstring TestFolder()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.rfind(L'\\'));
}

// A window that draws its entries' icons as a page does: each is asked for while painting and
// drawn in that paint, and a notice that one is known invalidates the window.
class CIconPage
{
public:
    static constexpr UINT kIconKnown = WM_APP + 7;

    explicit CIconPage(std::vector<CCommandItem> items)
        : m_items(std::move(items)), m_known(m_items.size(), false), m_drawn(m_items.size(), nullptr)
    {
        static const ATOM windowClass = [] {
            WNDCLASSW definition{};
            definition.lpfnWndProc = &CIconPage::Procedure;
            definition.hInstance = ::GetModuleHandleW(nullptr);
            definition.lpszClassName = L"TolvaneIconPageTest";
            definition.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
            return ::RegisterClassW(&definition);
        }();
        m_window = ::CreateWindowExW(0, MAKEINTATOM(windowClass), L"icons", WS_POPUP | WS_VISIBLE, 0, 0, 200,
                                     static_cast<int>(m_items.size()) * kIconSize + 10, nullptr, nullptr,
                                     ::GetModuleHandleW(nullptr), this);
    }
    ~CIconPage() { Destroy(); }
    CIconPage(const CIconPage&) = delete;
    CIconPage& operator=(const CIconPage&) = delete;

    void Destroy()
    {
        if (m_window)
            ::DestroyWindow(std::exchange(m_window, nullptr));
    }
    HWND Window() const { return m_window; }
    bool AllKnown() const { return std::all_of(m_known.begin(), m_known.end(), [](bool known) { return known; }); }
    bool Known(size_t entry) const { return m_known[entry]; }
    HICON Drawn(size_t entry) const { return m_drawn[entry]; }
    int Notices() const { return m_notices; }
    bool PaintedWhole() const { return m_paints > 0 && !::GetUpdateRect(m_window, nullptr, FALSE); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE)
            ::SetWindowLongPtrW(window, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<CIconPage*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == WM_PAINT)
        {
            PAINTSTRUCT paint{};
            const HDC dc = ::BeginPaint(window, &paint);
            for (size_t i = 0; i < self->m_items.size(); ++i)
            {
                HICON icon = nullptr;
                self->m_known[i] = IconCache::Find(self->m_items[i], kIconSize, window, kIconKnown, &icon);
                self->m_drawn[i] = icon;
                if (icon)
                    ::DrawIconEx(dc, 0, static_cast<int>(i) * kIconSize, icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
            }
            ::EndPaint(window, &paint);
            ++self->m_paints;
            return 0;
        }
        if (self && message == kIconKnown)
        {
            ++self->m_notices;
            ::InvalidateRect(window, nullptr, TRUE);
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    std::vector<CCommandItem> m_items;
    std::vector<bool> m_known;
    std::vector<HICON> m_drawn;
    int m_notices = 0;
    int m_paints = 0;
    HWND m_window = nullptr;
};

// Handles this thread's messages until `done` says so, for at most about `looks` times 2 ms
// (ten seconds unless told).
template <class TDone>
bool PumpUntil(TDone done, int looks = 5000)
{
    for (int i = 0; i < looks; ++i)
    {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
        if (done())
            return true;
        ::Sleep(2);
    }
    return false;
}

size_t ThreadsOfThisProcess()
{
    const CHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    size_t count = 0;
    for (BOOL more = ::Thread32First(snapshot.Get(), &entry); more; more = ::Thread32Next(snapshot.Get(), &entry))
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId())
            ++count;
    return count;
}

// Waits for the entry's picture without a window, as a test can.
HICON Wait(const CCommandItem& item, int size = kIconSize)
{
    HICON icon = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return IconCache::Find(item, size, nullptr, 0, &icon); }));
    return icon;
}

// The width of an icon's pictures, in pixels; 0 for none.
int IconWidth(HICON icon)
{
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info))
        return 0;
    const CBitmapHandle mask(info.hbmMask), colour(info.hbmColor);
    BITMAP bitmap{};
    return ::GetObjectW(info.hbmMask, sizeof(bitmap), &bitmap) ? bitmap.bmWidth : 0;
}

std::vector<CCommandItem> MixedEntries()
{
    return {
        CCommandItem(L"Program", L"C:\\windows\\system32\\notepad.exe /a"),
        CCommandItem(L"Folder", L"C:\\windows\\system32"),
        CCommandItem(L"Document", L"C:\\windows\\win.ini"),
        CCommandItem(L"Missing", TestFolder() + L"\\absent-tool.exe"),
        CCommandItem(L"Bare", L"notepad.exe"),
        CCommandItem::Separator(L"Title"),
    };
}

}  // namespace

// While the disk does not answer, the page paints whole at once, with no picture for what is
// not known, and its own thread never asks the file system. Once it answers, every entry's
// picture arrives and the page draws it.
TEST(IconCache, APagePaintsBeforeSlowAnswersAndThenGetsEveryPicture)
{
    IconCache::Shutdown();
    const std::vector<CCommandItem> entries = MixedEntries();
    CSlowFileSystem slow;
    CIconPage page(entries);
    ASSERT_TRUE(PumpUntil([&] { return page.PaintedWhole(); }));
    ASSERT_TRUE(CSlowFileSystem::WaitForACall()) << "the worker waits on the disk";
    for (size_t i = 0; i + 1 < entries.size(); ++i)
        EXPECT_FALSE(page.Known(i)) << "entry " << i << " is not known yet";
    EXPECT_TRUE(page.Known(entries.size() - 1)) << "a separator has no picture to wait for";
    EXPECT_FALSE(CSlowFileSystem::AskedFrom(::GetCurrentThreadId())) << "the window's thread never asks";

    slow.LetGo();
    ASSERT_TRUE(PumpUntil([&] { return page.AllKnown() && page.PaintedWhole(); }));
    EXPECT_GE(page.Notices(), 1);
    EXPECT_FALSE(CSlowFileSystem::AskedFrom(::GetCurrentThreadId()));
    const HICON cross = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MISSING_TARGET));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(::testing::PrintToString(i));
        const bool missing = entries[i].Name() == L"Missing";
        EXPECT_EQ(page.Drawn(i) == cross, missing);
        const bool separator = entries[i].m_kind == SeparatorItem;
        EXPECT_EQ(IconWidth(page.Drawn(i)), separator ? 0 : kIconSize) << "a whole icon, or none for a separator";
    }
    EXPECT_NE(page.Drawn(0), nullptr);
    EXPECT_EQ(page.Drawn(0), page.Drawn(4)) << "a program named bare and by its path: one picture";
}

// The worker takes the most recently asked first: a page shows what it was asked for last.
TEST(IconCache, TheMostRecentlyAskedIsFetchedFirst)
{
    IconCache::Shutdown();
    const std::wstring folder = TestFolder();
    const std::vector<std::wstring> paths = {folder + L"\\first.txt", folder + L"\\second.txt",
                                             folder + L"\\third.txt", folder + L"\\fourth.txt"};
    CSlowFileSystem slow;
    HICON icon = nullptr;
    EXPECT_FALSE(IconCache::Find(CCommandItem(L"b", paths[0]), kIconSize, nullptr, 0, &icon));
    ASSERT_TRUE(CSlowFileSystem::WaitForACall());
    for (size_t i = 1; i < paths.size(); ++i)
        EXPECT_FALSE(IconCache::Find(CCommandItem(L"b", paths[i]), kIconSize, nullptr, 0, &icon));
    // Asked again: it comes to the front.
    EXPECT_FALSE(IconCache::Find(CCommandItem(L"b", paths[1]), kIconSize, nullptr, 0, &icon));
    slow.LetGo();
    for (const std::wstring& path : paths)
        Wait(CCommandItem(L"b", path));
    std::vector<std::wstring> order;
    for (const CSlowFileSystem::Call& call : CSlowFileSystem::CallsSoFar())
        if (std::find(order.begin(), order.end(), call.path) == order.end())
            order.push_back(call.path);
    EXPECT_EQ(order, (std::vector<std::wstring>{paths[0], paths[1], paths[3], paths[2]}));
}

// Asked again while the worker fetches it, as a page that paints again meanwhile asks, an entry
// is fetched once: a second fetch would ask the slow disk again, and its later answer would
// replace the first (a document deleted meanwhile would lose its picture).
TEST(IconCache, AnEntryAskedAgainWhileItIsFetchedIsFetchedOnce)
{
    IconCache::Shutdown();
    const CCommandItem again(L"b", TestFolder() + L"\\asked-again.txt");
    // Asked before the other is asked again, so fetched after a second fetch of it would be.
    const CCommandItem once(L"b", TestFolder() + L"\\asked-once.txt");
    // The disk's answers about the named file.
    const auto checksOf = [](const wchar_t* name) {
        const std::vector<CSlowFileSystem::Call> calls = CSlowFileSystem::CallsSoFar();
        return std::count_if(calls.begin(), calls.end(),
                             [&](const CSlowFileSystem::Call& call) { return call.path.find(name) != std::wstring::npos; });
    };
    CSlowFileSystem slow;
    HICON icon = nullptr;
    EXPECT_FALSE(IconCache::Find(again, kIconSize, nullptr, 0, &icon));
    ASSERT_TRUE(CSlowFileSystem::WaitForACall());
    EXPECT_FALSE(IconCache::Find(once, kIconSize, nullptr, 0, &icon));
    for (int paint = 0; paint < 3; ++paint)
        EXPECT_FALSE(IconCache::Find(again, kIconSize, nullptr, 0, &icon));
    slow.LetGo();
    Wait(once);
    EXPECT_GT(checksOf(L"asked-once.txt"), 0);
    EXPECT_EQ(checksOf(L"asked-again.txt"), checksOf(L"asked-once.txt"));
}

// What was looked for is known without asking again: the menu reads it.
TEST(IconCache, TargetsAreKnownOnceLookedFor)
{
    IconCache::Shutdown();
    const CCommandItem program(L"b", L"notepad.exe -x");
    const CCommandItem missing(L"b", TestFolder() + L"\\absent.txt");
    std::wstring target = L"unchanged?";
    EXPECT_FALSE(IconCache::KnownTarget(program, &target));
    EXPECT_FALSE(IconCache::KnownTarget(missing, &target));
    EXPECT_TRUE(IconCache::KnownTarget(CCommandItem(L"b", L"https://example.org/"), &target));
    EXPECT_EQ(target, L"") << "an address has no file";
    Wait(program);
    Wait(missing);
    ASSERT_TRUE(IconCache::KnownTarget(program, &target));
    EXPECT_EQ(target, program.TargetPath());
    EXPECT_NE(target, L"");
    ASSERT_TRUE(IconCache::KnownTarget(missing, &target));
    EXPECT_EQ(target, L"");
}

// The worker starts with the first request and ends with the cache, its icons released; a
// window that asked and went before the answer came is no trouble, nor is a disk that has not
// answered when the worker is ended.
TEST(IconCache, TheWorkerStartsWhenAskedAndEndsCleanly)
{
    IconCache::Shutdown();
    ::Sleep(100);
    const size_t threads = ThreadsOfThisProcess();
    const long icons = HandleCounts::User();
    {
        CSlowFileSystem slow;
        CIconPage page(MixedEntries());
        ASSERT_TRUE(PumpUntil([&] { return page.PaintedWhole(); }));
        EXPECT_EQ(ThreadsOfThisProcess(), threads + 1) << "one worker";
        ASSERT_TRUE(CSlowFileSystem::WaitForACall());
        page.Destroy();
        slow.LetGo();
        Wait(MixedEntries()[0]);
        EXPECT_GT(HandleCounts::User(), icons);
        IconCache::Shutdown();
        // A fetch still in progress (the page asked for more) is finished first.
        EXPECT_TRUE(PumpUntil([&] { return ThreadsOfThisProcess() == threads; })) << "no worker left";
        EXPECT_EQ(HandleCounts::User(), icons) << "every icon released";
    }
    {
        CSlowFileSystem slow;
        HICON icon = nullptr;
        EXPECT_FALSE(IconCache::Find(CCommandItem(L"b", TestFolder() + L"\\late.txt"), kIconSize, nullptr, 0, &icon));
        ASSERT_TRUE(CSlowFileSystem::WaitForACall());
        IconCache::Shutdown();  // the worker still waits on the disk
    }
    EXPECT_TRUE(PumpUntil([&] { return ThreadsOfThisProcess() == threads; })) << "it ends once the disk answers";
    EXPECT_EQ(HandleCounts::User(), icons);
}

// Held, as while the window paints for the first time, requests wait and no worker starts; let
// go, the worker starts for what is waiting and every picture arrives.
TEST(IconCache, AHeldWorkerStartsOnceLetGo)
{
    IconCache::Shutdown();
    ::Sleep(100);
    const size_t threads = ThreadsOfThisProcess();
    struct CHeld
    {
        CHeld() { IconCache::HoldWorker(true); }
        ~CHeld() { IconCache::HoldWorker(false); }
    } held;
    CIconPage page(MixedEntries());
    ASSERT_TRUE(PumpUntil([&] { return page.PaintedWhole(); }));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(ThreadsOfThisProcess(), threads) << "no worker while held";
    EXPECT_EQ(page.Notices(), 0);
    EXPECT_FALSE(page.Known(0));

    IconCache::HoldWorker(false);
    ASSERT_TRUE(PumpUntil([&] { return page.AllKnown() && page.PaintedWhole(); }));
    EXPECT_EQ(ThreadsOfThisProcess(), threads + 1) << "one worker";
    EXPECT_NE(page.Drawn(0), nullptr);
    IconCache::Shutdown();
}

// Hard links to one program: as many distinct program files as wanted, each its own picture.
class CProgramLinks
{
public:
    explicit CProgramLinks(size_t count) : m_folder(TestFolder() + L"\\icon-links")
    {
        ::CreateDirectoryW(m_folder.c_str(), nullptr);
        for (size_t i = 0; i < count; ++i)
        {
            m_paths.push_back(m_folder + L"\\tool-" + std::to_wstring(i) + L".exe");
            ::CreateHardLinkW(m_paths.back().c_str(), L"C:\\windows\\notepad.exe", nullptr);
        }
    }
    ~CProgramLinks()
    {
        for (const std::wstring& path : m_paths)
            ::DeleteFileW(path.c_str());
        ::RemoveDirectoryW(m_folder.c_str());
    }
    CCommandItem Entry(size_t i) const { return CCommandItem(L"b", m_paths[i]); }
    size_t Count() const { return m_paths.size(); }

private:
    std::wstring m_folder;
    std::vector<std::wstring> m_paths;
};

// Past the bound of distinct pictures the least recently drawn goes, and is fetched again when
// drawn; one drawn again lately stays.
TEST(IconCache, PastTheBoundTheLeastRecentlyDrawnGo)
{
    constexpr size_t kBound = 500;  // the cache's
    IconCache::Shutdown();
    const long icons = HandleCounts::User();
    const CProgramLinks programs(kBound + 20);
    HICON icon = nullptr;
    for (size_t i = 0; i < programs.Count(); ++i)
    {
        Wait(programs.Entry(i));
        if (i == kBound - 10)
        {
            ASSERT_TRUE(IconCache::Find(programs.Entry(0), kIconSize, nullptr, 0, &icon)) << "drawn again";
        }
    }
    EXPECT_TRUE(IconCache::Find(programs.Entry(programs.Count() - 1), kIconSize, nullptr, 0, &icon));
    EXPECT_LE(HandleCounts::User() - icons, static_cast<long>(kBound));
    EXPECT_GE(HandleCounts::User() - icons, static_cast<long>(kBound) - 1);
    EXPECT_TRUE(IconCache::Find(programs.Entry(0), kIconSize, nullptr, 0, &icon)) << "drawn lately: kept";
    EXPECT_FALSE(IconCache::Find(programs.Entry(1), kIconSize, nullptr, 0, &icon)) << "the least recently drawn";
    const HICON again = Wait(programs.Entry(1));
    ICONINFO info{};
    EXPECT_TRUE(again && ::GetIconInfo(again, &info)) << "fetched again, whole";
    CBitmapHandle mask(info.hbmMask), colour(info.hbmColor);
    IconCache::Shutdown();
    EXPECT_EQ(HandleCounts::User(), icons);
}

// After a reload, the pictures of entries the new file does not hold are released; those it
// still holds stay known.
TEST(IconCache, AfterAReloadWhatNoPageNeedsIsReleased)
{
    IconCache::Shutdown();
    const long icons = HandleCounts::User();
    const CCommandItem kept(L"Notepad", L"C:\\windows\\notepad.exe");
    const std::vector<CCommandItem> dropped = {CCommandItem(L"Editor", L"C:\\windows\\regedit.exe"),
                                               CCommandItem(L"Notes", L"C:\\windows\\win.ini")};
    const HICON keptIcon = Wait(kept);
    for (const CCommandItem& item : dropped)
        Wait(item);
    EXPECT_EQ(HandleCounts::User(), icons + 3);

    const configtest::CTempFile file("<T><CommandPage name='P'><B name='Same' cmd='c:/Windows/Notepad.exe -x'/>"
                                     "</CommandPage></T>");
    IconCache::KeepOnly(CConfig(file.Path()));
    EXPECT_EQ(HandleCounts::User(), icons + 1);
    HICON icon = nullptr;
    EXPECT_TRUE(IconCache::Find(kept, kIconSize, nullptr, 0, &icon));
    EXPECT_EQ(icon, keptIcon);
    std::wstring target;
    for (const CCommandItem& item : dropped)
    {
        EXPECT_FALSE(IconCache::KnownTarget(item, &target)) << "forgotten";
        EXPECT_FALSE(IconCache::Find(item, kIconSize, nullptr, 0, &icon)) << "fetched again when drawn";
    }
    for (const CCommandItem& item : dropped)
        Wait(item);
    EXPECT_EQ(HandleCounts::User(), icons + 3);
    IconCache::Shutdown();
}

// Every kind of picture comes at the size asked for (a button's icon at 96, 120, 144 and 192
// DPI), one picture per size.
TEST(IconCache, PicturesComeAtTheSizeAsked)
{
    IconCache::Shutdown();
    const HICON cross = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MISSING_TARGET));
    const CCommandItem entries[] = {
        CCommandItem(L"Program", L"C:\\windows\\notepad.exe"),
        CCommandItem(L"Folder", L"C:\\windows"),
        CCommandItem(L"Document", L"C:\\windows\\win.ini"),
        CCommandItem(L"Missing", TestFolder() + L"\\absent.exe"),
        CCommandItem(L"Editor", L"C:\\windows\\regedit.exe"),
    };
    for (const CCommandItem& entry : entries)
    {
        std::vector<HICON> icons;
        for (int size : {32, 40, 48, 64})
        {
            SCOPED_TRACE(::testing::PrintToString(std::wstring(entry.Name())) + " at " + std::to_string(size));
            const HICON icon = Wait(entry, size);
            EXPECT_EQ(IconWidth(icon), size);
            EXPECT_EQ(icon == cross, size == 32 && entry.Name() == L"Missing");
            EXPECT_EQ(std::find(icons.begin(), icons.end(), icon), icons.end()) << "one picture per size";
            icons.push_back(icon);
        }
    }
    IconCache::Shutdown();
}

// Stands in for the file system and, on the first call from a thread other than the test's,
// makes a window there, as an icon handler or COM may make one on the icon worker.
class CWindowOnTheWorker
{
public:
    CWindowOnTheWorker() : m_scope(&Attributes)
    {
        TestThread() = ::GetCurrentThreadId();
        Made() = nullptr;
    }
    static HWND Window() { return Made(); }

private:
    static DWORD WINAPI Attributes(LPCWSTR path)
    {
        if (::GetCurrentThreadId() != TestThread() && !Made())
            Made() = ::CreateWindowExW(0, L"STATIC", L"made on the worker", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       ::GetModuleHandleW(nullptr), nullptr);
        return ::GetFileAttributesW(path);
    }
    static DWORD& TestThread()
    {
        static DWORD thread = 0;
        return thread;
    }
    static HWND& Made()
    {
        static HWND made = nullptr;
        return made;
    }

    CFileAttributesScope m_scope;
};

// A window made on the worker answers what is sent to it, as every window must for a broadcast
// (a changed setting, DDE at a launch) to return: the worker handles its thread's messages
// while it waits for work and between fetches.
TEST(IconCache, AWindowOnTheWorkerAnswersWhatIsSentToIt)
{
    IconCache::Shutdown();
    const CWindowOnTheWorker seam;
    Wait(CCommandItem(L"b", L"C:\\windows\\win.ini"));
    const HWND window = CWindowOnTheWorker::Window();
    ASSERT_NE(window, nullptr);
    for (const wchar_t* entry : {L"", L"C:\\windows\\notepad.exe"})
    {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(entry)));
        if (*entry)
            Wait(CCommandItem(L"b", entry));  // a fetch between, then waiting again
        DWORD_PTR result = 0;
        EXPECT_NE(::SendMessageTimeoutW(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                                        SMTO_NORMAL, 5000, &result),
                  0)
            << "the worker's window did not answer";
    }
    IconCache::Shutdown();
}
