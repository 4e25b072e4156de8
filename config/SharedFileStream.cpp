#include "config/SharedFileStream.h"
#include <utility>
#include "framework/ComObject.h"

// A reader asks a stream for the stream it derives from too.
template <>
struct ComBaseInterface<IStream>
{
    using Type = ISequentialStream;
};

namespace
{
class CSharedFileStream : public CComObject<IStream>
{
public:
    explicit CSharedFileStream(CHandle file) : m_file(std::move(file)) {}

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override
    {
        DWORD done = 0;
        const BOOL ok = ::ReadFile(m_file.Get(), buffer, size, &done, nullptr);
        if (read)
            *read = done;
        if (!ok)
            return HRESULT_FROM_WIN32(::GetLastError());
        return done < size ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override
    {
        if (written)
            *written = 0;
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        // STREAM_SEEK_SET, _CUR and _END are FILE_BEGIN, FILE_CURRENT and FILE_END.
        if (origin > STREAM_SEEK_END)
            return STG_E_INVALIDFUNCTION;
        LARGE_INTEGER now{};
        if (!::SetFilePointerEx(m_file.Get(), move, &now, origin))
            return HRESULT_FROM_WIN32(::GetLastError());
        if (position)
            position->QuadPart = static_cast<ULONGLONG>(now.QuadPart);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    // Nothing is ever written.
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* about, DWORD) override
    {
        if (!about)
            return STG_E_INVALIDPOINTER;
        *about = STATSTG{};
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(m_file.Get(), &size))
            return HRESULT_FROM_WIN32(::GetLastError());
        // No name, also where one is asked for: no reader of the file needs it.
        about->type = STGTY_STREAM;
        about->cbSize.QuadPart = static_cast<ULONGLONG>(size.QuadPart);
        about->grfMode = STGM_READ | STGM_SHARE_DENY_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override
    {
        if (copy)
            *copy = nullptr;
        return E_NOTIMPL;
    }

private:
    CHandle m_file;
};
}

CComPtr<IStream> OpenSharedFileStream(const std::wstring& path)
{
    CHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        return CComPtr<IStream>();
    return CComPtr<IStream>(MakeComObject<CSharedFileStream>(std::move(file)).Get());
}
