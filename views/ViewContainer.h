#pragma once
#include <functional>
#include <memory>
#include <vector>
#include "config/CommandSearch.h"
#include "config/Config.h"
#include "controls/NoticeLine.h"
#include "framework/WindowImpl.h"
#include "views/NoPagesNote.h"
#include "views/SearchPage.h"
#include "views/View.h"
#include "views/WindowAnimate.h"

class CSimpleTabCtrl;
class CUseCounts;

// The page area: one tab per command page, the page's view built when it is first shown, and
// the slide between them. A page is one window, so built pages stay built: each comes back as
// the user left it. Find by typing is a mode of the area: characters typed anywhere in the main
// window search the buttons of every page, built or not, and the buttons found cover the pages
// until Escape, Backspace past the first character or a tab chosen ends it. A quiet line at the
// foot of the area says what the page shown leaves out (buttons whose files are missing), and a
// file without pages gets a note on how to add one.
class CViewContainer : public CWindowImpl<CViewContainer>
{
public:
    // `configuration` is not owned and outlives the container. `onSwitch` is told of every page
    // switched to, before its slide starts. `showLeftOut` opens "What was left out...", where
    // the quiet line leads. `useCounts`, when given, counts every command the pages start and
    // orders the buttons a search finds; not owned, it outlives the container.
    CViewContainer(const CConfig& configuration, std::function<void(unsigned)> onSwitch,
                   std::function<void()> showLeftOut = nullptr, CUseCounts* useCounts = nullptr);
    ~CViewContainer() override;

    // Replaces the placeholder control by the container, adds a tab for every page and shows
    // page `start`, or the first when there is no such page. False when there is no placeholder
    // or the window cannot be created.
    bool CreateInPlace(CSimpleTabCtrl& tabs, HWND parent, UINT placeholderId, unsigned start);
    // Whether page `index` can be shown, its view built on the first visit: what the tab menu
    // asks before its tab is selected.
    bool CanShowPage(unsigned index);
    // Switches to a page, building its view on the first visit; a search under way ends, and the
    // page chosen comes in its place, also when it is the page shown. False, with the shown page
    // kept, when the page cannot be built.
    bool SelectPage(unsigned index);

    // A message on its way to the main window or one of its controls, before the dialog manager
    // sees it: typed characters go to the search, and while it is on, Backspace edits it, Escape
    // ends it and the space bar types a blank. True when the message was taken.
    bool PreTranslate(const MSG& msg);
    // The keyboard onto the page shown (the buttons found, while a search is on), on its
    // focused button; false, with the keyboard left where it is, when it has none.
    bool FocusShownPage();
    bool IsSearching() const { return m_searching; }
    // Folds the names and commands for the first search, a slice a call; called while the
    // window is idle, so that the first key does not wait for them. True while more remains.
    bool PrepareSearch();
    // Ends the search: the page that was shown comes back, and the keyboard goes back where it
    // was. Nothing happens when no search is on.
    void EndSearch();
    const CSearchPage& GetSearch() const { return m_search; }
    // Says something in the quiet line until the next page switch, search or reload, which
    // bring back what the page shown has to say; `follow` runs when its link is followed.
    void ShowNotice(std::wstring sentence, std::wstring link, std::function<void()> follow);
    // The quiet line, and the note on a file without pages; their windows are made when first
    // shown.
    const CNoticeLine& GetNotice() const { return m_notice; }
    const CNoPagesNote& GetNoPagesNote() const { return m_noPages; }

    // Makes ready what the first slide needs; called once the window has been painted, so that
    // the first switch does not wait for it.
    void PrepareSlide() noexcept { m_transition.Prepare(); }
    // Shows the pages of `configuration` (the file read again) in place of the ones shown, and
    // their tabs in `tabs`: the page shown stays shown when a page of that name is still there
    // (else the first), and every page comes back as the user left it, scrolled and focused, when
    // it is built again. A search under way is made again in the new file and stays in front.
    // The old configuration may go once this returns.
    void Reload(const CConfig& configuration, CSimpleTabCtrl& tabs);

