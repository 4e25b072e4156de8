#pragma once
#include "accessibility/AccessibleList.h"

class CView;

// What screen readers see of a page: a list named after the page holding its entries in page
// order. A button is a push button named after it, the command as its description and "Press"
// as its default action; a separator is a label named after its caption (a separator line
// without one), which the keyboard passes by. In a list gathered from several pages, a
// button's help names the page it belongs to.
class CPageAccessible final : public CAccessibleList
{
public:
    explicit CPageAccessible(CView* page);

private:
    size_t Count() const override;
    std::wstring NameOf(size_t item) const override;
    LONG RoleOf(size_t item) const override;
    LONG StateOf(size_t item) const override;
    bool IsFocusable(size_t item) const override;
    RECT RectOf(size_t item) const override;
    size_t ItemAt(POINT point) const override;
    size_t FocusedItem() const override;
    std::wstring DescriptionOf(size_t item) const override;
    std::wstring HelpOf(size_t item) const override;
    std::wstring DefaultActionOf(size_t item) const override;
    void DoDefaultAction(size_t item) override;
    void Select(size_t item, long flags) override;

    // The button an item is, or CView::kNone for a separator.
    size_t ButtonOf(size_t item) const;

    CView* m_page;  // not owned: used only while connected
};
