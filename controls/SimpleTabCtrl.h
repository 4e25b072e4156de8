#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "framework/ScrollColumn.h"
#include "controls/TextTip.h"
#include "framework/BufferedPaint.h"
#include "framework/Dpi.h"
#include "framework/Handles.h"

class CTabAccessible;

// What the tab menu tells its owner of the user's choices: a click, a key or a screen reader.
struct TabEvents
{
    // Asked before the chosen tab becomes the selected one; false keeps the selection as it is.
    // An empty one fails the choice (std::bad_function_call) before anything changes.
    std::function<bool(unsigned)> selectionChanging;
    // The chosen tab is the selected one now.
    std::function<void(unsigned)> selectionChanged;
    // The selected tab was chosen again, by a click or a screen reader: nothing changed.
    std::function<void(unsigned)> chosenAgain;
    // Enter or Right with the keyboard on the tabs: the user goes on to what the selected one shows.
    std::function<void()> entered;
};

// The tab menu as its owner sees it: texts in, the user's choices out.
class CSimpleTabCtrl
{
public:
    virtual ~CSimpleTabCtrl();
    // Appends a tab; a null text shows as an empty tab.
    virtual void AddItem(const wchar_t* text) = 0;
    // Removes every tab, before the pages of a configuration read again are added.
    virtual void RemoveAll() = 0;
    // Marks a tab selected without telling the owner.
    virtual void SelectItem(unsigned index) = 0;
    // Moves the selection `step` tabs on, wrapping at either end, as a click on that tab does.
    virtual void ChooseNext(int step) = 0;

    // Takes over the placeholder child `placeholderId` of `parent` and shows it.
    static std::unique_ptr<CSimpleTabCtrl> CreateVert(HWND parent, UINT placeholderId, TabEvents events);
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

    // The text as given, without the space appended for drawing.
    std::wstring Name() const;
};

// Tabs stacked from the top, drawn entirely by the control. The mouse picks a tab; with the
// focus, Up, Down, Home, End, Page Up and Page Down do, and Enter and Right go on to the page. Tabs that do not fit scroll, keeping the
// selected one in view, with an arrow at each end beyond which more tabs lie.
class CSimpleTabCtrlVert : public CBufferedPaintWindowImpl<CSimpleTabCtrlVert>, public CSimpleTabCtrl
{
public:
    explicit CSimpleTabCtrlVert(TabEvents events);
    ~CSimpleTabCtrlVert() override;

    void AddItem(const wchar_t* text) override;
    void RemoveAll() override;
    void SelectItem(unsigned index) override;
    void ChooseNext(int step) override;

    // What a click on tab `index` does: asks the owner, selects, and tells it; the selected tab
    // is reported chosen again. False when the selection did not change.
    bool ChooseItem(size_t index);
    // The same, once the caller has returned (a screen reader's call): the page switch runs in
    // the window's own loop, never inside the reader's call. Dropped when the tabs have changed
    // meanwhile.
    void ChooseItemLater(size_t index);

    const std::vector<TabItem>& GetItems() const { return m_items; }
    HWND GetHwnd() const { return m_hWnd; }
    // Where tab `index` is drawn now, in client coordinates (the rectangle less the scroll).
    RECT GetDrawnRect(size_t index) const;
    // Index of the tab at a client point, or kNone.
    size_t HitTest(POINT point) const;
    // The selected tab and the tab under the pointer (never the selected one), or kNone.
    size_t GetSelected() const { return m_selected; }
    size_t GetHot() const { return m_hot; }
    TabItemState StateOf(size_t index) const;
    bool HasFocus() const { return m_hWnd && ::GetFocus() == m_hWnd; }
    int GetScrollOffset() const { return m_column.Position(); }
    // Whether tab `index` shows its whole name, in the font it is drawn in.
    bool NameFits(size_t index) const;
    // The tooltip that shows the whole name of a cut tab under the pointer; null until one is needed.
    HWND GetToolTip() const { return m_tip.Window(); }

    static const size_t kNone = static_cast<size_t>(-1);

    BEGIN_MSG_MAP(CSimpleTabCtrlVert)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
        MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        MESSAGE_HANDLER(WM_SETFOCUS, OnFocus)
        MESSAGE_HANDLER(WM_KILLFOCUS, OnFocus)
        MESSAGE_HANDLER(WM_UPDATEUISTATE, OnUpdateUiState)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(kDpiChangedAfterParent, OnDpiChangedAfterParent)
        MESSAGE_HANDLER(WM_GETOBJECT, OnGetObject)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(kChooseLater, OnChooseLater)
        CHAIN_MSG_MAP(CBufferedPaintWindowImpl<CSimpleTabCtrlVert>)
    END_MSG_MAP()

    LRESULT OnLButtonDown(UINT message, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnMouseMove(UINT message, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnFocus(UINT message, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnUpdateUiState(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& handled);
    // Lays the tabs out at the window's new DPI, in the width it has there.
    LRESULT OnDpiChangedAfterParent(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnGetObject(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnChooseLater(UINT, WPARAM wParam, LPARAM lParam, BOOL&);

    void DoPaint(HDC dc, const RECT& rect);

private:
    // Posted by ChooseItemLater: wParam the tab, lParam the tabs' generation.
    static constexpr UINT kChooseLater = WM_APP + 1;

    // Makes `index` (or kNone) the selected tab, as a click and the owner both end.
    void Select(size_t index);
    // Capture is held only while a tab is hot, so the pointer leaving it is seen.
    void ReleaseCaptureWhenNothingHot();
    void Redraw();
    void ScrollTo(int offset);
    // The column's extent and the control's height, as they are now.
    void MeasureColumn();
    // Redraws after the column has moved from `before`, if it has.
    void ColumnMoved(int before);
    void ScrollSelectedIntoView();
    // Tells screen readers which tab is selected, and focused when the control has the focus.
    void RaiseSelectionEvents();
    // A length designed at 96 DPI, at the window's DPI.
    int Px(int designed) const;
    // The rectangle of tab `n` in a control of client rectangle `client`.
    RECT LayOut(const RECT& client, LONG n) const;
    // How many whole tabs the control shows at once: what Page Up and Page Down move by.
    size_t TabsInView() const;
    // The height of the whole column, its margins included.
    int ColumnExtent() const;
    // The strip at the top (`up`) or bottom of the control that shows an arrow when more tabs lie
    // beyond it; false when none do.
    bool ArrowBand(bool up, RECT& band) const;
    // The text rectangle of tab `index` as drawn.
    RECT TextRect(size_t index) const;
    // Gives the tooltip the whole name of tab `index` when it is cut; none for kNone or a name that fits.
    void ShowWholeNameOf(size_t index);
    void RelayToToolTip(UINT message, WPARAM wParam, LPARAM lParam);

    // A key that moves the selection to tab `index`: the selected tab itself is no choice.
    void MoveSelection(size_t index);

    TabEvents m_events;
    std::vector<TabItem> m_items;
    unsigned m_generation = 0;  // counts RemoveAll: a tab chosen later names a tab of its own list
    size_t m_selected = kNone;
    size_t m_hot = kNone;
    // The tab column and how far it is scrolled out above the control.
    CScrollColumn m_column;
    // Handed out to screen readers, made on their first request; cut off from the control when
    // it goes, as readers may hold it longer.
    CComPtr<CTabAccessible> m_accessible;
    // Made on first need; it goes with the control's window or with the control.
    CTextTip m_tip;
    size_t m_tipTab = kNone;  // the tab whose whole name the tooltip holds
};
