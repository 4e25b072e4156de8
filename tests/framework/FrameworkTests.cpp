#include <gtest/gtest.h>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "framework/AppModule.h"
#include "framework/BufferedPaint.h"
#include "framework/Characters.h"
#include "framework/FillSolid.h"
#include "framework/FilledText.h"
#include "framework/FullPath.h"
#include "framework/ComObject.h"
#include "framework/Handles.h"
#include "framework/MessageLoop.h"
#include "framework/NumberText.h"
#include "framework/ResultException.h"
#include "framework/WindowImpl.h"
#include "res/resource.h"

namespace
{
const UINT kThrowStd = WM_APP + 1;
const UINT kThrowResult = WM_APP + 2;
const UINT kQuit = WM_APP + 3;

// Registers the loop with the module for the test's duration.
struct LoopScope
{
    CMessageLoop loop;
    LoopScope() { g_module.AddMessageLoop(&loop); }
    ~LoopScope() { g_module.RemoveMessageLoop(); }
};

class CProbeWindow : public CWindowImpl<CProbeWindow>
{
public:
    std::vector<UINT> seen;

    BEGIN_MSG_MAP(CProbeWindow)
        MESSAGE_HANDLER(kThrowStd, OnThrowStd)
        MESSAGE_HANDLER(kThrowResult, OnThrowResult)
        MESSAGE_HANDLER(kQuit, OnQuit)
        MESSAGE_HANDLER(WM_USER, OnUser)
    END_MSG_MAP()

    LRESULT OnThrowStd(UINT, WPARAM, LPARAM, BOOL&) { throw std::runtime_error("from a window procedure"); }
    LRESULT OnThrowResult(UINT, WPARAM, LPARAM, BOOL&) { throw CAtlException(E_FAIL); }
    LRESULT OnQuit(UINT, WPARAM wParam, LPARAM, BOOL&) { ::PostQuitMessage(static_cast<int>(wParam)); return 0; }
    LRESULT OnUser(UINT message, WPARAM, LPARAM, BOOL&) { seen.push_back(message); return 42; }
};

HWND CreateTopLevel(CProbeWindow& window)
{
    RECT rect{0, 0, 200, 100};
    return window.Create(nullptr, rect, L"probe", WS_OVERLAPPEDWINDOW, 0, 0);
}

struct CountingIdle : CIdleHandler
{
    std::vector<int>* log;
    int id;
    CountingIdle(std::vector<int>* log, int id) : log(log), id(id) {}
    BOOL OnIdle() override { log->push_back(id); return FALSE; }
};

struct RecordingFilter : CMessageFilter
{
    std::vector<int>* log;
    int id;
    bool consume;
    RecordingFilter(std::vector<int>* log, int id, bool consume) : log(log), id(id), consume(consume) {}
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message != WM_USER)
            return FALSE;
        log->push_back(id);
        return consume;
    }
};
}

namespace
{
// The last idle handler: on its first call posts `message`, on its second ends the loop. When
// `message` does not start a new idle period, a worker ends the loop a little later.
struct ScriptedIdle : CIdleHandler
{
    std::vector<int>* log;
    HWND window;
    UINT message;
    int calls = 0;
    HANDLE worker = nullptr;
    ScriptedIdle(std::vector<int>* log, HWND window, UINT message) : log(log), window(window), message(message) {}
    ~ScriptedIdle() { if (worker) { ::WaitForSingleObject(worker, INFINITE); ::CloseHandle(worker); } }
    BOOL OnIdle() override
    {
        log->push_back(2);
        if (++calls == 1)
        {
            ::PostMessageW(window, message, 0, 0);
            worker = ::CreateThread(nullptr, 0, [](void* target) -> DWORD {
                ::Sleep(500);
                ::PostMessageW(static_cast<HWND>(target), kQuit, 0, 0);
                return 0;
            }, window, 0, nullptr);
        }
        return FALSE;
    }
};
}

