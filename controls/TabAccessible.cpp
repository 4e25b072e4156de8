#include "controls/TabAccessible.h"
#include <string>
#include "controls/SimpleTabCtrl.h"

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

void SetChild(VARIANT* out, LONG id)
{
    out->vt = VT_I4;
    out->lVal = id;
}
}

CTabAccessible::CTabAccessible(CSimpleTabCtrlVert* control) : m_control(control)
{
    ::CreateStdAccessibleObject(control->GetHwnd(), OBJID_CLIENT, kIID_IAccessible,
                                reinterpret_cast<void**>(&m_window));
}

CTabAccessible::~CTabAccessible() = default;

void CTabAccessible::Disconnect()
{
    m_control = nullptr;
    m_window.Release();
}

size_t CTabAccessible::TabOf(const VARIANT& child) const
{
    if (child.vt != VT_I4)
        return kInvalid;
    if (child.lVal == CHILDID_SELF)
        return kSelf;
    const size_t count = m_control ? m_control->GetItems().size() : 0;
    if (child.lVal < 1 || static_cast<size_t>(child.lVal) > count)
        return kInvalid;
    return static_cast<size_t>(child.lVal - 1);
}

HRESULT CTabAccessible::Resolve(const VARIANT& child, size_t& tab) const
{
    if (!m_control)
        return kGone;
    tab = TabOf(child);
    return tab == kInvalid ? E_INVALIDARG : S_OK;
}

STDMETHODIMP CTabAccessible::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP CTabAccessible::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CTabAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CTabAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CTabAccessible::get_accParent(IDispatch** parent)
{
    if (!parent)
        return E_POINTER;
    *parent = nullptr;
    if (!m_control)
        return kGone;
    return m_window ? m_window->get_accParent(parent) : S_FALSE;
}

STDMETHODIMP CTabAccessible::get_accChildCount(long* count)
{
    if (!count)
        return E_POINTER;
    if (!m_control)
        return kGone;
    *count = static_cast<long>(m_control->GetItems().size());
    return S_OK;
}

STDMETHODIMP CTabAccessible::get_accChild(VARIANT child, IDispatch** dispatch)
{
    if (!dispatch)
        return E_POINTER;
    *dispatch = nullptr;
    if (!m_control)
        return kGone;
    // The tabs are simple elements, reached through their identifiers.
    return TabOf(child) == kInvalid ? E_INVALIDARG : S_FALSE;
}

STDMETHODIMP CTabAccessible::get_accName(VARIANT child, BSTR* name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    size_t tab = 0;
    if (const HRESULT failure = Resolve(child, tab); FAILED(failure))
        return failure;
    return ReturnText(tab == kSelf ? std::wstring(L"Pages") : m_control->GetItems()[tab].Name(), name);
}

STDMETHODIMP CTabAccessible::get_accValue(VARIANT, BSTR* value)
{
    if (!value)
        return E_POINTER;
    *value = nullptr;
    return m_control ? S_FALSE : kGone;
}

STDMETHODIMP CTabAccessible::get_accDescription(VARIANT, BSTR* description)
{
    if (!description)
        return E_POINTER;
    *description = nullptr;
    return m_control ? S_FALSE : kGone;
}

STDMETHODIMP CTabAccessible::get_accRole(VARIANT child, VARIANT* role)
{
    if (!role)
        return E_POINTER;
    ::VariantInit(role);
    size_t tab = 0;
    if (const HRESULT failure = Resolve(child, tab); FAILED(failure))
        return failure;
    SetChild(role, tab == kSelf ? ROLE_SYSTEM_PAGETABLIST : ROLE_SYSTEM_PAGETAB);
    return S_OK;
}

STDMETHODIMP CTabAccessible::get_accState(VARIANT child, VARIANT* state)
{
    if (!state)
        return E_POINTER;
    ::VariantInit(state);
    size_t tab = 0;
    if (const HRESULT failure = Resolve(child, tab); FAILED(failure))
        return failure;
    const bool focused = m_control->HasFocus();
    LONG flags = STATE_SYSTEM_FOCUSABLE;
    if (tab == kSelf)
    {
        if (focused)
            flags |= STATE_SYSTEM_FOCUSED;
    }
    else
    {
        flags |= STATE_SYSTEM_SELECTABLE;
        const TabItemState itemState = m_control->StateOf(tab);
        if (itemState == TabItemState::Selected)
            flags |= STATE_SYSTEM_SELECTED | (focused ? STATE_SYSTEM_FOCUSED : 0);
        if (itemState == TabItemState::Hot)
            flags |= STATE_SYSTEM_HOTTRACKED;
        RECT client{};
        ::GetClientRect(m_control->GetHwnd(), &client);
        const RECT drawn = m_control->GetDrawnRect(tab);
        RECT shown{};
        if (!::IntersectRect(&shown, &drawn, &client))
            flags |= STATE_SYSTEM_OFFSCREEN;
    }
    SetChild(state, flags);
    return S_OK;
}

STDMETHODIMP CTabAccessible::get_accHelp(VARIANT, BSTR* help)
{
    if (!help)
        return E_POINTER;
    *help = nullptr;
    return m_control ? S_FALSE : kGone;
}

