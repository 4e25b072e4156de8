#pragma once
#include <memory>
#include <vector>
#include "config/Config.h"
#include "framework/MessageLoop.h"
#include "framework/WindowImpl.h"
#include "views/View.h"
#include "views/WindowAnimate.h"

class CSimpleTabCtrl;

// The page area: one tab per command page, the page's view built when it is first shown, and
// the slide between them.
class CViewContainer : public CWindowImpl<CViewContainer>, public CIdleHandler
{
public:
    // The windows that built pages may hold together. Windows refuses a process more than
    // 10,000 window objects (icons count too), and a Wine server holds about 32,700 for all its
    // processes, a button with an icon taking two. Three pages of the largest size the
    // configuration allows (1,000 entries) always fit.
    static constexpr size_t kWindowBudget = 4000;
    static_assert(kWindowBudget >= 3 * (1 + kMaxEntriesPerPage), "the shown, outgoing and incoming pages fit");

    // `configuration` is not owned and outlives the container.
    explicit CViewContainer(CConfig& configuration, size_t windowBudget = kWindowBudget);
    ~CViewContainer() override;

    // Replaces the placeholder control by the container, adds a tab for every page and shows
    // the last opened one. False when there is no placeholder or the window cannot be created.
    bool CreateInPlace(CSimpleTabCtrl& tabs, HWND parent, UINT placeholderId);
    // Switches to a page, building its view on the first visit, and records it as the last
    // opened one. False, with the shown page kept, when the page cannot be built.
    bool SelectPage(unsigned index);

    // Sets the shown page's icons, one per idle pass, once the page is on screen.
    BOOL OnIdle() override;

    BEGIN_MSG_MAP(CViewContainer)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(kMoreIdleWork, OnMoreIdleWork)
        MESSAGE_HANDLER(CView::kFocusOnPageAway, OnFocusOnPageAway)
    END_MSG_MAP()

    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    // Posted while icons wait: its arrival starts another idle pass.
    LRESULT OnMoreIdleWork(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnFocusOnPageAway(UINT, WPARAM, LPARAM, BOOL&);

    // The page that is shown; null when there is none.
    CView* GetCurrentView() const;
    unsigned GetCurrent() const { return current; }
    size_t GetPageCount() const { return pages.size(); }
    // The page's view, or null while it is not built.
    CView* GetView(unsigned index) const;
    // Windows held by the built views together.
    size_t GetViewWindows() const;

private:
    // The focus onto the page's last focused or first button, else the control before the area.
    void FocusPage(CView& view);
    static constexpr UINT kMoreIdleWork = WM_APP + 1;

    struct Page
    {
        std::shared_ptr<CView> view;  // null until first shown, and after a discard
        unsigned long long shown = 0;  // when it last became the current page; 0: never
        int scrollPosition = 0;        // kept while the page is discarded
    };

    // The view of the page, built over the whole area when it has none; null when it cannot be.
    CView* Build(unsigned index);
    // Makes room for `needed` windows by discarding hidden built pages, least recently shown
    // first; false when even that is not enough.
    bool MakeRoom(size_t needed);
    void Discard(Page& page);
    void MarkShown(unsigned index);

    CConfig& configuration;
    const size_t windowBudget;
    unsigned current = 0;
    unsigned previous = 0;
    std::vector<Page> pages;
    unsigned long long showCount = 0;
    SIZE areaSize{-1, -1};  // the client size the views were last fitted to
    CWindowAnimate transition;
};