TEST(MessageLoop, IdleHandlersRunOncePerIdlePeriodInRegistrationOrder)
{
    struct Case { const char* name; UINT posted; std::vector<int> expected; } cases[] = {
        {"an ordinary message starts a new idle period", WM_USER, {1, 2, 1, 2}},
        {"a mouse move does not", WM_MOUSEMOVE, {1, 2}},
        {"nor does a paint request", WM_PAINT, {1, 2}},
    };
    for (const Case& c : cases)
    {
        LoopScope scope;
        CProbeWindow window;
        ASSERT_TRUE(CreateTopLevel(window));
        std::vector<int> log;
        CountingIdle first(&log, 1);
        {
            ScriptedIdle second(&log, window, c.posted);
            scope.loop.AddIdleHandler(&first);
            scope.loop.AddIdleHandler(&second);
            scope.loop.Run();
        }
        EXPECT_EQ(c.expected, log) << c.name;
        window.DestroyWindow();
    }
}

TEST(MessageLoop, FiltersAreAskedNewestFirstAndAConsumedMessageIsNotDispatched)
{
    LoopScope scope;
    CProbeWindow window;
    ASSERT_TRUE(CreateTopLevel(window));
    std::vector<int> log;
    RecordingFilter older(&log, 1, false), newer(&log, 2, false), consuming(&log, 3, true);

    scope.loop.AddMessageFilter(&older);
    scope.loop.AddMessageFilter(&newer);
    window.PostMessage(WM_USER);
    window.PostMessage(kQuit, 0);
    scope.loop.Run();
    EXPECT_EQ((std::vector<int>{2, 1}), log);
    EXPECT_EQ(1u, window.seen.size());

    log.clear();
    scope.loop.AddMessageFilter(&consuming);
    window.PostMessage(WM_USER);
    window.PostMessage(kQuit, 0);
    scope.loop.Run();
    EXPECT_EQ((std::vector<int>{3}), log);
    EXPECT_EQ(1u, window.seen.size()) << "a consumed message must not reach the window";
    window.DestroyWindow();
}

TEST(MessageLoop, IdleMessages)
{
    struct Case { UINT message; BOOL startsIdle; } cases[] = {
        {WM_MOUSEMOVE, FALSE}, {WM_NCMOUSEMOVE, FALSE}, {WM_PAINT, FALSE}, {0x0118, FALSE},
        {WM_USER, TRUE}, {WM_KEYDOWN, TRUE}, {WM_LBUTTONDOWN, TRUE}, {WM_TIMER, TRUE},
    };
    for (const Case& c : cases)
    {
        MSG msg{};
        msg.message = c.message;
        EXPECT_EQ(c.startsIdle, CMessageLoop::IsIdleMessage(msg)) << "message " << c.message;
    }
}

TEST(WindowProcedureBoundary, StandardExceptionReachesTheLoopsCaller)
{
    LoopScope scope;
    CProbeWindow window;
    ASSERT_TRUE(CreateTopLevel(window));
    window.PostMessage(kThrowStd);
    try
    {
        scope.loop.Run();
        FAIL() << "the exception was swallowed";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ("from a window procedure", error.what());
    }
    EXPECT_FALSE(PendingException::Any());
    window.DestroyWindow();
}

TEST(WindowProcedureBoundary, ResultExceptionKeepsItsTypeAndCode)
{
    LoopScope scope;
    CProbeWindow window;
    ASSERT_TRUE(CreateTopLevel(window));
    window.PostMessage(kThrowResult);
    try
    {
        scope.loop.Run();
        FAIL() << "the exception was swallowed";
    }
    catch (const CAtlException& error)
    {
        EXPECT_EQ(E_FAIL, error.m_hr);
    }
    window.DestroyWindow();
}

