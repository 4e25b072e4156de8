#pragma once
#include <functional>
#include <memory>
#include "app/ConfigSource.h"
#include "app/FileDropTarget.h"
#include "events/Event.h"
#include "framework/DialogDpi.h"
#include "framework/DialogResize.h"
#include "framework/Dpi.h"
#include "framework/DpiChange.h"
#include "framework/Handles.h"
#include "framework/MessageLoop.h"
#include "framework/UpdateUI.h"
#include "framework/WindowImpl.h"
#include "res/resource.h"
#include "views/ViewContainer.h"

class CSimpleTabCtrl;

// The one top-level window: the tab menu and its buttons on the left, the pages on the right.
class CMainDlg : public CDialogImpl<CMainDlg>,
                 public CUpdateUI<CMainDlg>,
                 public CDialogResize<CMainDlg>,
                 public CDpiChange<CMainDlg>,
                 public CMessageFilter,
                 public CIdleHandler
{
public:
    enum { IDD = IDD_MAINDLG };

    // `document` is not owned and outlives the dialog. `onRead` is told of the file as read,
    // before the window is placed and shown: start-up says there what the file lost.
    explicit CMainDlg(CConfigSource& document, std::function<void(const CConfig&)> onRead = nullptr);
    ~CMainDlg() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnIdle() override;

    // Empty: no command of the window changes state yet; a new one is bound here.
    BEGIN_UPDATE_UI_MAP(CMainDlg)
    END_UPDATE_UI_MAP()

    BEGIN_DLGRESIZE_MAP(CMainDlg)
        DLGRESIZE_CONTROL(IDC_TABMENU, DLSZ_SIZE_Y)
        DLGRESIZE_CONTROL(IDC_CONTENTS, DLSZ_SIZE_X | DLSZ_SIZE_Y)
        DLGRESIZE_CONTROL(IDCANCEL, DLSZ_MOVE_Y)
        DLGRESIZE_CONTROL(IDC_AUTOCLOSE, DLSZ_MOVE_Y)
    END_DLGRESIZE_MAP()

    BEGIN_MSG_MAP(CMainDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        MESSAGE_HANDLER(WM_CTLCOLORBTN, OnCtlColor)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
        MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
        MESSAGE_HANDLER(WM_SETTINGCHANGE, OnSystemChange)
        MESSAGE_HANDLER(WM_SYSCOLORCHANGE, OnSystemChange)
        MESSAGE_HANDLER(WM_THEMECHANGED, OnSystemChange)
        MESSAGE_HANDLER(WM_SYSCOMMAND, OnSysCommand)
        MESSAGE_HANDLER(WM_ACTIVATEAPP, OnActivateApp)
        MESSAGE_HANDLER(WM_DROPFILES, OnDropFiles)
        MESSAGE_HANDLER(kFilesDropped, OnFilesDropped)
        MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
        CHAIN_MSG_MAP(CDialogResize<CMainDlg>)
        CHAIN_MSG_MAP(CDpiChange<CMainDlg>)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnCtlColor(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnSystemChange(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnGetMinMaxInfo(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    // The window menu's own commands; the system's go on to the system.
    LRESULT OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    // Takes the rectangle suggested for a new DPI, with the layout, fonts and icons of that DPI.
    void OnNewDpi(UINT from, const RECT& suggested);
    // Files, folders or shortcuts dropped on the window: a button line for each goes on the
    // clipboard, and the quiet line says so.
    LRESULT OnDropFiles(UINT, WPARAM wParam, LPARAM, BOOL&);
    // Files are dragged from another program, which takes the activation first: the window takes
    // drops from then on. A start that launches and closes never pays for it.
    LRESULT OnActivateApp(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnFilesDropped(UINT, WPARAM, LPARAM, BOOL&);

    void CloseDialog(int exitCode);
    // Destroys the window after a failure; only closing the window saves the settings.
    void Abandon();

    // The window's two parts: the tab menu and the page area beside it.
    CSimpleTabCtrl* GetTabMenu() const { return tabMenu.get(); }
    CViewContainer& GetViewContainer() { return *viewContainer; }

private:
    // The keys that switch pages, ahead of the dialog manager's; true when the key was taken.
    bool PreTranslatePageKey(const MSG& msg);
    static constexpr UINT kFilesDropped = WM_APP + 22;

    // The file was read again: its pages in place of the ones shown.
    void ShowDocument();
    // The window menu's items of Tolvane's own, after the system's, and what two of them do.
    void AddWindowMenuItems();
    void EditFile();
    void ShowLeftOut();
    // A line for each path on the clipboard, said in the page area's quiet line.
    void CopyButtonsFor(const std::vector<std::wstring>& paths);
    // The client size the template's controls are placed for, at the window's DPI.
    SIZE TemplateClientSize() const;
    // Shrinks the window to its screen's work area where it is larger.
    void FitToWorkArea();
    // Quit's and Auto Close's font at the window's DPI.
    void SetControlFont();
    // The window's icons at the sizes its DPI asks for.
    void LoadIcons();

    CConfigSource& m_document;
    bool m_paintedOnce = false;  // and what waits for the first paint has started
    std::unique_ptr<CSimpleTabCtrl> tabMenu;
    std::function<void(const CConfig&)> m_onRead;
    std::unique_ptr<CViewContainer> viewContainer;  // made with the window, once the file is read
    EventConnections connections;
    CFileDropTarget m_dropTarget;  // once another program was active
    std::vector<std::wstring> m_droppedPaths;  // by the last drop, until handled
    CIconHandle m_bigIcon;
    CIconHandle m_smallIcon;
    CDialogFont m_controlFont;  // Quit's and Auto Close's

    UINT m_layoutDpi = kBaseDpi;  // the one the template was laid out at

    bool m_abandoned = false;

    std::function<void()> onCommandExecuted;
};

// Creates the main dialog with that title, shows it and runs the message loop; returns the
// loop's exit code, or 0 when the dialog cannot be created.
int Run(CConfigSource& document, int showCommand, const std::wstring& title);
