#include "app/FileDropTarget.h"
#include <ole2.h>
#include <shlobj.h>
#include <shobjidl.h>
#include "framework/ComObject.h"
#include "framework/PendingException.h"

namespace
{
constexpr UINT kAllFiles = 0xFFFFFFFF;

FORMATETC FilesFormat()
{
    return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// A link where the source allows it, else a copy: the files stay where they are either way.
DWORD EffectFor(bool files, DWORD allowed)
{
    if (!files)
        return DROPEFFECT_NONE;
    if (allowed & DROPEFFECT_LINK)
        return DROPEFFECT_LINK;
    return allowed & DROPEFFECT_COPY ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

class CDropTarget final : public CComObject<IDropTarget>
{
public:
    CDropTarget(HWND window, std::function<void(std::vector<std::wstring>)> dropped)
        : m_window(window), m_dropped(std::move(dropped))
    {
    }

    STDMETHODIMP DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        // With the first drag: the shell's library, which it comes from, is not loaded at start.
        // Not on every system (not under Wine): a drop works without the picture.
        if (!m_helper && !m_helperAsked)
            ::CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDropTargetHelper,
                               reinterpret_cast<void**>(&m_helper));
        m_helperAsked = true;
        FORMATETC format = FilesFormat();
        m_files = data && data->QueryGetData(&format) == S_OK;
        *effect = EffectFor(m_files, *effect);
        if (m_helper)
        {
            POINT at{point.x, point.y};
            m_helper->DragEnter(m_window, data, &at, *effect);
        }
        return S_OK;
    }

    STDMETHODIMP DragOver(DWORD, POINTL point, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        *effect = EffectFor(m_files, *effect);
        if (m_helper)
        {
            POINT at{point.x, point.y};
            m_helper->DragOver(&at, *effect);
        }
        return S_OK;
    }

    STDMETHODIMP DragLeave() override
    {
        m_files = false;
        if (m_helper)
            m_helper->DragLeave();
        return S_OK;
    }

    STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        *effect = EffectFor(m_files, *effect);
        if (m_helper)
        {
            POINT at{point.x, point.y};
            m_helper->Drop(data, &at, *effect);
        }
        FORMATETC format = FilesFormat();
        STGMEDIUM medium{};
        if (!m_files || !data || data->GetData(&format, &medium) != S_OK)
        {
            *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        const auto release = ScopeExit([&medium] { ::ReleaseStgMedium(&medium); });
        m_files = false;
        // Nothing thrown crosses back to the source: the loop rethrows it.
        return GuardWindowProc(
            [&] {
                std::vector<std::wstring> paths = DroppedPaths(static_cast<HDROP>(medium.hGlobal));
                if (!paths.empty())
                    m_dropped(std::move(paths));
                return S_OK;
            },
            E_UNEXPECTED);
    }

private:
    HWND m_window;
    std::function<void(std::vector<std::wstring>)> m_dropped;
    CComPtr<IDropTargetHelper> m_helper;  // the picture of what is dragged
    bool m_helperAsked = false;
    bool m_files = false;  // what is dragged holds files
};
}

std::vector<std::wstring> DroppedPaths(HDROP drop)
{
    std::vector<std::wstring> paths;
    const UINT count = ::DragQueryFileW(drop, kAllFiles, nullptr, 0);
    paths.reserve(count);
    for (UINT index = 0; index < count; ++index)
    {
        std::wstring path(::DragQueryFileW(drop, index, nullptr, 0) + 1, L'\0');
        path.resize(::DragQueryFileW(drop, index, &path[0], static_cast<UINT>(path.size())));
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    return paths;
}

CFileDropTarget::CFileDropTarget(std::function<void(std::vector<std::wstring>)> dropped) : m_dropped(std::move(dropped))
{
}

CFileDropTarget::~CFileDropTarget()
{
    Revoke();
}

bool CFileDropTarget::Register(HWND window)
{
    if (m_window)
        return true;
    // Drops need OLE on the window's thread, beyond the COM it has.
    m_oleInitialized = SUCCEEDED(::OleInitialize(nullptr));
    const CComPtr<CDropTarget> target = MakeComObject<CDropTarget>(window, m_dropped);
    if (FAILED(::RegisterDragDrop(window, target.Get())))
    {
        Revoke();
        return false;
    }
    m_window = window;
    m_target = static_cast<IDropTarget*>(target.Get());
    return true;
}

void CFileDropTarget::Revoke()
{
    if (m_window)
        ::RevokeDragDrop(m_window);
    m_window = nullptr;
    m_target.Release();
    if (m_oleInitialized)
        ::OleUninitialize();
    m_oleInitialized = false;
}