TEST(WindowProcedureBoundary, SentMessageThrowingDoesNotUnwindThroughTheSystem)
{
    CProbeWindow window;
    ASSERT_TRUE(CreateTopLevel(window));
    // SendMessage calls the procedure through the system; the exception is parked instead.
    window.SendMessage(kThrowStd);
    EXPECT_TRUE(PendingException::Any());
    // While it is pending our handlers stand aside: the default procedure answers.
    EXPECT_EQ(0, window.SendMessage(WM_USER));
    EXPECT_THROW(PendingException::RethrowIfAny(), std::runtime_error);
    EXPECT_EQ(42, window.SendMessage(WM_USER));
    window.DestroyWindow();
}

namespace
{
class CThrowingDialog : public CDialogImpl<CThrowingDialog>
{
public:
    enum { IDD = IDD_MAINDLG };
    BEGIN_MSG_MAP(CThrowingDialog)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    END_MSG_MAP()
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) { throw std::runtime_error("init failed"); }
};

class CPlainDialog : public CDialogImpl<CPlainDialog>
{
public:
    enum { IDD = IDD_MAINDLG };
    bool initialised = false;
    bool finalMessage = false;
    BEGIN_MSG_MAP(CPlainDialog)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    END_MSG_MAP()
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) { initialised = true; return TRUE; }
    void OnFinalMessage(HWND) override { finalMessage = true; }
};
}

TEST(DialogImpl, CreateDeliversInitDialogBeforeReturning)
{
    CPlainDialog dialog;
    HWND window = dialog.Create(nullptr);
    ASSERT_TRUE(window);
    EXPECT_TRUE(dialog.initialised);
    EXPECT_EQ(window, dialog.m_hWnd);
    dialog.DestroyWindow();
    EXPECT_TRUE(dialog.finalMessage);
    EXPECT_EQ(nullptr, dialog.m_hWnd);
}

TEST(DialogImpl, ExceptionDuringInitialisationLeavesCreateAndTheWindowIsGone)
{
    CThrowingDialog dialog;
    EXPECT_THROW(dialog.Create(nullptr), std::runtime_error);
    EXPECT_EQ(nullptr, dialog.m_hWnd);
    EXPECT_FALSE(PendingException::Any());
}

TEST(WindowImpl, SubclassedWindowKeepsItsOwnProcedureForTheRest)
{
    HWND parent = ::CreateWindowExW(0, L"STATIC", L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                    nullptr, nullptr, nullptr);
    HWND label = ::CreateWindowExW(0, L"STATIC", L"text", WS_CHILD, 0, 0, 50, 20, parent, nullptr, nullptr, nullptr);
    {
        CProbeWindow probe;
        ASSERT_TRUE(probe.SubclassWindow(label));
        EXPECT_EQ(42, ::SendMessageW(label, WM_USER, 0, 0));
        wchar_t text[16] = {};
        ::GetWindowTextW(label, text, 16);
        EXPECT_STREQ(L"text", text) << "the static control's own procedure answers WM_GETTEXT";
    }
    // The object is gone; the control works as before.
    wchar_t text[16] = {};
    ::GetWindowTextW(label, text, 16);
    EXPECT_STREQ(L"text", text);
    ::DestroyWindow(parent);
}

TEST(WindowImpl, AWindowWhoseUserDataIsTakenIsNotSubclassed)
{
    HWND label = ::CreateWindowExW(0, L"STATIC", L"text", WS_OVERLAPPED, 0, 0, 50, 20, nullptr, nullptr, nullptr,
                                   nullptr);
    ::SetWindowLongPtrW(label, GWLP_USERDATA, 1234);
    {
        CProbeWindow probe;
        EXPECT_FALSE(probe.SubclassWindow(label));
        EXPECT_EQ(nullptr, probe.m_hWnd);
        EXPECT_EQ(0, ::SendMessageW(label, WM_USER, 0, 0)) << "our table must not answer";
    }
    EXPECT_EQ(1234, ::GetWindowLongPtrW(label, GWLP_USERDATA)) << "the maker's data must stay";
    ::DestroyWindow(label);
}

