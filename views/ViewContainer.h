#pragma once
#include <memory>
#include <vector>
#include "config/Config.h"
#include "framework/MessageLoop.h"
#include "framework/WindowImpl.h"
#include "views/WindowAnimate.h"

class CSimpleTabCtrl;
class CView;

// The page area: one view per command page, one tab each, and the slide between them.
class CViewContainer : public CWindowImpl<CViewContainer>, public CIdleHandler
{
public:
    explicit CViewContainer(CConfig& configuration);
    ~CViewContainer() override;

    // Replaces the placeholder control by the container, builds every page and shows the last
    // opened one. False when there is no placeholder or the window cannot be created.
    bool CreateInPlace(CSimpleTabCtrl& tabs, HWND parent, UINT placeholderId);
    // Switches to a page and records it as the last opened one.
    void SelectPage(unsigned index);
    // The page that is shown; null when there is none.
    CView* GetCurrentView() const;

    BOOL OnIdle() override { return FALSE; }

    BEGIN_MSG_MAP(CViewContainer)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
    END_MSG_MAP()

    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);

    // Read by the tests.
    unsigned GetCurrent() const { return current; }
    const std::vector<std::shared_ptr<CView>>& GetViews() const { return views; }

private:
    void AddPage(CSimpleTabCtrl& tabs, const CCommandPage& page);

    CConfig& configuration;
    unsigned current = 0;
    unsigned previous = 0;
    std::vector<std::shared_ptr<CView>> views;
    CWindowAnimate transition;
};