STDMETHODIMP CTabAccessible::get_accHelpTopic(BSTR* file, VARIANT, long* topic)
{
    if (file)
        *file = nullptr;
    if (topic)
        *topic = 0;
    return m_control ? S_FALSE : kGone;
}

STDMETHODIMP CTabAccessible::get_accKeyboardShortcut(VARIANT, BSTR* shortcut)
{
    if (!shortcut)
        return E_POINTER;
    *shortcut = nullptr;
    return m_control ? S_FALSE : kGone;
}

STDMETHODIMP CTabAccessible::get_accFocus(VARIANT* child)
{
    if (!child)
        return E_POINTER;
    ::VariantInit(child);
    if (!m_control)
        return kGone;
    if (!m_control->HasFocus())
        return S_FALSE;
    const size_t selected = m_control->GetSelected();
    SetChild(child, selected == CSimpleTabCtrlVert::kNone ? CHILDID_SELF : ChildId(selected));
    return S_OK;
}

STDMETHODIMP CTabAccessible::get_accSelection(VARIANT* children)
{
    if (!children)
        return E_POINTER;
    ::VariantInit(children);
    if (!m_control)
        return kGone;
    const size_t selected = m_control->GetSelected();
    if (selected == CSimpleTabCtrlVert::kNone)
        return S_FALSE;
    SetChild(children, ChildId(selected));
    return S_OK;
}

STDMETHODIMP CTabAccessible::get_accDefaultAction(VARIANT child, BSTR* action)
{
    if (!action)
        return E_POINTER;
    *action = nullptr;
    size_t tab = 0;
    if (const HRESULT failure = Resolve(child, tab); FAILED(failure))
        return failure;
    return tab == kSelf ? S_FALSE : ReturnText(L"Switch", action);
}

STDMETHODIMP CTabAccessible::accSelect(long flags, VARIANT child)
{
    size_t tab = 0;
    if (const HRESULT failure = Resolve(child, tab); FAILED(failure))
        return failure;
    if (flags & SELFLAG_TAKEFOCUS)
        ::SetFocus(m_control->GetHwnd());
    if (tab != kSelf && (flags & SELFLAG_TAKESELECTION))
        m_control->ChooseItem(tab);
    return S_OK;
}

STDMETHODIMP CTabAccessible::accLocation(long* left, long* top, long* width, long* height, VARIANT child)
{
    if (!left || !top || !width || !height)
        return E_POINTER;
    size_t tab = 0;
    if (const HRESULT failure = Resolve(child, tab); FAILED(failure))
        return failure;
    RECT rect{};
    if (tab == kSelf)
        ::GetClientRect(m_control->GetHwnd(), &rect);
    else
        rect = m_control->GetDrawnRect(tab);
    ::MapWindowPoints(m_control->GetHwnd(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
    *left = rect.left;
    *top = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
}

STDMETHODIMP CTabAccessible::accNavigate(long direction, VARIANT start, VARIANT* end)
{
    if (!end)
        return E_POINTER;
    ::VariantInit(end);
    size_t tab = 0;
    if (const HRESULT failure = Resolve(start, tab); FAILED(failure))
        return failure;
    const size_t count = m_control->GetItems().size();
    size_t target = kInvalid;
    if (tab == kSelf)
    {
        if (direction == NAVDIR_FIRSTCHILD && count > 0)
            target = 0;
        else if (direction == NAVDIR_LASTCHILD && count > 0)
            target = count - 1;
        else if (direction != NAVDIR_FIRSTCHILD && direction != NAVDIR_LASTCHILD && m_window)
            return m_window->accNavigate(direction, start, end);
    }
    else if ((direction == NAVDIR_NEXT || direction == NAVDIR_DOWN) && tab + 1 < count)
        target = tab + 1;
    else if ((direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP) && tab > 0)
        target = tab - 1;
    if (target == kInvalid)
        return S_FALSE;
    SetChild(end, ChildId(target));
    return S_OK;
}

STDMETHODIMP CTabAccessible::accHitTest(long x, long y, VARIANT* child)
{
    if (!child)
        return E_POINTER;
    ::VariantInit(child);
    if (!m_control)
        return kGone;
    POINT point{x, y};
    ::ScreenToClient(m_control->GetHwnd(), &point);
    RECT client{};
    ::GetClientRect(m_control->GetHwnd(), &client);
    if (!::PtInRect(&client, point))
        return S_FALSE;
    const size_t tab = m_control->HitTest(point);
    SetChild(child, tab == CSimpleTabCtrlVert::kNone ? CHILDID_SELF : ChildId(tab));
    return S_OK;
}

STDMETHODIMP CTabAccessible::accDoDefaultAction(VARIANT child)
{
    size_t tab = 0;
    if (const HRESULT failure = Resolve(child, tab); FAILED(failure))
        return failure;
    if (tab == kSelf)
        return DISP_E_MEMBERNOTFOUND;
    // As a click on the tab: the page slides in.
    m_control->ChooseItem(tab);
    return S_OK;
}

STDMETHODIMP CTabAccessible::put_accName(VARIANT, BSTR)
{
    return E_NOTIMPL;
}

STDMETHODIMP CTabAccessible::put_accValue(VARIANT, BSTR)
{
    return E_NOTIMPL;
}