TEST(WindowImpl, CenterWindowCentresOverAWindowOrTheWorkAreaAndStaysInside)
{
    CProbeWindow window, under;
    ASSERT_TRUE(CreateTopLevel(window));
    ASSERT_TRUE(CreateTopLevel(under));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;

    struct Case
    {
        const char* name;
        int width, height;
        RECT over;  // empty: the work area
    } cases[] = {
        {"small", 301, 201, {}},
        {"wider and taller than the work area", work.right - work.left + 100, work.bottom - work.top + 60, {}},
        {"over a window", 301, 201, {work.left + 40, work.top + 30, work.left + 640, work.top + 530}},
        {"over a window half off the work area's left and bottom", 301, 201,
         {work.left - 500, work.bottom - 100, work.left + 100, work.bottom + 400}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool over = !::IsRectEmpty(&c.over);
        if (over)
            ::MoveWindow(under, c.over.left, c.over.top, c.over.right - c.over.left, c.over.bottom - c.over.top, FALSE);
        ::SetWindowPos(window, nullptr, 5, 5, c.width, c.height, SWP_NOZORDER | SWP_NOACTIVATE);
        RECT before{};
        window.GetWindowRect(&before);
        ASSERT_TRUE(window.CenterWindow(over ? under.m_hWnd : nullptr));
        RECT after{};
        window.GetWindowRect(&after);
        const RECT& centre = over ? c.over : work;
        const LONG width = before.right - before.left, height = before.bottom - before.top;
        LONG left = (centre.left + centre.right) / 2 - width / 2;
        LONG top = (centre.top + centre.bottom) / 2 - height / 2;
        if (left + width > work.right) left = work.right - width;
        if (left < work.left) left = work.left;
        if (top + height > work.bottom) top = work.bottom - height;
        if (top < work.top) top = work.top;
        EXPECT_EQ(left, after.left);
        EXPECT_EQ(top, after.top);
        EXPECT_EQ(width, after.right - after.left);
    }
    under.DestroyWindow();
    window.DestroyWindow();
}

namespace
{
// Rows of changing colours and a line across the whole window, whatever rectangle is asked for:
// a part painted out of place, twice or not at all shows in the pixels.
class CStripedWindow : public CBufferedPaintWindowImpl<CStripedWindow>
{
public:
    BEGIN_MSG_MAP(CStripedWindow)
        CHAIN_MSG_MAP(CBufferedPaintWindowImpl<CStripedWindow>)
    END_MSG_MAP()

    void DoPaint(HDC dc, const RECT& rect)
    {
        ++paints;
        Draw(dc, rect);
    }
    static void Draw(HDC dc, const RECT& rect)
    {
        for (LONG y = rect.top; y < rect.bottom; ++y)
            FillSolid(dc, RECT{rect.left, y, rect.right, y + 1}, RGB(y * 7 % 256, y * 13 % 256, 128));
        ::MoveToEx(dc, 0, 0, nullptr);
        ::LineTo(dc, 600, 700);
    }
    int paints = 0;
};

std::vector<DWORD> Pixels(HDC source, int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const CMemoryDC memory(source);
    const CBitmapHandle bitmap(::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const CSelectObject select(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    ::GdiFlush();
    const DWORD* begin = static_cast<const DWORD*>(bits);
    return std::vector<DWORD>(begin, begin + width * height);
}
}

// A window painted whole through buffers of a bounded size, band by band, looks as one painted
// at once.
TEST(BufferedPaint, AWindowPaintedInBandsLooksAsOnePaintedAtOnce)
{
    constexpr int kWidth = 600, kHeight = 700;
    CStripedWindow window;
    ASSERT_TRUE(window.Create(nullptr, RECT{0, 0, kWidth, kHeight}, L"stripes", WS_POPUP | WS_VISIBLE,
                              WS_EX_TOOLWINDOW | WS_EX_TOPMOST));
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    if (BufferedPaint::Available())
    {
        EXPECT_GT(window.paints, 1) << "a window of this size is painted in more than one band";
    }

    const HDC screen = ::GetDC(window);
    const std::vector<DWORD> painted = Pixels(screen, kWidth, kHeight);
    const CMemoryDC expected(screen);
    const CBitmapHandle bitmap(::CreateCompatibleBitmap(screen, kWidth, kHeight));
    ::ReleaseDC(window, screen);
    {
        const CSelectObject select(expected, bitmap);
        CStripedWindow::Draw(expected, RECT{0, 0, kWidth, kHeight});
        EXPECT_TRUE(painted == Pixels(expected, kWidth, kHeight));
    }
    window.DestroyWindow();
}

TEST(UniqueHandle, FreesEachHandleOnceWhetherMovedResetOrGivenUp)
{
    const HMENU first = ::CreatePopupMenu();
    const HMENU second = ::CreatePopupMenu();
    HMENU kept = nullptr;
    {
        CMenuHandle owner(first);
        CMenuHandle moved(std::move(owner));
        EXPECT_FALSE(owner);
        EXPECT_EQ(first, moved.Get());
        moved = CMenuHandle(second);
        EXPECT_FALSE(::IsMenu(first)) << "the replaced handle is freed";
        EXPECT_TRUE(::IsMenu(second));

        CMenuHandle given(::CreatePopupMenu());
        kept = given.Detach();
    }
    EXPECT_FALSE(::IsMenu(second)) << "freed when its owner leaves scope";
    EXPECT_TRUE(::IsMenu(kept)) << "a handle given up is not freed";
    ::DestroyMenu(kept);
}

TEST(UniqueHandle, CountedKindsKeepTheLiveCountThroughMovesResetsAndDetach)
{
    const long baseline = HandleCounts::Gdi();
    {
        CBrushHandle brush(::CreateSolidBrush(RGB(1, 2, 3)));
        EXPECT_EQ(baseline + 1, HandleCounts::Gdi());
        CBrushHandle moved(std::move(brush));
        EXPECT_EQ(baseline + 1, HandleCounts::Gdi()) << "a move keeps one live object";
        moved.Reset(::CreateSolidBrush(RGB(4, 5, 6)));
        EXPECT_EQ(baseline + 1, HandleCounts::Gdi()) << "a reset frees the old one";
        ::DeleteObject(moved.Detach());
        EXPECT_EQ(baseline, HandleCounts::Gdi()) << "a handle given up is no longer ours";
        moved.Reset(::CreateSolidBrush(RGB(7, 8, 9)));
    }
    EXPECT_EQ(baseline, HandleCounts::Gdi());
}

TEST(RegKey, ClosesItsKeyOnceWhetherMovedReopenedOrLeavingScope)
{
    const wchar_t kPath[] = L"Software\\Quenby Works\\Tolvane framework test";
    HKEY first = nullptr;
    HKEY second = nullptr;
    {
        CRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, kPath, KEY_READ | KEY_WRITE));
        first = key;
        ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, kPath, KEY_READ));
        second = key;
        EXPECT_EQ(ERROR_INVALID_HANDLE, ::RegQueryInfoKeyW(first, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                            nullptr, nullptr, nullptr, nullptr, nullptr))
            << "opening again closes the key held before";
        CRegKey moved(std::move(key));
        EXPECT_FALSE(key);
        EXPECT_EQ(second, moved.Get());
        EXPECT_NE(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, L"Software\\Quenby Works\\no such key", KEY_READ));
        EXPECT_FALSE(key) << "a key that cannot be opened leaves the owner empty";
    }
    EXPECT_EQ(ERROR_INVALID_HANDLE, ::RegQueryInfoKeyW(second, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr, nullptr, nullptr))
        << "closed when its owner leaves scope";
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kPath);
}

