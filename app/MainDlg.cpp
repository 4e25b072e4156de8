#include "app/MainDlg.h"
#include "animation/AnimationService.h"
#include "app/ModuleVersion.h"
#include "app/Settings.h"
#include "app/WindowPlacement.h"
#include "commands/CommandEvents.h"
#include "controls/CheckBoxDraw.h"
#include "controls/DrawingResources.h"
#include "controls/SimpleTabCtrl.h"
#include "framework/AppModule.h"
#include "framework/FillSolid.h"
#include "views/View.h"

namespace
{
const int kVersionMarginRight = 6;
const int kVersionMarginBottom = 1;
}

CMainDlg::CMainDlg(CConfig* config)
    // Every page switched to is the last opened one, stored when the window closes.
    : viewContainer(*config, [](unsigned index) { GetSettings().LastOpenedPage = index; })
{
    // A page that cannot be built keeps the shown one, and its tab stays unselected.
    onSelect = [this](unsigned index) { return viewContainer.SelectPage(index); };
    onCommandExecuted = [this] {
        if (SendDlgItemMessage(IDC_AUTOCLOSE, BM_GETCHECK) != 0)
            PostMessage(WM_COMMAND, IDCANCEL, 0);
    };
}

CMainDlg::~CMainDlg() = default;

BOOL CMainDlg::PreTranslateMessage(MSG* msg)
{
    const bool ours = msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd);
    if (ours && msg->message == WM_KEYDOWN && PreTranslatePageKey(*msg))
        return TRUE;
    // Shift+F10 asks for the context menu when pressed; Wine then also opens the window menu
    // when F10 is released, which Windows does not.
    if (ours && msg->message == WM_SYSKEYUP && msg->wParam == VK_F10 && ::GetKeyState(VK_SHIFT) < 0)
        return TRUE;
    if (ours && msg->message == WM_MOUSEWHEEL)
    {
        // The wheel turns what is under the pointer, as on current Windows, not the focus.
        const POINT point{static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
        HWND under = ::WindowFromPoint(point);
        if (under && under != msg->hwnd && (under == m_hWnd || ::IsChild(m_hWnd, under)))
        {
            ::SendMessageW(under, WM_MOUSEWHEEL, msg->wParam, msg->lParam);
            return TRUE;
        }
    }
    return ::IsDialogMessageW(m_hWnd, msg);
}

bool CMainDlg::PreTranslatePageKey(const MSG& msg)
{
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool alt = ::GetKeyState(VK_MENU) < 0;
    if (control && !alt && tabMenu)
    {
        // The next and previous page, wrapping, from anywhere in the window.
        switch (msg.wParam)
        {
        case VK_TAB: tabMenu->ChooseNext(shift ? -1 : 1); return true;
        case VK_NEXT: tabMenu->ChooseNext(1); return true;
        case VK_PRIOR: tabMenu->ChooseNext(-1); return true;
        default: break;
        }
    }
    // The page takes its own keys: arrows, Home, End, the page keys, Enter and Space.
    return false;
}

// Changes nothing while the update table is empty; kept so a bound command is updated.
BOOL CMainDlg::OnIdle()
{
    UIUpdateChildWindows();
    return FALSE;
}

LRESULT CMainDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow();
    DlgResize_Init();

    const HINSTANCE instance = g_module.GetResourceInstance();
    bigIcon.Reset(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                                  ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON),
                                                  LR_DEFAULTCOLOR)));
    SetIcon(bigIcon, TRUE);
    smallIcon.Reset(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                                    ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                                    LR_DEFAULTCOLOR)));
    SetIcon(smallIcon, FALSE);

    if (CMessageLoop* loop = g_module.GetMessageLoop())
    {
        loop->AddMessageFilter(this);
        loop->AddIdleHandler(this);
    }

    tabMenu = CSimpleTabCtrl::CreateVert(m_hWnd, IDC_TABMENU, onSelect);
    CSettings& settings = GetSettings();
    viewContainer.CreateInPlace(*tabMenu, m_hWnd, IDC_CONTENTS, settings.LastOpenedPage);
    connections.Connect(CommandExecuted(), onCommandExecuted);

    SendDlgItemMessage(IDC_AUTOCLOSE, BM_SETCHECK, settings.ExitOnCommand ? BST_CHECKED : BST_UNCHECKED);
    UIAddChildWindowContainer(m_hWnd);
    CWindowPlacement(m_hWnd).ApplyText(settings.WindowPlacement);

    // The keyboard starts on the shown page, so that Enter launches its first button instead of
    // quitting; on a page without buttons it starts on the tab menu.
    CView* page = viewContainer.GetCurrentView();
    if (page && page->TakeFocus())
        return FALSE;
    if (HWND tabs = GetDlgItem(IDC_TABMENU))
    {
        ::SetFocus(tabs);
        return FALSE;
    }
    return TRUE;
}

