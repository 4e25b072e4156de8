#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "config/CommandPage.h"
#include "controls/Separator.h"
#include "res/resource.h"
#include "views/ViewBase.h"

// One command page: a column of command-link buttons and separators, one per entry, that
// launches the entry of a clicked button. Keeps its own copy of the page. A column taller than
// the view scrolls.
class CView : public CViewBase<CView>
{
public:
    enum { IDD = IDD_VIEW };

    explicit CView(const CCommandPage& page);

    // Creates the view hidden in `parent` with every child, and returns its window. Given an
    // area, the view takes it before its children are made, so they are laid out once, as a
    // resize to that area would leave them. Null, with no window left behind, when the view or
    // any of its children cannot be created.
    HWND Create(HWND parent, const RECT* area = nullptr);

    // The buttons start without their icons: each call fetches and sets the next one. False
    // once every button has its icon (or has none to get).
    bool SetNextIcon();
    bool HasPendingIcons() const { return m_nextIcon < m_buttons.size(); }

    // Windows the view holds, its own included; 0 when it has none.
    size_t WindowCount() const;

    BEGIN_MSG_MAP(CView)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_RANGE_HANDLER(kFirstCommandId, kLastCommandId, OnCommand)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_VSCROLL, OnVScroll)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        MESSAGE_HANDLER(WM_CONTEXTMENU, OnContextMenu)
        CHAIN_MSG_MAP(CViewBase<CView>)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(WORD code, WORD, HWND control, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnVScroll(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnContextMenu(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);

    // The entry behind one of this view's buttons; null for any other window.
    const CCommandItem* ItemFor(HWND button) const;

    // Moves the keyboard focus from `from` to the next button in `step`'s direction (+1 down,
    // -1 up), past separators; false when there is none that way.
    bool FocusNextButton(HWND from, int step);
    // Gives the focus to the button that had it last on this page, else the first; false when
    // the page has no button.
    bool FocusButton();

    // Pixels of the column scrolled out of sight above the view.
    int GetScrollPosition() const { return m_position; }
    void SetScrollPosition(int position);

    // The entry at position i has the command identifier kFirstCommandId + i, separators counted.
    static constexpr WORD kFirstCommandId = 40000;
    static constexpr WORD kLastCommandId = 0xFFFF;
    // Posted to the parent when a button of a page that is not the shown one takes the focus.
    static constexpr UINT kFocusOnPageAway = WM_APP + 2;

private:
    // A child of the column: where it stands in the column and where it was last placed.
    struct Child
    {
        HWND window;  // destroyed with the view's window
        int top;      // in the column, from its top
        int height;
        int placedTop;
        int placedWidth;
    };

    // False when a child window could not be created; the building stops there.
    bool BuildChildren();
    void UpdateScrollBar();
    void PlaceChildren();
    void ScrollIntoView(HWND child);

    std::wstring m_name;
    std::vector<CCommandItem> m_items;
    std::vector<HWND> m_buttons;  // child windows: destroyed with the view's window
    std::vector<std::unique_ptr<CSeparator>> m_separators;
    std::vector<Child> m_column;  // every child, in entry order
    int m_extent = 0;             // the column's height, margins included
    int m_position = 0;
    int m_wheelRest = 0;          // wheel motion not yet worth a pixel
    int m_width = 0;              // the client size the children are placed for
    int m_height = 0;
    HWND m_lastFocus = nullptr;
    size_t m_nextIcon = 0;         // the first button still waiting for its icon
    const RECT* m_area = nullptr;  // during Create only
    bool m_complete = false;
    bool m_laidOut = false;        // the children fit m_width and m_height
};
