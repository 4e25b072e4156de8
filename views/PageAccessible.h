#pragma once
#include <windows.h>
#include <oleacc.h>
#include "controls/TabAccessible.h"
#include "framework/ComObject.h"

class CView;

// What screen readers see of a page: a list named after the page, with one push button per
// button entry, named after it, the command as its description and "Press" as its default
// action. Cut off from the page by Disconnect when the page goes; a reader may hold it longer.
class CPageAccessible final : public CComObject<IAccessible>
{
public:
    explicit CPageAccessible(CView* page);
    CPageAccessible(const CPageAccessible&) = delete;
    CPageAccessible& operator=(const CPageAccessible&) = delete;

    void Disconnect();
    // Child identifiers count from 1; 0 is the list itself.
    static LONG ChildId(size_t button) { return static_cast<LONG>(button + 1); }

    // IDispatch: readers use the IAccessible methods themselves.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

    // IAccessible
    STDMETHODIMP get_accParent(IDispatch** parent) override;
    STDMETHODIMP get_accChildCount(long* count) override;
    STDMETHODIMP get_accChild(VARIANT child, IDispatch** dispatch) override;
    STDMETHODIMP get_accName(VARIANT child, BSTR* name) override;
    STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override;
    STDMETHODIMP get_accDescription(VARIANT child, BSTR* description) override;
    STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override;
    STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override;
    STDMETHODIMP get_accHelp(VARIANT child, BSTR* help) override;
    STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
    STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    STDMETHODIMP get_accFocus(VARIANT* child) override;
    STDMETHODIMP get_accSelection(VARIANT* children) override;
    STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override;
    STDMETHODIMP accSelect(long flags, VARIANT child) override;
    STDMETHODIMP accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
    STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override;
    STDMETHODIMP accHitTest(long x, long y, VARIANT* child) override;
    STDMETHODIMP accDoDefaultAction(VARIANT child) override;
    STDMETHODIMP put_accName(VARIANT, BSTR) override;
    STDMETHODIMP put_accValue(VARIANT, BSTR) override;

private:
    ~CPageAccessible() override;

    // The button a child identifier names: kSelf for the list, kInvalid for none.
    size_t ButtonOf(const VARIANT& child) const;
    // The button of `child` for a method to act on, or the failure it answers.
    HRESULT Resolve(const VARIANT& child, size_t& button) const;
    static const size_t kSelf = static_cast<size_t>(-1);
    static const size_t kInvalid = static_cast<size_t>(-2);

    CView* m_page;  // not owned: null once the page is gone
    // The system's object for the page's window: parent and outer navigation.
    CComPtr<IAccessible> m_window;
};
