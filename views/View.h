#pragma once
#include <windows.h>
#include <set>
#include <functional>
#include <string>
#include <vector>
#include "config/CommandPage.h"
#include "framework/ScrollColumn.h"
#include "controls/TextTip.h"
#include "framework/BufferedPaint.h"
#include "framework/Dpi.h"
#include "framework/Handles.h"
#include "views/CommandLinkPainter.h"
#include "views/PageLayout.h"

class CPageAccessible;

// One command page: its entries as command links and separators in one column, laid out,
// drawn and handled by this one window. A column taller than the window scrolls. The keyboard
// focus of the page is one of its buttons, drawn with the focus mark; screen readers see a list
// of push buttons (WM_GETOBJECT).
class CView : public CBufferedPaintWindowImpl<CView>
{
public:
    // An entry as the page shows it. Not owned: the configuration document (or whatever made
    // the list) outlives the page. `origin` names the page an entry comes from in a list
    // gathered from several, shown as a line of its own; null for a page's own entries.
    struct Entry
    {
        const CCommandItem* item;
        const std::wstring* origin;
    };

    // The page's entries stay in `page`, which outlives the view.
    explicit CView(const CCommandPage& page);
    CView(std::wstring name, std::vector<Entry> entries);
    ~CView() override;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    // Creates the page hidden in `parent` over `area`, at the parent's DPI; null when the window
    // cannot be made.
    HWND Create(HWND parent, const RECT& area);
    // The DPI the page is laid out and drawn at: its window's.
    UINT GetDpi() const { return m_layout.Dpi(); }
    // Shows other entries under another name, from the top, the first button focused: a list
    // that changes as it is asked for again (the buttons a search finds).
    // The same entries again keep their focused button and place.
    void SetEntries(std::wstring name, std::vector<Entry> entries);

    const std::wstring& GetName() const { return m_name; }
    // The square size the buttons' icons are drawn at.
    int IconSize() const { return m_painter.IconSize(); }

    // The entries, buttons and separators, in page order: what screen readers are told of.
    size_t GetEntryCount() const { return m_layout.EntryCount(); }
    const CCommandItem& GetEntryItem(size_t entry) const { return *m_entries.at(entry).item; }
    const std::wstring* GetEntryOrigin(size_t entry) const { return m_entries.at(entry).origin; }
    RECT GetEntryRect(size_t entry) const;
    // The entry at a client point, or kNone.
    size_t EntryAt(POINT point) const;
    // The button an entry is, or kNone for a separator; and the entry a button is.
    size_t GetButtonOfEntry(size_t entry) const { return m_layout.ButtonOf(entry); }
    size_t GetEntryOfButton(size_t button) const { return m_layout.EntryOf(button); }

    // The buttons, in page order (separators are not counted).
    size_t GetButtonCount() const { return m_layout.ButtonCount(); }
    const CCommandItem& GetButtonItem(size_t button) const;
    const std::wstring* GetButtonOrigin(size_t button) const;
    // Where a button is drawn now, in client coordinates.
    RECT GetButtonRect(size_t button) const;
    // The button at a client point, or kNone.
    size_t ButtonAt(POINT point) const;
    bool IsHot(size_t button) const { return button == m_hot && button != kNone; }
    bool IsPressed(size_t button) const;
    // Whether the button's target has been looked for and is not there (its red cross).
    bool IsKnownMissing(size_t button) const;
    bool HasFocus() const;
    // The button that has the focus when the page has it, and gets it when Tab comes back;
    // kNone without buttons.
    size_t GetFocusedButton() const { return m_focused; }
    // Moves the focus mark to a button, scrolled into view unless `scroll` is false; screen
    // readers hear of it while the page has the keyboard.
    void SetFocusedButton(size_t button, bool scroll = true);
    // What a click on the button does.
    void PressButton(size_t button);
    // Told of every command the page has started, once it has; what the page shows may change
    // from there.
    void SetOnStarted(std::function<void(const CCommandItem&)> onStarted) { m_onStarted = std::move(onStarted); }
    // Gives the keyboard to the page, on its focused button, scrolled into view unless
    // `keepPlace` (the keyboard given back where it was); false when it has no button.
    bool TakeFocus(bool keepPlace = false);

    // Pixels of the column scrolled out of sight above the window.
    int GetScrollPosition() const { return m_column.Position(); }
    void SetScrollPosition(int position);