    // Posted to itself: a button found was started.
    static constexpr UINT kEndSearch = WM_APP + 6;

    BEGIN_MSG_MAP(CViewContainer)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(CView::kFocusOnPageAway, OnFocusOnPageAway)
        MESSAGE_HANDLER(kEndSearch, OnEndSearch)
        MESSAGE_HANDLER(kDpiChangedAfterParent, OnDpiChangedAfterParent)
    END_MSG_MAP()

    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    // The quiet line is as high as its text at the new DPI.
    LRESULT OnDpiChangedAfterParent(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFocusOnPageAway(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEndSearch(UINT, WPARAM, LPARAM, BOOL&);

    // The page that is shown; null when there is none.
    CView* GetCurrentView() const;
    unsigned GetCurrent() const { return m_current; }
    size_t GetPageCount() const { return m_pages.size(); }
    // The page's view, or null while it is not built.
    CView* GetView(unsigned index) const;

private:
    // Where the pages and the search stand: the client area above the quiet line.
    RECT PageArea() const;
    // Fits every window of the area to it, the quiet line at its foot.
    void PlaceChildren();
    // The quiet line as the page shown, or the search, asks for it, unless a notice is held.
    void UpdateNotice();
    void ShowLine(std::wstring sentence, std::wstring link, std::function<void()> follow);
    // The buttons of each page left out because their files are missing, and the note when
    // there are no pages: from the document shown.
    void ReadLeftOut();
    // The buttons left out as missing that what is typed would find.
    size_t MissingFound();

    // The focus onto the page's focused button, else the control before the area; `keepPlace`:
    // the page stays scrolled where it is.
    void FocusPage(CView* view, bool keepPlace = false);
    // The switch itself, with no search on.
    bool SwitchTo(unsigned index);

    // The search's windows, made once; false when they cannot be.
    bool MakeSearch();
    void StartSearch(wchar_t character);
    // A page, or the buttons found (`fromSearch`), started the command of `item`.
    void Started(const CCommandItem& item, bool fromSearch);
    void TakeBackFromSearch();
    // The pages out of sight under the search, or the current one back in front: true when it
    // fills the area.
    void HidePages();
    bool ShowCurrentPage();
    // The search out of sight; `covered`: a page in front fills the area already.
    void LeaveSearch(bool covered);

    // The view of the page, built over the whole area when it has none; null when it cannot be.
    CView* Build(unsigned index);
    // Adds the tabs and shows page `start`, or the first when there is none.
    void ShowPages(CSimpleTabCtrl& tabs, unsigned start);

    // A page and where the user left it, kept for a view built again.
    struct Page
    {
        std::unique_ptr<CView> view;  // null until first shown
        int scrollPosition = 0;
        size_t focusedButton = CView::kNone;
    };

    const CConfig* m_configuration;  // not owned
    std::function<void(unsigned)> m_onSwitch;
    unsigned m_current = 0;
    // The current page is in the area (under a search or not): a start page that could not be
    // built is current but shown by choosing it again.
    bool m_currentShown = false;
    unsigned m_previous = 0;
    std::vector<Page> m_pages;
    SIZE m_areaSize{-1, -1};  // the client size the views were last fitted to
    CWindowAnimate m_transition;
    CUseCounts* m_useCounts;  // not owned; null: no counts
    CSearchPage m_search;
    bool m_searching = false;
    CNoticeLine m_notice;
    bool m_noticeHeld = false;  // a notice shown from outside, until the next switch
    std::function<void()> m_showLeftOut;
    std::vector<size_t> m_missing;  // per page
    size_t m_missingTotal = 0;
    // The missing buttons as the search finds them, made with the first search that needs it.
    std::unique_ptr<CCommandSearch> m_missingSearch;
    CNoPagesNote m_noPages;
    // Where the keyboard was when the search started.
    HWND m_focusBeforeSearch = nullptr;
};
