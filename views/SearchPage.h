#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include "config/CommandSearch.h"
#include "config/Config.h"
#include "framework/BufferedPaint.h"
#include "framework/Handles.h"
#include "views/View.h"

class CViewContainer;

// Find by typing: characters typed anywhere in the main window start a search of the buttons
// of every page, built or not. While it is on, this window covers the page area: a line at the
// top shows what was typed and how many buttons it found, and a page below lists them, each
// with the name of its page, the first one focused. Escape, or Backspace past the first
// character, ends it and brings back the page that was shown; choosing a tab ends it too.
class CSearchPage : public CBufferedPaintWindowImpl<CSearchPage>
{
public:
    // Longer texts are not searched: no name is this long, and each key stays quick.
    static constexpr size_t kLongestText = 1024;

    // Neither is owned; both outlive the search.
    CSearchPage(CViewContainer& container, const CConfig& config);
    ~CSearchPage() override;
    CSearchPage(const CSearchPage&) = delete;
    CSearchPage& operator=(const CSearchPage&) = delete;

    // A message on its way to the main window or one of its controls, before the dialog
    // manager sees it: typed characters go to the search, and while it is on, Backspace edits
    // it, Escape ends it and the space bar types a blank. True when the message was taken.
    bool PreTranslate(const MSG& msg);

    bool IsOn() const { return m_on; }
    const std::wstring& GetText() const { return m_text; }
    // The page of found buttons; null before the first search.
    CView* GetResults() const { return m_results.get(); }

    // Ends the search: the page that was shown comes back, and the keyboard goes back where it
    // was. Nothing happens when no search is on.
    void End();
    // The file read again, once the container shows its pages: a search under way is made again
    // in `config` and stays in front, before the document it found its buttons in goes.
    void SetConfig(const CConfig& config);
    // The DPI from now on, also for the window when it is made later; the main window passes
    // its own when it changes.
    void SetDpi(UINT dpi);
    // Shows page `index` as the tab menu asks, ending a search under way first; false when the
    // page cannot be shown.
    bool SelectPage(unsigned index);

    BEGIN_MSG_MAP(CSearchPage)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        CHAIN_MSG_MAP(CBufferedPaintWindowImpl<CSearchPage>)
    END_MSG_MAP()

    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    void DoPaint(HDC dc, const RECT& rect);

private:
    // The window and its page of found buttons, made with the first search: a window that is
    // never searched in costs nothing at start. False when they cannot be made.
    bool EnsureWindow();
    bool HasKeyboard() const;
    // The keyboard on the shown page's focused button, else on the control before the area.
    void FocusCurrentPage();
    void Type(wchar_t character);
    void Erase();
    // Finds what the text now says and shows it.
    void Update();
    // The page area's own pages out of sight, or the current one back in front: true when it
    // fills the area.
    void HidePages();
    bool ShowCurrentPage();
    // Out of sight; `covered`: a page in front fills the area already.
    void Leave(bool covered);
    RECT HeaderRect() const;
    void MakeFont();
    void PlaceResults();

    CViewContainer& m_container;
    const CConfig* m_config;  // not owned
    bool m_on = false;
    std::wstring m_text;
    size_t m_found = 0;
    // Every name and command folded, made with the first search of a document and kept for
    // the next ones: the document changes only when the file is read again.
    std::unique_ptr<CCommandSearch> m_search;
    std::unique_ptr<CView> m_results;
    // Where the keyboard was when the search started.
    HWND m_focusBefore = nullptr;
    UINT m_dpi = 0;  // 0: the container's, when the window is made
    CFontHandle m_textFont;
};