// A thread already in the multithreaded apartment stays there after a single-threaded
// initialisation was refused and its owner left.
TEST(ComInit, OnlyAnInitialisationThatSucceededIsUndone)
{
    std::thread([] {
        ASSERT_EQ(S_OK, ::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        {
            CComInit refused;
        }
        EXPECT_EQ(S_FALSE, ::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) << "the thread's own initialisation stays";
        ::CoUninitialize();
        ::CoUninitialize();
    }).join();
}

// Every convention of the system's buffer-filling calls, with a text longer than the first buffer.
TEST(FilledText, GrowsUntilTheWholeTextFits)
{
    const std::wstring text(700, L'x');
    const auto copy = [&](wchar_t* buffer, size_t length) {
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), buffer);
        buffer[length] = L'\0';
    };
    int calls = 0;
    const auto needsSize = [&](wchar_t* buffer, DWORD size) -> DWORD {
        ++calls;
        if (size <= text.size())
            return static_cast<DWORD>(text.size() + 1);
        copy(buffer, text.size());
        return static_cast<DWORD>(text.size());
    };
    const auto cutsText = [&](wchar_t* buffer, DWORD size) -> DWORD {
        const size_t length = std::min<size_t>(size, text.size());
        if (length == size)
            copy(buffer, length - 1);
        else
            copy(buffer, length);
        return static_cast<DWORD>(length);
    };
    EXPECT_EQ(text, FilledText(needsSize));
    EXPECT_EQ(2, calls) << "the size asked for is the size given";
    EXPECT_EQ(text, FilledText(cutsText));
    EXPECT_EQ(text, FilledText(cutsText, 1));
    EXPECT_EQ(L"", FilledText([](wchar_t*, DWORD) -> DWORD { return 0; })) << "a failure";
}

