#include "accessibility/AccessibleList.h"

const IID kIID_IAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

namespace
{
// What readers are told once the control has gone.
const HRESULT kGone = RPC_E_DISCONNECTED;

HRESULT ReturnText(const std::wstring& text, BSTR* out)
{
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// A text that may be none: S_FALSE for an empty one.
HRESULT ReturnTextOrNone(const std::wstring& text, BSTR* out)
{
    return text.empty() ? S_FALSE : ReturnText(text, out);
}

void SetChild(VARIANT* out, LONG id)
{
    out->vt = VT_I4;
    out->lVal = id;
}
}

CAccessibleList::CAccessibleList(HWND window) : m_hWnd(window)
{
    ::CreateStdAccessibleObject(window, OBJID_CLIENT, kIID_IAccessible, reinterpret_cast<void**>(&m_window));
}

CAccessibleList::~CAccessibleList() = default;

void CAccessibleList::Disconnect()
{
    m_connected = false;
    m_window.Release();
}

bool CAccessibleList::OutOfSight(size_t item) const
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const RECT drawn = RectOf(item);
    RECT shown{};
    return !::IntersectRect(&shown, &drawn, &client) || !::IsWindowVisible(m_hWnd);
}

size_t CAccessibleList::ItemOf(const VARIANT& child) const
{
    if (child.vt != VT_I4)
        return kNoItem;
    if (child.lVal == CHILDID_SELF)
        return kSelf;
    if (child.lVal < 1 || static_cast<size_t>(child.lVal) > Count())
        return kNoItem;
    return static_cast<size_t>(child.lVal - 1);
}

HRESULT CAccessibleList::Resolve(const VARIANT& child, size_t& item) const
{
    if (!m_connected)
        return kGone;
    item = ItemOf(child);
    return item == kNoItem ? E_INVALIDARG : S_OK;
}

STDMETHODIMP CAccessibleList::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP CAccessibleList::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CAccessibleList::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CAccessibleList::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CAccessibleList::get_accParent(IDispatch** parent)
{
    if (!parent)
        return E_POINTER;
    *parent = nullptr;
    if (!m_connected)
        return kGone;
    return m_window ? m_window->get_accParent(parent) : S_FALSE;
}

STDMETHODIMP CAccessibleList::get_accChildCount(long* count)
{
    if (!count)
        return E_POINTER;
    if (!m_connected)
        return kGone;
    *count = static_cast<long>(Count());
    return S_OK;
}

STDMETHODIMP CAccessibleList::get_accChild(VARIANT child, IDispatch** dispatch)
{
    if (!dispatch)
        return E_POINTER;
    *dispatch = nullptr;
    if (!m_connected)
        return kGone;
    // The items are simple elements, reached through their identifiers.
    return ItemOf(child) == kNoItem ? E_INVALIDARG : S_FALSE;
}

STDMETHODIMP CAccessibleList::get_accName(VARIANT child, BSTR* name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    size_t item = 0;
    if (const HRESULT failure = Resolve(child, item); FAILED(failure))
        return failure;
    return GuardAllocation(E_OUTOFMEMORY, [&] { return ReturnText(NameOf(item), name); });
}

STDMETHODIMP CAccessibleList::get_accValue(VARIANT, BSTR* value)
{
    if (!value)
        return E_POINTER;
    *value = nullptr;
    return m_connected ? S_FALSE : kGone;
}

STDMETHODIMP CAccessibleList::get_accDescription(VARIANT child, BSTR* description)
{
    if (!description)
        return E_POINTER;
    *description = nullptr;
    size_t item = 0;
    if (const HRESULT failure = Resolve(child, item); FAILED(failure))
        return failure;
    return GuardAllocation(E_OUTOFMEMORY, [&] { return ReturnTextOrNone(DescriptionOf(item), description); });
}

STDMETHODIMP CAccessibleList::get_accRole(VARIANT child, VARIANT* role)
{
    if (!role)
        return E_POINTER;
    ::VariantInit(role);
    size_t item = 0;
    if (const HRESULT failure = Resolve(child, item); FAILED(failure))
        return failure;
    SetChild(role, RoleOf(item));
    return S_OK;
}

STDMETHODIMP CAccessibleList::get_accState(VARIANT child, VARIANT* state)
{
    if (!state)
        return E_POINTER;
    ::VariantInit(state);
    size_t item = 0;
    if (const HRESULT failure = Resolve(child, item); FAILED(failure))
        return failure;
    SetChild(state, (item == kSelf || IsFocusable(item) ? STATE_SYSTEM_FOCUSABLE : 0) | StateOf(item));
    return S_OK;
}

STDMETHODIMP CAccessibleList::get_accHelp(VARIANT child, BSTR* help)
{
    if (!help)
        return E_POINTER;
    *help = nullptr;
    size_t item = 0;
    if (const HRESULT failure = Resolve(child, item); FAILED(failure))
        return failure;
    return GuardAllocation(E_OUTOFMEMORY, [&] { return ReturnTextOrNone(HelpOf(item), help); });
}

