#include "views/PageAccessible.h"
#include <string>
#include "commands/IconCache.h"
#include "config/CommandItem.h"
#include "views/View.h"

namespace
{
// What readers are told once the page has gone.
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

CPageAccessible::CPageAccessible(CView* page) : m_page(page)
{
    ::CreateStdAccessibleObject(page->m_hWnd, OBJID_CLIENT, kIID_IAccessible, reinterpret_cast<void**>(&m_window));
}

CPageAccessible::~CPageAccessible() = default;

void CPageAccessible::Disconnect()
{
    m_page = nullptr;
    m_window.Release();
}

size_t CPageAccessible::ButtonOf(const VARIANT& child) const
{
    if (child.vt != VT_I4)
        return kInvalid;
    if (child.lVal == CHILDID_SELF)
        return kSelf;
    const size_t count = m_page ? m_page->GetButtonCount() : 0;
    if (child.lVal < 1 || static_cast<size_t>(child.lVal) > count)
        return kInvalid;
    return static_cast<size_t>(child.lVal - 1);
}

HRESULT CPageAccessible::Resolve(const VARIANT& child, size_t& button) const
{
    if (!m_page)
        return kGone;
    button = ButtonOf(child);
    return button == kInvalid ? E_INVALIDARG : S_OK;
}

STDMETHODIMP CPageAccessible::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP CPageAccessible::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CPageAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CPageAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CPageAccessible::get_accParent(IDispatch** parent)
{
    if (!parent)
        return E_POINTER;
    *parent = nullptr;
    if (!m_page)
        return kGone;
    return m_window ? m_window->get_accParent(parent) : S_FALSE;
}

STDMETHODIMP CPageAccessible::get_accChildCount(long* count)
{
    if (!count)
        return E_POINTER;
    if (!m_page)
        return kGone;
    *count = static_cast<long>(m_page->GetButtonCount());
    return S_OK;
}

STDMETHODIMP CPageAccessible::get_accChild(VARIANT child, IDispatch** dispatch)
{
    if (!dispatch)
        return E_POINTER;
    *dispatch = nullptr;
    if (!m_page)
        return kGone;
    // The buttons are simple elements, reached through their identifiers.
    return ButtonOf(child) == kInvalid ? E_INVALIDARG : S_FALSE;
}

STDMETHODIMP CPageAccessible::get_accName(VARIANT child, BSTR* name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    size_t button = 0;
    if (const HRESULT failure = Resolve(child, button); FAILED(failure))
        return failure;
    return ReturnText(button == kSelf ? m_page->GetName() : m_page->GetButtonItem(button).m_name, name);
}

STDMETHODIMP CPageAccessible::get_accValue(VARIANT, BSTR* value)
{
    if (!value)
        return E_POINTER;
    *value = nullptr;
    return m_page ? S_FALSE : kGone;
}

STDMETHODIMP CPageAccessible::get_accDescription(VARIANT child, BSTR* description)
{
    if (!description)
        return E_POINTER;
    *description = nullptr;
    size_t button = 0;
    if (const HRESULT failure = Resolve(child, button); FAILED(failure))
        return failure;
    if (button == kSelf)
        return S_FALSE;
    // The command as the button's note shows it.
    const CCommandItem& item = m_page->GetButtonItem(button);
    return ReturnText(item.m_command.empty() ? item.m_program : item.m_command, description);
}

STDMETHODIMP CPageAccessible::get_accRole(VARIANT child, VARIANT* role)
{
    if (!role)
        return E_POINTER;
    ::VariantInit(role);
    size_t button = 0;
    if (const HRESULT failure = Resolve(child, button); FAILED(failure))
        return failure;
    SetChild(role, button == kSelf ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_PUSHBUTTON);
    return S_OK;
}

STDMETHODIMP CPageAccessible::get_accState(VARIANT child, VARIANT* state)
{
    if (!state)
        return E_POINTER;
    ::VariantInit(state);
    size_t button = 0;
    if (const HRESULT failure = Resolve(child, button); FAILED(failure))
        return failure;
    const bool focused = m_page->HasFocus();
    LONG flags = STATE_SYSTEM_FOCUSABLE;
    if (button == kSelf)
    {
        if (focused && m_page->GetFocusedButton() == CView::kNone)
            flags |= STATE_SYSTEM_FOCUSED;
        if (!::IsWindowVisible(m_page->m_hWnd))
            flags |= STATE_SYSTEM_INVISIBLE;
    }
    else
    {
        if (focused && m_page->GetFocusedButton() == button)
            flags |= STATE_SYSTEM_FOCUSED;
        if (m_page->IsHot(button))
            flags |= STATE_SYSTEM_HOTTRACKED;
        if (m_page->IsPressed(button))
            flags |= STATE_SYSTEM_PRESSED;
        RECT client{};
        ::GetClientRect(m_page->m_hWnd, &client);
        const RECT drawn = m_page->GetButtonRect(button);
        RECT shown{};
        if (!::IntersectRect(&shown, &drawn, &client) || !::IsWindowVisible(m_page->m_hWnd))
            flags |= STATE_SYSTEM_OFFSCREEN;
        // A target that is not there, once its picture's fetch has looked: the red cross.
        std::wstring target;
        const CCommandItem& item = m_page->GetButtonItem(button);
        if (!item.IsAddress() && IconCache::KnownTarget(item, &target) && target.empty())
            flags |= STATE_SYSTEM_UNAVAILABLE;
    }
    SetChild(state, flags);
    return S_OK;
}

STDMETHODIMP CPageAccessible::get_accHelp(VARIANT child, BSTR* help)
{
    if (!help)
        return E_POINTER;
    *help = nullptr;
    size_t button = 0;
    if (const HRESULT failure = Resolve(child, button); FAILED(failure))
        return failure;
    // In a list gathered from several pages, the page the button belongs to.
    const std::wstring* origin = button == kSelf ? nullptr : m_page->GetButtonOrigin(button);
    return origin ? ReturnText(*origin, help) : S_FALSE;
}

STDMETHODIMP CPageAccessible::get_accHelpTopic(BSTR* file, VARIANT, long* topic)
{
    if (file)
        *file = nullptr;
    if (topic)
        *topic = 0;
    return m_page ? S_FALSE : kGone;
}

STDMETHODIMP CPageAccessible::get_accKeyboardShortcut(VARIANT, BSTR* shortcut)
{
    if (!shortcut)
        return E_POINTER;
    *shortcut = nullptr;
    return m_page ? S_FALSE : kGone;
}

STDMETHODIMP CPageAccessible::get_accFocus(VARIANT* child)
{
    if (!child)
        return E_POINTER;
    ::VariantInit(child);
    if (!m_page)
        return kGone;
    if (!m_page->HasFocus())
        return S_FALSE;
    const size_t focused = m_page->GetFocusedButton();
    SetChild(child, focused == CView::kNone ? CHILDID_SELF : ChildId(focused));
    return S_OK;
}

STDMETHODIMP CPageAccessible::get_accSelection(VARIANT* children)
{
    if (!children)
        return E_POINTER;
    ::VariantInit(children);
    // Buttons are pressed, never selected.
    return m_page ? S_FALSE : kGone;
}

STDMETHODIMP CPageAccessible::get_accDefaultAction(VARIANT child, BSTR* action)
{
    if (!action)
        return E_POINTER;
    *action = nullptr;
    size_t button = 0;
    if (const HRESULT failure = Resolve(child, button); FAILED(failure))
        return failure;
    return button == kSelf ? S_FALSE : ReturnText(L"Press", action);
}

STDMETHODIMP CPageAccessible::accSelect(long flags, VARIANT child)
{
    size_t button = 0;
    if (const HRESULT failure = Resolve(child, button); FAILED(failure))
        return failure;
    if (button != kSelf && (flags & (SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION)))
        m_page->SetFocusedButton(button);
    if (flags & SELFLAG_TAKEFOCUS)
        ::SetFocus(m_page->m_hWnd);
    return S_OK;
}

STDMETHODIMP CPageAccessible::accLocation(long* left, long* top, long* width, long* height, VARIANT child)
{
    if (!left || !top || !width || !height)
        return E_POINTER;
    size_t button = 0;
    if (const HRESULT failure = Resolve(child, button); FAILED(failure))
        return failure;
    RECT rect{};
    if (button == kSelf)
        ::GetClientRect(m_page->m_hWnd, &rect);
    else
        rect = m_page->GetButtonRect(button);
    ::MapWindowPoints(m_page->m_hWnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    *left = rect.left;
    *top = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
}

STDMETHODIMP CPageAccessible::accNavigate(long direction, VARIANT start, VARIANT* end)
{
    if (!end)
        return E_POINTER;
    ::VariantInit(end);
    size_t button = 0;
    if (const HRESULT failure = Resolve(start, button); FAILED(failure))
        return failure;
    const size_t count = m_page->GetButtonCount();
    size_t target = kInvalid;
    if (button == kSelf)
    {
        if (direction == NAVDIR_FIRSTCHILD && count > 0)
            target = 0;
        else if (direction == NAVDIR_LASTCHILD && count > 0)
            target = count - 1;
        else if (direction != NAVDIR_FIRSTCHILD && direction != NAVDIR_LASTCHILD && m_window)
            return m_window->accNavigate(direction, start, end);
    }
    else if ((direction == NAVDIR_NEXT || direction == NAVDIR_DOWN) && button + 1 < count)
        target = button + 1;
    else if ((direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP) && button > 0)
        target = button - 1;
    if (target == kInvalid)
        return S_FALSE;
    SetChild(end, ChildId(target));
    return S_OK;
}

STDMETHODIMP CPageAccessible::accHitTest(long x, long y, VARIANT* child)
{
    if (!child)
        return E_POINTER;
    ::VariantInit(child);
    if (!m_page)
        return kGone;
    POINT point{x, y};
    ::ScreenToClient(m_page->m_hWnd, &point);
    RECT client{};
    ::GetClientRect(m_page->m_hWnd, &client);
    if (!::PtInRect(&client, point))
        return S_FALSE;
    const size_t button = m_page->ButtonAt(point);
    SetChild(child, button == CView::kNone ? CHILDID_SELF : ChildId(button));
    return S_OK;
}

STDMETHODIMP CPageAccessible::accDoDefaultAction(VARIANT child)
{
    size_t button = 0;
    if (const HRESULT failure = Resolve(child, button); FAILED(failure))
        return failure;
    if (button == kSelf)
        return DISP_E_MEMBERNOTFOUND;
    // As a click on the button, once the reader's call has returned: an error box must not
    // keep the reader waiting.
    ::PostMessageW(m_page->m_hWnd, CView::kPress, button, 0);
    return S_OK;
}

STDMETHODIMP CPageAccessible::put_accName(VARIANT, BSTR)
{
    return E_NOTIMPL;
}

STDMETHODIMP CPageAccessible::put_accValue(VARIANT, BSTR)
{
    return E_NOTIMPL;
}