TEST(FullPath, EverySpellingOfAFileGivesItsWholeLongName)
{
    wchar_t folder[MAX_PATH] = {};
    ASSERT_GT(::GetTempPathW(MAX_PATH, folder), 0u);
    const std::wstring path = std::wstring(folder) + L"framework full path with a long name.txt";
    ASSERT_TRUE(CHandle(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)));
    const auto removeFile = ScopeExit([&] { ::DeleteFileW(path.c_str()); });
    const std::wstring expected = FilledText(
        [&](wchar_t* buffer, DWORD size) { return ::GetLongPathNameW(path.c_str(), buffer, size); });
    const std::wstring shortName = FilledText(
        [&](wchar_t* buffer, DWORD size) { return ::GetShortPathNameW(path.c_str(), buffer, size); });
    ASSERT_NE(std::wstring::npos, shortName.find(L'~')) << "the system gives the file a short name";

    wchar_t current[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(::SetCurrentDirectoryW(folder));
    const std::wstring relative = FullPath(L".\\framework full path with a long name.txt");
    ::SetCurrentDirectoryW(current);

    EXPECT_EQ(expected, FullPath(path));
    EXPECT_EQ(expected, FullPath(shortName)) << "the short name";
    EXPECT_EQ(expected, relative) << "from the current folder";
    EXPECT_EQ(L"C:\\no such folder\\file.xml", FullPath(L"C:\\no such folder\\.\\file.xml")) << "a file that does not exist";
    EXPECT_EQ(L"", FullPath(L"")) << "no path";
}

