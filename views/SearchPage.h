#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include "config/CommandSearch.h"
#include "config/Config.h"
#include "config/UseCounts.h"
#include "framework/BufferedPaint.h"
#include "framework/Handles.h"
#include "views/View.h"

// What find by typing shows: a window over the page area with a line at the top that shows what
// was typed and how many buttons it found, and a page below that lists them, each with the name
// of its page. The page area decides when it is searched in and when it is in front.
class CSearchPage : public CBufferedPaintWindowImpl<CSearchPage>
{
public:
    // Longer texts are not searched: no name is this long, and each key stays quick.
    static constexpr size_t kLongestText = 1024;

    // `config` is not owned: it outlives the search, or SetConfig replaces it first. The buttons
    // found come in the order of `useCounts` (not owned, may be null) unless the file asks for
    // its own order.
    CSearchPage(const CConfig& config, const CUseCounts* useCounts);
    ~CSearchPage() override;
    CSearchPage(const CSearchPage&) = delete;
    CSearchPage& operator=(const CSearchPage&) = delete;

    // The window, hidden, over the whole of `parent`, with its page of found buttons: made with
    // the first search, so that a window never searched in holds none. False when they cannot
    // be made.
    bool Make(HWND parent);

    const std::wstring& GetText() const { return m_text; }
    // The page of found buttons; null before the first search.
    CView* GetResults() const { return m_results.get(); }
    // Whether the keyboard is on this window or its page.
    bool HasKeyboard() const;

    // Folds a slice of the names and commands for the first search of this document, so that
    // its first key does not wait for them; true while some remain. Needs no window.
    bool Prepare();
    // Adds a character to what is searched and finds again; false, with a beep, past the
    // longest text, which takes both halves of a pair or neither.
    bool Add(wchar_t character);
    // Takes the last character back (both halves of a pair), and finds again while any is left.
    void TakeBack();
    // Forgets what was typed.
    void Clear();
    // The file read again: what is typed is found again in `config`, before the document it
    // found its buttons in goes.
    void SetConfig(const CConfig& config);

    BEGIN_MSG_MAP(CSearchPage)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(kDpiChangedAfterParent, OnDpiChangedAfterParent)
        CHAIN_MSG_MAP(CBufferedPaintWindowImpl<CSearchPage>)
    END_MSG_MAP()

    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    // The line of what is typed in the font and height of the window's new DPI.
    LRESULT OnDpiChangedAfterParent(UINT, WPARAM, LPARAM, BOOL&);
    void DoPaint(HDC dc, const RECT& rect);

private:
    // Finds what the text now says and shows it.
    void Update();
    RECT HeaderRect() const;
    void MakeFont(UINT dpi);
    void PlaceResults();

    const CConfig* m_config;  // not owned
    const CUseCounts* m_useCounts;  // not owned; null: the order of the file
    std::wstring m_text;
    size_t m_found = 0;
    // Every name and command folded, made with the first search of a document and kept for
    // the next ones: the document changes only when the file is read again.
    std::unique_ptr<CCommandSearch> m_search;
    std::unique_ptr<CView> m_results;
    CFontHandle m_textFont;  // at the window's DPI
};