    static constexpr size_t kNone = static_cast<size_t>(-1);
    // Posted to the parent when the page takes the focus while it is not the shown one.
    static constexpr UINT kFocusOnPageAway = WM_APP + 2;
    // Posted to the page: presses button wParam as a click does.
    static constexpr UINT kPress = WM_APP + 4;

    BEGIN_MSG_MAP(CView)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_VSCROLL, OnVScroll)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
        MESSAGE_HANDLER(WM_CONTEXTMENU, OnContextMenu)
        MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
        MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
        MESSAGE_HANDLER(WM_UPDATEUISTATE, OnUpdateUiState)
        MESSAGE_HANDLER(WM_GETOBJECT, OnGetObject)
        MESSAGE_HANDLER(WM_THEMECHANGED, OnThemeChanged)
        MESSAGE_HANDLER(kDpiChangedAfterParent, OnDpiChangedAfterParent)
        MESSAGE_HANDLER(kIconKnown, OnIconKnown)
        MESSAGE_HANDLER(kPress, OnPress)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        CHAIN_MSG_MAP(CBufferedPaintWindowImpl<CView>)
    END_MSG_MAP()

    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnVScroll(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnLButtonDblClk(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnContextMenu(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnKeyUp(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnUpdateUiState(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnGetObject(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnThemeChanged(UINT, WPARAM, LPARAM, BOOL&);
    // Every size, font, theme part and icon of the page at its window's new DPI; the page keeps
    // its place in the column and its focused button.
    LRESULT OnDpiChangedAfterParent(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnIconKnown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPress(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);

    void DoPaint(HDC dc, const RECT& rect);

private:
    // Posted by the icon cache once a picture asked for while painting is known.
    static constexpr UINT kIconKnown = WM_APP + 3;

    void Layout(UINT dpi);
    UINT Dpi() const { return GetWindowDpi(m_hWnd); }
    void UpdateScrollBar();
    // Scrolls the column; false when it did not move.
    bool ScrollTo(int position);
    // Brings the window after the column, which has moved from `from`.
    void Scrolled(int from);
    void ScrollButtonIntoView(size_t button);
    void InvalidateButton(size_t button);
    void SetHot(size_t button);
    // The focus mark shows when the page has the keyboard and the system shows focus marks.
    bool ShowsFocusMark() const;
    LinkState StateOf(size_t button) const;
    LinkContent ContentOf(size_t button);
    // Moves the focus `count` buttons on (negative: up), stopping at either end.
    void MoveFocus(long long count);
    // Page Up (-1) and Page Down (1): the focus moves by the window's height.
    void PageFocus(int direction);
    void Launch(size_t button, bool asAdministrator = false) const;
    void Started(const CCommandItem& item) const;
    // A button as screen readers know it: its place among the entries.
    LONG AccessibleId(size_t button) const;
    // Tells screen readers of buttons drawn before their target was known that turned out
    // missing.
    void AnnounceTargetsFound();
    // The tooltip shows the whole name and command of a button whose text is cut.
    void UpdateTooltip(size_t button);
    void RelayToTooltip(UINT message, WPARAM wParam, LPARAM lParam);

    std::wstring m_name;
    std::vector<Entry> m_entries;
    CPageLayout m_layout;
    int m_width = 0;                      // the client size laid out for
    CScrollColumn m_column;
    CCommandLinkPainter m_painter;

    size_t m_hot = kNone;
    size_t m_pressed = kNone;   // held by the mouse or the space bar
    bool m_pressedByKey = false;
    bool m_pointerOnPressed = false;
    size_t m_focused = kNone;
    bool m_tracking = false;    // the pointer's leaving is reported
    bool m_focusKeepsPlace = false;  // the focus comes with a click, or is given back: nothing scrolls

    std::function<void(const CCommandItem&)> m_onStarted;
    CTextTip m_tooltip;
    size_t m_tooltipButton = kNone;  // the button whose whole text the tip shows
    // Buttons drawn while their target was still being looked for: a missing one changes the
    // state readers are told. Only buttons in sight are drawn, so the set stays small.
    std::set<size_t> m_targetsAwaited;
    // Handed out to screen readers, made on their first request; cut off from the page when it
    // goes, as readers may hold it longer.
    CComPtr<CPageAccessible> m_accessible;
};