TEST(ScopeExit, RunsOnEveryWayOutUnlessDismissed)
{
    int runs = 0;
    {
        const auto undo = ScopeExit([&] { ++runs; });
    }
    EXPECT_EQ(1, runs) << "normal exit";
    try
    {
        const auto undo = ScopeExit([&] { ++runs; });
        throw std::runtime_error("leaving");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(2, runs) << "exit by an exception";
    {
        auto undo = ScopeExit([&] { ++runs; });
        undo.Dismiss();
    }
    EXPECT_EQ(2, runs) << "dismissed";
}

// Tells the COM base that callers may ask for IPersist of an IPersistStream.
template <>
struct ComBaseInterface<IPersistStream>
{
    using Type = IPersist;
};

namespace
{
class CComProbe : public CComObject<IPersistStream, IClassFactory>
{
public:
    explicit CComProbe(bool& destroyed) : m_destroyed(destroyed) {}
    ~CComProbe() override { m_destroyed = true; }

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    bool& m_destroyed;
};
}

TEST(ComObject, QueryInterfaceAnswersEachInterfaceAndTheOnesItDerivesFrom)
{
    bool destroyed = false;
    const CComPtr<CComProbe> probe = MakeComObject<CComProbe>(destroyed);
    void* const persist = static_cast<IPersistStream*>(probe.Get());
    void* const factory = static_cast<IClassFactory*>(probe.Get());
    struct Case
    {
        const char* name;
        const IID* iid;
        HRESULT expected;
        void* object;
    } const cases[] = {
        {"IUnknown is the first interface", &__uuidof(IUnknown), S_OK, persist},
        {"an implemented interface", &__uuidof(IPersistStream), S_OK, persist},
        {"the interface it derives from", &__uuidof(IPersist), S_OK, persist},
        {"the second interface", &__uuidof(IClassFactory), S_OK, factory},
        {"an interface not implemented", &__uuidof(IDispatch), E_NOINTERFACE, nullptr},
    };
    for (const Case& c : cases)
    {
        void* out = &destroyed;  // must be overwritten
        EXPECT_EQ(c.expected, probe->QueryInterface(*c.iid, &out)) << c.name;
        EXPECT_EQ(c.object, out) << c.name;
        // Ours, the one handed out if any, and this one.
        EXPECT_EQ(c.object ? 3u : 2u, probe->AddRef()) << c.name;
        probe->Release();
        if (c.object)
            probe->Release();
    }
    EXPECT_EQ(E_POINTER, probe->QueryInterface(__uuidof(IUnknown), nullptr));
    EXPECT_FALSE(destroyed);
}

TEST(ComObject, TheLastReleaseThroughAnyInterfaceDestroysTheObject)
{
    bool destroyed = false;
    CComPtr<CComProbe> probe = MakeComObject<CComProbe>(destroyed);
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, probe.QueryInterface(&factory));
    probe.Release();
    EXPECT_FALSE(destroyed) << "one reference left";
    factory.Release();
    EXPECT_TRUE(destroyed);
}

TEST(GuardAllocation, AnAllocationFailureBecomesTheFailureAnswer)
{
    EXPECT_EQ(S_OK, GuardAllocation(E_OUTOFMEMORY, [] { return S_OK; }));
    EXPECT_EQ(E_OUTOFMEMORY, GuardAllocation(E_OUTOFMEMORY, []() -> HRESULT { throw std::bad_alloc(); }));
    EXPECT_FALSE(GuardAllocation(false, []() -> bool { throw std::bad_alloc(); }));
    EXPECT_THROW(GuardAllocation(E_OUTOFMEMORY, []() -> HRESULT { throw std::runtime_error("other"); }),
                 std::runtime_error)
        << "only allocation failures are answered";
}

TEST(Characters, ACutNeverKeepsHalfACharacter)
{
    const std::wstring text = L"ab\xD83D\xDE00" L"c";  // a, b, one character in two units, c
    struct Case
    {
        const char* name;
        size_t count, expected;
    } const cases[] = {
        {"before the pair", 2, 2},
        {"inside the pair", 3, 2},
        {"after the pair", 4, 4},
        {"nothing", 0, 0},
        {"more than there is", 9, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, LengthOfWholeCharacters(text, c.count)) << c.name;
}

TEST(NumberText, ThousandsAreGroupedByCommas)
{
    struct Case
    {
        size_t number;
        const wchar_t* expected;
    } const cases[] = {
        {0, L"0"}, {999, L"999"}, {1000, L"1,000"}, {10000, L"10,000"}, {100000, L"100,000"}, {1234567, L"1,234,567"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GroupedNumber(c.number)) << c.number;
}
