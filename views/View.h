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
// launches the entry of a clicked button. Keeps its own copy of the page.
class CView : public CViewBase<CView>
{
public:
    enum { IDD = IDD_VIEW };

    explicit CView(const CCommandPage& page);

    BEGIN_MSG_MAP(CView)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_RANGE_HANDLER(kFirstCommandId, kLastCommandId, OnCommand)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        CHAIN_MSG_MAP(CViewBase<CView>)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(WORD, WORD id, HWND, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);

    // The entry at position i has the command identifier kFirstCommandId + i.
    static constexpr WORD kFirstCommandId = 40000;
    static constexpr WORD kLastCommandId = 40100;

private:
    std::wstring m_name;
    std::vector<CCommandItem> m_items;
    std::vector<HWND> m_buttons;  // child windows: destroyed with the view's window
    std::vector<std::unique_ptr<CSeparator>> m_separators;
};
