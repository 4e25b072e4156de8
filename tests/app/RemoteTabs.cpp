#include "tests/app/RemoteTabs.h"
#include "tests/Wait.h"
#include "controls/TabAccessible.h"
#include "res/resource.h"

VARIANT Child(LONG id)
{
    VARIANT child;
    ::VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

CRemoteTabs::CRemoteTabs(HWND window)
{
    ::AccessibleObjectFromWindow(::GetDlgItem(window, IDC_TABMENU), OBJID_CLIENT, kIID_IAccessible,
                                 reinterpret_cast<void**>(&m_list));
}

int CRemoteTabs::Selected()
{
    if (!m_list)
        return -1;
    VARIANT selected;
    ::VariantInit(&selected);
    if (FAILED(m_list->get_accSelection(&selected)) || selected.vt != VT_I4)
    {
        ::VariantClear(&selected);
        return -1;
    }
    return selected.lVal - 1;
}

bool CRemoteTabs::Choose(int index)
{
    if (!m_list || FAILED(m_list->accDoDefaultAction(Child(index + 1))))
        return false;
    return PumpUntil([&] { return Selected() == index; });
}

std::vector<std::wstring> CRemoteTabs::Names()
{
    std::vector<std::wstring> names;
    long count = 0;
    if (!m_list || FAILED(m_list->get_accChildCount(&count)))
        return names;
    for (long id = 1; id <= count; ++id)
    {
        BSTR name = nullptr;
        if (FAILED(m_list->get_accName(Child(id), &name)))
            name = nullptr;
        names.emplace_back(name ? std::wstring(name, ::SysStringLen(name)) : std::wstring());
        ::SysFreeString(name);
    }
    return names;
}
