#pragma once
#include "accessibility/AccessibleList.h"

class CSimpleTabCtrlVert;

// What screen readers see of the tab menu: a page tab list with one page tab per tab, named
// after its page, that a reader can select through the tab's default action.
class CTabAccessible final : public CAccessibleList
{
public:
    explicit CTabAccessible(CSimpleTabCtrlVert* control);

private:
    size_t Count() const override;
    std::wstring NameOf(size_t item) const override;
    LONG RoleOf(size_t item) const override;
    LONG StateOf(size_t item) const override;
    RECT RectOf(size_t item) const override;
    size_t ItemAt(POINT point) const override;
    size_t FocusedItem() const override;
    size_t SelectedItem() const override;
    std::wstring DefaultActionOf(size_t item) const override;
    void DoDefaultAction(size_t item) override;
    void Select(size_t item, long flags) override;

    CSimpleTabCtrlVert* m_control;  // not owned: used only while connected
};