LRESULT CMainDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!abandoned)
    {
        CSettings& settings = GetSettings();
        settings.WindowPlacement = CWindowPlacement(m_hWnd).ToText();
        settings.ExitOnCommand = SendDlgItemMessage(IDC_AUTOCLOSE, BM_GETCHECK) == BST_CHECKED ? 1 : 0;
        settings.Save();
    }

    if (CMessageLoop* loop = g_module.GetMessageLoop())
    {
        loop->RemoveMessageFilter(this);
        loop->RemoveIdleHandler(this);
    }
    return 0;
}

LRESULT CMainDlg::OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    HDC dc = reinterpret_cast<HDC>(wParam);
    CDrawingResources& resources = CDrawingResources::Instance();

    RECT client{};
    GetClientRect(&client);
    RECT tabs{};
    if (HWND tabMenuWindow = GetDlgItem(IDC_TABMENU))
    {
        ::GetWindowRect(tabMenuWindow, &tabs);
        ScreenToClient(&tabs);
    }

    RECT tabSide = client;
    tabSide.right = tabs.right;
    FillSolid(dc, tabSide, resources.tab.backColor);

    RECT pageSide = client;
    pageSide.left = tabs.right;
    FillSolid(dc, pageSide, resources.pageBackColor);

    if (const std::optional<std::wstring> line = FormatVersionLine())
    {
        CSelectObject font(dc, resources.versionFont);
        const COLORREF previous = ::SetBkColor(dc, resources.pageBackColor);
        const COLORREF previousText = ::SetTextColor(dc, resources.pageTextColor);
        // Clear of the window's edges, and unclipped: the italic's last letter leans past its advance.
        RECT lineRect = pageSide;
        lineRect.right -= ScaleForDpi(kVersionMarginRight, resources.GetDpi());
        lineRect.bottom -= ScaleForDpi(kVersionMarginBottom, resources.GetDpi());
        ::DrawTextW(dc, line->c_str(), -1, &lineRect, DT_SINGLELINE | DT_BOTTOM | DT_RIGHT | DT_NOPREFIX | DT_NOCLIP);
        ::SetTextColor(dc, previousText);
        ::SetBkColor(dc, previous);
    }
    return 1;
}

LRESULT CMainDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    CloseDialog(IDCANCEL);
    return 0;
}

LRESULT CMainDlg::OnCtlColor(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    HDC dc = reinterpret_cast<HDC>(wParam);
    CDrawingResources& resources = CDrawingResources::Instance();
    if (::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != IDCANCEL)
        ::SetTextColor(dc, resources.tab.activeTextColor);
    ::SetBkColor(dc, resources.tab.backColor);
    return reinterpret_cast<LRESULT>(resources.tab.backBrush.Get());
}

// "Auto Close" keeps its white label under visual styles too.
LRESULT CMainDlg::OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const NMHDR& header = *reinterpret_cast<const NMHDR*>(lParam);
    if (header.idFrom != IDC_AUTOCLOSE || header.code != NM_CUSTOMDRAW)
    {
        handled = FALSE;
        return 0;
    }
    const CDrawingResources& resources = CDrawingResources::Instance();
    // In high contrast the system's own drawing has the user's colours.
    if (resources.IsHighContrast())
    {
        handled = FALSE;
        return 0;
    }
    return DrawCheckBoxInColours(*reinterpret_cast<const NMCUSTOMDRAW*>(lParam), resources.GetDpi(),
                                 resources.tab.activeTextColor, resources.tab.backColor);
}

// High contrast turned on or off, the system's colours or the theme changed: everything is
// drawn again in the colours that now apply.
LRESULT CMainDlg::OnSystemChange(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    // Only top-level windows hear of new colours; the controls need to as well.
    if (message == WM_SYSCOLORCHANGE)
    {
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            ::SendMessageW(child, message, wParam, lParam);
    }
    // Most setting changes concern other things: the window repaints only for new colours.
    if (CDrawingResources::Instance().Refresh())
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    handled = FALSE;
    return 0;
}

void CMainDlg::CloseDialog(int exitCode)
{
    DestroyWindow();
    ::PostQuitMessage(exitCode);
}

void CMainDlg::Abandon()
{
    abandoned = true;
    if (IsWindow())
        DestroyWindow();
}

int Run(CConfig& config, int showCommand)
{
    CMessageLoop loop;
    g_module.AddMessageLoop(&loop);
    const auto unregister = ScopeExit([] { g_module.RemoveMessageLoop(); });
    // After the dialog and its slide have let go of their animation objects, before start-up
    // uninitialises COM.
    const auto shutDownAnimation = ScopeExit(&ShutdownAnimationService);

    CMainDlg dialog(&config);
    if (!dialog.Create(nullptr))
        return 0;
    dialog.ShowWindow(showCommand);

    try
    {
        return loop.Run();
    }
    catch (...)
    {
        // The failure ends the run: the window goes before the error box is shown, and what the
        // user changed in this run is not stored.
        dialog.Abandon();
        PendingException::Clear();
        throw;
    }
}
