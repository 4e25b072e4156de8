#pragma once
#include <windows.h>
#include <oleacc.h>
#include <string>
#include "framework/ComObject.h"

// MinGW's oleacc import library carries a wrong IID_IAccessible; this is the interface's own.
extern const IID kIID_IAccessible;

// What screen readers see of a control that draws a list of simple items itself (the tab
// menu, a page): the list and its items as the control describes them, with location, hit
// testing and navigation. Cut off from the control by Disconnect when the control goes; a
// reader may hold the object longer, and is then told the control has gone.
class CAccessibleList : public CComObject<IAccessible>
{
public:
    CAccessibleList(const CAccessibleList&) = delete;
    CAccessibleList& operator=(const CAccessibleList&) = delete;

    void Disconnect();
    // Child identifiers count from 1; 0 is the list itself.
    static LONG ChildId(size_t item) { return static_cast<LONG>(item + 1); }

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

protected:
    // The list itself where an item is asked for, and no item where one is answered.
    static const size_t kSelf = static_cast<size_t>(-1);
    static const size_t kNoItem = static_cast<size_t>(-2);

    explicit CAccessibleList(HWND window);
    ~CAccessibleList() override;

    HWND Window() const { return m_hWnd; }
    bool HasFocus() const { return ::GetFocus() == m_hWnd; }
    // An item drawn outside the control's client area, or in a control out of sight.
    bool OutOfSight(size_t item) const;

    // What the control says, asked only while it is connected; `item` is kSelf or an index.
    virtual size_t Count() const = 0;
    virtual std::wstring NameOf(size_t item) const = 0;
    virtual LONG RoleOf(size_t item) const = 0;
    // The states beyond focusable.
    virtual LONG StateOf(size_t item) const = 0;
    // Whether an item takes the keyboard (a label in the list does not); the list itself does.
    virtual bool IsFocusable(size_t) const { return true; }
    // An item's rectangle in client coordinates.
    virtual RECT RectOf(size_t item) const = 0;
    // The item at a client point, or kNoItem.
    virtual size_t ItemAt(POINT point) const = 0;
    // While the control has the focus: the item that has it, or kSelf.
    virtual size_t FocusedItem() const = 0;
    virtual size_t SelectedItem() const { return kNoItem; }
    // Empty texts are none.
    virtual std::wstring DescriptionOf(size_t) const { return std::wstring(); }
    virtual std::wstring HelpOf(size_t) const { return std::wstring(); }
    virtual std::wstring DefaultActionOf(size_t item) const = 0;
    virtual void DoDefaultAction(size_t item) = 0;
    // SELFLAG_ flags for the list or an item.
    virtual void Select(size_t item, long flags) = 0;

private:
    // The item a child identifier names: kSelf for the list, kNoItem for none.
    size_t ItemOf(const VARIANT& child) const;
    // The item of `child` for a method to act on, or the failure it answers.
    HRESULT Resolve(const VARIANT& child, size_t& item) const;

    HWND m_hWnd;
    bool m_connected = true;
    // The system's object for the control's window: parent and outer navigation.
    CComPtr<IAccessible> m_window;
};

// Answers WM_GETOBJECT for a control's client area with its object, made by `make` on the first
// request; what else is asked for is the system's (`handled` cleared).
template <class T, class TMake>
LRESULT AnswerGetObject(CComPtr<T>& object, TMake make, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (static_cast<LONG>(lParam) != OBJID_CLIENT)
    {
        handled = FALSE;
        return 0;
    }
    if (!object)
        object = make();
    return ::LresultFromObject(kIID_IAccessible, wParam, object.Get());
}
