#pragma once
// Small owners for system handles: each releases its handle on every path, exceptions included.
#include <windows.h>
#include <objbase.h>
#include <atomic>
#include <utility>

// Live objects held by these owners. The system's own counters answer 0 under Wine, so the
// leak benchmarks read these instead.
struct HandleCounts
{
    static std::atomic<long>& Gdi();   // fonts, pens, brushes, bitmaps, device contexts
    static std::atomic<long>& User();  // icons
};

// Which of the counts above a kind of handle keeps.
enum class HandleCount
{
    None,
    Gdi,
    User,
};

// Owns one handle and frees it with Free when it leaves scope or is reset, on every path.
// Free is the system's own function (DeleteObject, DestroyMenu, LocalFree...).
template <class THandle, auto Free, HandleCount Count = HandleCount::None>
class CUniqueHandle
{
public:
    CUniqueHandle() = default;
    explicit CUniqueHandle(THandle handle) : m_handle(handle) { Counted(+1); }
    ~CUniqueHandle() { Reset(); }
    CUniqueHandle(const CUniqueHandle&) = delete;
    CUniqueHandle& operator=(const CUniqueHandle&) = delete;
    CUniqueHandle(CUniqueHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, THandle{})) {}
    CUniqueHandle& operator=(CUniqueHandle&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_handle = std::exchange(other.m_handle, THandle{});
        }
        return *this;
    }

    void Reset(THandle handle = THandle{})
    {
        if (m_handle)
        {
            Counted(-1);
            Free(m_handle);
        }
        m_handle = handle;
        Counted(+1);
    }
    // Gives the handle up without freeing it, to whoever takes it over (the clipboard...).
    THandle Detach()
    {
        Counted(-1);
        return std::exchange(m_handle, THandle{});
    }
    THandle Get() const { return m_handle; }
    operator THandle() const { return m_handle; }
    explicit operator bool() const { return m_handle != THandle{}; }

private:
    void Counted(long change) const
    {
        if (!m_handle)
            return;
        if constexpr (Count == HandleCount::Gdi)
            HandleCounts::Gdi() += change;
        else if constexpr (Count == HandleCount::User)
            HandleCounts::User() += change;
    }

    THandle m_handle = THandle{};
};

// Runs an action when it leaves scope, on every path, unless dismissed first. The action must
// not throw: it may run while an exception unwinds.
template <class TAction>
class CScopeExit
{
public:
    explicit CScopeExit(TAction action) : m_action(std::move(action)) {}
    ~CScopeExit()
    {
        if (m_armed)
            m_action();
    }
    CScopeExit(const CScopeExit&) = delete;
    CScopeExit& operator=(const CScopeExit&) = delete;
    void Dismiss() { m_armed = false; }

private:
    TAction m_action;
    bool m_armed = true;
};

// const auto undo = ScopeExit([&] { ... });
template <class TAction>
[[nodiscard]] CScopeExit<TAction> ScopeExit(TAction action)
{
    return CScopeExit<TAction>(std::move(action));
}

// A GDI object (font, pen, brush, bitmap) that deletes itself.
template <class THandle>
using CGdiObject = CUniqueHandle<THandle, &::DeleteObject, HandleCount::Gdi>;

using CFontHandle = CGdiObject<HFONT>;
using CPenHandle = CGdiObject<HPEN>;
using CBrushHandle = CGdiObject<HBRUSH>;
using CBitmapHandle = CGdiObject<HBITMAP>;

// An icon that is destroyed with its owner.
using CIconHandle = CUniqueHandle<HICON, &::DestroyIcon, HandleCount::User>;

// A popup menu of our own (a menu given to a window is destroyed with it).
using CMenuHandle = CUniqueHandle<HMENU, &::DestroyMenu>;

// A top-level or message-only window of our own; a child goes with its parent instead.
using CWindowHandle = CUniqueHandle<HWND, &::DestroyWindow>;

// A module loaded for a while (LoadLibrary / FreeLibrary).
using CLibrary = CUniqueHandle<HMODULE, &::FreeLibrary>;

