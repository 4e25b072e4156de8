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

// A GDI object (font, pen, brush, bitmap) that deletes itself. The handle is cleared only
// when the deletion succeeds.
template <class THandle>
class CGdiObject
{
public:
    CGdiObject() = default;
    explicit CGdiObject(THandle handle) : m_handle(handle) { if (m_handle) ++HandleCounts::Gdi(); }
    ~CGdiObject() { Delete(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    CGdiObject(CGdiObject&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    CGdiObject& operator=(CGdiObject&& other) noexcept
    {
        if (this != &other) { Delete(); m_handle = std::exchange(other.m_handle, nullptr); }
        return *this;
    }

    void Reset(THandle handle)
    {
        Delete();
        m_handle = handle;
        if (m_handle) ++HandleCounts::Gdi();
    }
    bool Delete()
    {
        if (m_handle && ::DeleteObject(m_handle))
        {
            m_handle = nullptr;
            --HandleCounts::Gdi();
        }
        return m_handle == nullptr;
    }
    THandle Get() const { return m_handle; }
    operator THandle() const { return m_handle; }

private:
    THandle m_handle = nullptr;
};

using CFontHandle = CGdiObject<HFONT>;
using CPenHandle = CGdiObject<HPEN>;
using CBrushHandle = CGdiObject<HBRUSH>;
using CBitmapHandle = CGdiObject<HBITMAP>;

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
class CMemoryDC
{
public:
    explicit CMemoryDC(HDC compatible) : m_dc(::CreateCompatibleDC(compatible)) { if (m_dc) ++HandleCounts::Gdi(); }
    ~CMemoryDC() { if (m_dc) { ::DeleteDC(m_dc); --HandleCounts::Gdi(); } }
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;
    operator HDC() const { return m_dc; }

private:
    HDC m_dc;
};

// An icon that is destroyed with its owner.
class CIconHandle
{
public:
    CIconHandle() = default;
    explicit CIconHandle(HICON icon) : m_icon(icon) { if (m_icon) ++HandleCounts::User(); }
    ~CIconHandle() { Reset(nullptr); }
    CIconHandle(const CIconHandle&) = delete;
    CIconHandle& operator=(const CIconHandle&) = delete;
    CIconHandle(CIconHandle&& other) noexcept : m_icon(std::exchange(other.m_icon, nullptr)) {}
    CIconHandle& operator=(CIconHandle&& other) noexcept
    {
        if (this != &other) { Reset(nullptr); m_icon = std::exchange(other.m_icon, nullptr); }
        return *this;
    }
    void Reset(HICON icon)
    {
        if (m_icon) { ::DestroyIcon(m_icon); --HandleCounts::User(); }
        m_icon = icon;
        if (m_icon) ++HandleCounts::User();
    }
    HICON Get() const { return m_icon; }
    operator HICON() const { return m_icon; }

private:
    HICON m_icon = nullptr;
};

// A registry key that is closed when it leaves scope.
class CRegKey
{
public:
    CRegKey() = default;
    ~CRegKey() { Close(); }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;

    LSTATUS Open(HKEY root, const wchar_t* path, REGSAM access)
    {
        Close();
        return ::RegOpenKeyExW(root, path, 0, access, &m_key);
    }
    LSTATUS Create(HKEY root, const wchar_t* path, REGSAM access)
    {
        Close();
        return ::RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &m_key, nullptr);
    }
    void Close()
    {
        if (m_key) { ::RegCloseKey(m_key); m_key = nullptr; }
    }
    operator HKEY() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// A kernel handle (file, process, thread, event) that is closed when it leaves scope.
class CHandle
{
public:
    explicit CHandle(HANDLE handle = nullptr) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~CHandle() { if (m_handle) ::CloseHandle(m_handle); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    HANDLE Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HANDLE m_handle;
};

// A module loaded for a while (LoadLibrary / FreeLibrary).
class CLibrary
{
public:
    explicit CLibrary(HMODULE module = nullptr) : m_module(module) {}
    ~CLibrary() { if (m_module) ::FreeLibrary(m_module); }
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;
    operator HMODULE() const { return m_module; }

private:
    HMODULE m_module;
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
class CComInit
{
public:
    CComInit() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE); }
    ~CComInit() { ::CoUninitialize(); }
    CComInit(const CComInit&) = delete;
    CComInit& operator=(const CComInit&) = delete;
};
