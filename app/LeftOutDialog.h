#pragma once
#include <string>
#include <vector>
#include "framework/DialogDpi.h"
#include "framework/DialogResize.h"
#include "framework/Dpi.h"
#include "framework/DpiChange.h"
#include "framework/WindowImpl.h"
#include "res/resource.h"

class CConfig;

// "What was left out": every element of the file that no page shows, one line each with its
// place and why, in a list the user can read through, select and copy. The list asks for the
// lines it shows, so that tens of thousands open at once.
class CLeftOutDialog : public CDialogImpl<CLeftOutDialog>,
                       public CDialogResize<CLeftOutDialog>,
                       public CDpiChange<CLeftOutDialog>
{
public:
    enum { IDD = IDD_LEFTOUT };

    // What `document` left out of its file; copied, so that a reload meanwhile changes nothing.
    explicit CLeftOutDialog(const CConfig& document);

    BEGIN_DLGRESIZE_MAP(CLeftOutDialog)
        DLGRESIZE_CONTROL(IDC_LEFTOUT_SUMMARY, DLSZ_SIZE_X)
        DLGRESIZE_CONTROL(IDC_LEFTOUT_LIST, DLSZ_SIZE_X | DLSZ_SIZE_Y)
        DLGRESIZE_CONTROL(IDC_LEFTOUT_EDIT, DLSZ_MOVE_Y)
        DLGRESIZE_CONTROL(IDOK, DLSZ_MOVE_X | DLSZ_MOVE_Y)
    END_DLGRESIZE_MAP()

    BEGIN_MSG_MAP(CLeftOutDialog)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
        MESSAGE_HANDLER(WM_CONTEXTMENU, OnContextMenu)
        COMMAND_ID_HANDLER(IDOK, OnClose)
        COMMAND_ID_HANDLER(IDCANCEL, OnClose)
        COMMAND_ID_HANDLER(IDC_LEFTOUT_EDIT, OnEdit)
        CHAIN_MSG_MAP(CDpiChange<CLeftOutDialog>)
        CHAIN_MSG_MAP(CDialogResize<CLeftOutDialog>)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnContextMenu(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnClose(WORD, WORD id, HWND, BOOL&);
    LRESULT OnEdit(WORD, WORD, HWND, BOOL&);

    // The controls, the font and the smallest size at the new DPI, in the rectangle suggested.
    void OnNewDpi(UINT from, const RECT& suggested);

private:
    HWND List() const { return GetDlgItem(IDC_LEFTOUT_LIST); }
    // The one column as wide as the longest line, in the list's font.
    void FitColumn();
    // The lines selected, one a line, onto the clipboard.
    void Copy();

    std::wstring m_file;
    std::vector<std::wstring> m_lines;
    UINT m_layoutDpi = kBaseDpi;  // the one the template was laid out at
    CDialogFont m_font;
};