// Selects an object into a device context and puts the previous one back when it leaves scope.
class CSelectObject
{
public:
    CSelectObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(object ? ::SelectObject(dc, object) : nullptr) {}
    ~CSelectObject() { if (m_previous) ::SelectObject(m_dc, m_previous); }
    CSelectObject(const CSelectObject&) = delete;
    CSelectObject& operator=(const CSelectObject&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

// BeginPaint / EndPaint.
class CPaintDC
{
public:
    explicit CPaintDC(HWND window) : m_window(window), m_dc(::BeginPaint(window, &m_paint)) {}
    ~CPaintDC() { ::EndPaint(m_window, &m_paint); }
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    operator HDC() const { return m_dc; }
    const RECT& PaintRect() const { return m_paint.rcPaint; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint{};
    HDC m_dc;
};

// GetDC / ReleaseDC; a null window gives the screen.
class CWindowDC
{
public:
    explicit CWindowDC(HWND window) : m_window(window), m_dc(::GetDC(window)) { if (m_dc) ++HandleCounts::Gdi(); }
    ~CWindowDC() { if (m_dc) { ::ReleaseDC(m_window, m_dc); --HandleCounts::Gdi(); } }
    CWindowDC(const CWindowDC&) = delete;
    CWindowDC& operator=(const CWindowDC&) = delete;
    operator HDC() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
};

// CreateCompatibleDC / DeleteDC.
class CMemoryDC : public CUniqueHandle<HDC, &::DeleteDC, HandleCount::Gdi>
{
public:
    explicit CMemoryDC(HDC compatible) : CUniqueHandle(::CreateCompatibleDC(compatible)) {}
};

// A registry key that is closed when it leaves scope. Never a predefined root (HKEY_CURRENT_USER):
// those are the system's.
class CRegKey : public CUniqueHandle<HKEY, &::RegCloseKey>
{
public:
    LSTATUS Open(HKEY root, const wchar_t* path, REGSAM access)
    {
        HKEY key = nullptr;
        const LSTATUS result = ::RegOpenKeyExW(root, path, 0, access, &key);
        Reset(result == ERROR_SUCCESS ? key : nullptr);
        return result;
    }
    LSTATUS Create(HKEY root, const wchar_t* path, REGSAM access)
    {
        HKEY key = nullptr;
        const LSTATUS result =
            ::RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
        Reset(result == ERROR_SUCCESS ? key : nullptr);
        return result;
    }
    void Close() { Reset(); }
};

// A kernel handle (file, process, thread, event) that is closed when it leaves scope.
class CHandle : public CUniqueHandle<HANDLE, &::CloseHandle>
{
public:
    // Functions that answer INVALID_HANDLE_VALUE for a failure give an empty owner.
    explicit CHandle(HANDLE handle = nullptr) : CUniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
};

// A COM reference that is released when it leaves scope.
template <class T>
class CComPtr
{
public:
    CComPtr() = default;
    CComPtr(T* p) : m_p(p) { if (m_p) m_p->AddRef(); }
    CComPtr(const CComPtr& other) : CComPtr(other.m_p) {}
    CComPtr(CComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~CComPtr() { Release(); }
    CComPtr& operator=(CComPtr other) noexcept { std::swap(m_p, other.m_p); return *this; }

    void Release() { if (T* p = std::exchange(m_p, nullptr)) p->Release(); }
    // Takes over a reference without adding one.
    void Attach(T* p) { Release(); m_p = p; }
    T* Detach() { return std::exchange(m_p, nullptr); }
    // For functions that hand out a new reference through T**.
    T** operator&() { Release(); return &m_p; }
    T* operator->() const { return m_p; }
    operator T*() const { return m_p; }
    T* Get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    template <class Q>
    HRESULT QueryInterface(Q** out) const { return m_p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(out)); }

private:
    T* m_p = nullptr;
};

// COM for the calling thread for the life of the object: a single-threaded apartment, as the
// shell's objects need, without the old OLE 1 DDE window the shell advises against.
// A thread already in another apartment keeps it: only a call that succeeded is undone.
class CComInit
{
public:
    CComInit() : m_result(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~CComInit()
    {
        if (SUCCEEDED(m_result))
            ::CoUninitialize();
    }
    CComInit(const CComInit&) = delete;
    CComInit& operator=(const CComInit&) = delete;

private:
    HRESULT m_result;
};
