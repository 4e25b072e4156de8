#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include "framework/BufferedPaint.h"
#include "framework/Dpi.h"
#include "framework/Handles.h"

class CNoticeAccessible;

// A quiet line of text across the foot of an area, with a link at its end: "2 buttons of this
// page are not shown: their files are missing. What was left out...". The link is a stop for
// the keyboard (Enter or Space follows it) and for the mouse; a sentence too long for the line
// is cut with an ellipsis, the link kept whole. Screen readers see a text named after the
// sentence, holding the link.
class CNoticeLine : public CBufferedPaintWindowImpl<CNoticeLine>
{
public:
    CNoticeLine();
    ~CNoticeLine() override;
    CNoticeLine(const CNoticeLine&) = delete;
    CNoticeLine& operator=(const CNoticeLine&) = delete;

    // The line's window, hidden, in `parent`; null when it cannot be made.
    HWND Create(HWND parent);
    // Shows the sentence and the link; `follow` runs when the link is followed, once the input
    // that followed it has been handled. The same texts again change nothing.
    void Show(std::wstring sentence, std::wstring link, std::function<void()> follow);
    void Hide();
    bool IsShown() const;
    const std::wstring& GetSentence() const { return m_sentence; }
    const std::wstring& GetLink() const { return m_link; }

    // The line's height at the window's DPI.
    int Height() const;
    // Where the link is drawn, in client coordinates; empty when there is none.
    RECT LinkRect() const;
    bool IsLinkHot() const { return m_hot; }
    // What a click on the link does.
    void Follow();

    // Posted to the line: follows the link.
    static constexpr UINT kFollow = WM_APP + 5;

    BEGIN_MSG_MAP(CNoticeLine)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(kDpiChangedAfterParent, OnSize)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
        MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        MESSAGE_HANDLER(WM_SETFOCUS, OnFocus)
        MESSAGE_HANDLER(WM_KILLFOCUS, OnFocus)
        MESSAGE_HANDLER(WM_UPDATEUISTATE, OnUpdateUiState)
        MESSAGE_HANDLER(WM_GETOBJECT, OnGetObject)
        MESSAGE_HANDLER(kFollow, OnFollow)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        CHAIN_MSG_MAP(CBufferedPaintWindowImpl<CNoticeLine>)
    END_MSG_MAP()

    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnFocus(UINT message, WPARAM, LPARAM, BOOL&);
    LRESULT OnUpdateUiState(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnGetObject(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnFollow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);

    void DoPaint(HDC dc, const RECT& rect);

private:
    struct Layout
    {
        RECT sentence;
        RECT link;
    };
    Layout Measure(HDC dc) const;
    UINT Dpi() const;
    bool OnLink(LPARAM lParam) const;
    void SetHot(bool hot);

    std::wstring m_sentence;
    std::wstring m_link;
    std::function<void()> m_follow;
    bool m_hot = false;
    bool m_pressed = false;   // the mouse went down on the link
    bool m_tracking = false;  // the pointer's leaving is reported
    // Handed out to screen readers, made on their first request; cut off from the line when it
    // goes, as readers may hold it longer.
    CComPtr<CNoticeAccessible> m_accessible;
};
