#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "framework/BufferedPaint.h"

// The tab menu as its owner sees it: texts in, a selection callback out.
class CSimpleTabCtrl
{
public:
    virtual ~CSimpleTabCtrl();
    // Appends a tab; a null text shows as an empty tab.
    virtual void AddItem(const wchar_t* text, int value) = 0;
    // Marks a tab selected without asking the callback.
    virtual void SelectItem(unsigned index) = 0;

    // Takes over the placeholder child `placeholderId` of `parent` and shows it. `onSelect` is
    // asked before a clicked tab becomes the selected one.
    static std::unique_ptr<CSimpleTabCtrl> CreateVert(HWND parent, UINT placeholderId,
                                                      std::function<bool(unsigned)> onSelect);
};

enum class TabItemState : int32_t
{
    Normal = 0,
    Hot = 1,
    Selected = 2,
};

struct TabItem
{
    std::wstring text;  // with one trailing space
    RECT rect;          // fixed when the tab is added
    TabItemState state;
    int32_t value;      // the owner's, never interpreted
};

// Tabs stacked from the top, drawn entirely by the control, driven by the mouse only.
class CSimpleTabCtrlVert : public CBufferedPaintWindowImpl<CSimpleTabCtrlVert>, public CSimpleTabCtrl
{
public:
    explicit CSimpleTabCtrlVert(std::function<bool(unsigned)> onSelect);

    void AddItem(const wchar_t* text, int value) override;
    void SelectItem(unsigned index) override;

    const std::vector<TabItem>& GetItems() const { return m_items; }
    HWND GetHwnd() const { return m_hWnd; }

    BEGIN_MSG_MAP(CSimpleTabCtrlVert)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        CHAIN_MSG_MAP(CBufferedPaintWindowImpl<CSimpleTabCtrlVert>)
    END_MSG_MAP()

    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&);

    void DoPaint(HDC dc, const RECT& rect);

private:
    static const size_t kNone = static_cast<size_t>(-1);

    size_t HitTest(POINT point) const;
    size_t FindFirst(TabItemState state) const;
    // Capture is held only while a tab is hot, so the pointer leaving it is seen.
    void ReleaseCaptureWhenNothingHot();
    void Redraw();

    std::function<bool(unsigned)> m_onSelect;
    std::vector<TabItem> m_items;
};