STDMETHODIMP CAccessibleList::get_accHelpTopic(BSTR* file, VARIANT, long* topic)
{
    if (file)
        *file = nullptr;
    if (topic)
        *topic = 0;
    return m_connected ? S_FALSE : kGone;
}

STDMETHODIMP CAccessibleList::get_accKeyboardShortcut(VARIANT, BSTR* shortcut)
{
    if (!shortcut)
        return E_POINTER;
    *shortcut = nullptr;
    return m_connected ? S_FALSE : kGone;
}

STDMETHODIMP CAccessibleList::get_accFocus(VARIANT* child)
{
    if (!child)
        return E_POINTER;
    ::VariantInit(child);
    if (!m_connected)
        return kGone;
    if (!HasFocus())
        return S_FALSE;
    const size_t focused = FocusedItem();
    SetChild(child, focused == kSelf ? CHILDID_SELF : ChildId(focused));
    return S_OK;
}

STDMETHODIMP CAccessibleList::get_accSelection(VARIANT* children)
{
    if (!children)
        return E_POINTER;
    ::VariantInit(children);
    if (!m_connected)
        return kGone;
    const size_t selected = SelectedItem();
    if (selected == kNoItem)
        return S_FALSE;
    SetChild(children, ChildId(selected));
    return S_OK;
}

STDMETHODIMP CAccessibleList::get_accDefaultAction(VARIANT child, BSTR* action)
{
    if (!action)
        return E_POINTER;
    *action = nullptr;
    size_t item = 0;
    if (const HRESULT failure = Resolve(child, item); FAILED(failure))
        return failure;
    if (item == kSelf)
        return S_FALSE;
    return GuardAllocation(E_OUTOFMEMORY, [&] { return ReturnTextOrNone(DefaultActionOf(item), action); });
}

STDMETHODIMP CAccessibleList::accSelect(long flags, VARIANT child)
{
    size_t item = 0;
    if (const HRESULT failure = Resolve(child, item); FAILED(failure))
        return failure;
    // A label is neither focused nor selected.
    if (item != kSelf && !IsFocusable(item))
        return DISP_E_MEMBERNOTFOUND;
    Select(item, flags);
    return S_OK;
}

STDMETHODIMP CAccessibleList::accLocation(long* left, long* top, long* width, long* height, VARIANT child)
{
    if (!left || !top || !width || !height)
        return E_POINTER;
    size_t item = 0;
    if (const HRESULT failure = Resolve(child, item); FAILED(failure))
        return failure;
    RECT rect{};
    if (item == kSelf)
        ::GetClientRect(m_hWnd, &rect);
    else
        rect = RectOf(item);
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    *left = rect.left;
    *top = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
}

STDMETHODIMP CAccessibleList::accNavigate(long direction, VARIANT start, VARIANT* end)
{
    if (!end)
        return E_POINTER;
    ::VariantInit(end);
    size_t item = 0;
    if (const HRESULT failure = Resolve(start, item); FAILED(failure))
        return failure;
    const size_t count = Count();
    size_t target = kNoItem;
    if (item == kSelf)
    {
        if (direction == NAVDIR_FIRSTCHILD && count > 0)
            target = 0;
        else if (direction == NAVDIR_LASTCHILD && count > 0)
            target = count - 1;
        else if (direction != NAVDIR_FIRSTCHILD && direction != NAVDIR_LASTCHILD && m_window)
            return m_window->accNavigate(direction, start, end);
    }
    else if ((direction == NAVDIR_NEXT || direction == NAVDIR_DOWN) && item + 1 < count)
        target = item + 1;
    else if ((direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP) && item > 0)
        target = item - 1;
    if (target == kNoItem)
        return S_FALSE;
    SetChild(end, ChildId(target));
    return S_OK;
}

STDMETHODIMP CAccessibleList::accHitTest(long x, long y, VARIANT* child)
{
    if (!child)
        return E_POINTER;
    ::VariantInit(child);
    if (!m_connected)
        return kGone;
    POINT point{x, y};
    ::ScreenToClient(m_hWnd, &point);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (!::PtInRect(&client, point))
        return S_FALSE;
    const size_t item = ItemAt(point);
    SetChild(child, item == kNoItem ? CHILDID_SELF : ChildId(item));
    return S_OK;
}

STDMETHODIMP CAccessibleList::accDoDefaultAction(VARIANT child)
{
    size_t item = 0;
    if (const HRESULT failure = Resolve(child, item); FAILED(failure))
        return failure;
    if (item == kSelf || DefaultActionOf(item).empty())
        return DISP_E_MEMBERNOTFOUND;
    DoDefaultAction(item);
    return S_OK;
}

STDMETHODIMP CAccessibleList::put_accName(VARIANT, BSTR)
{
    return E_NOTIMPL;
}

STDMETHODIMP CAccessibleList::put_accValue(VARIANT, BSTR)
{
    return E_NOTIMPL;
}
