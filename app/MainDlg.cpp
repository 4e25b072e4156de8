#include "app/MainDlg.h"
#include <algorithm>
#include <utility>
#include <vector>
#include "animation/AnimationService.h"
#include "app/ButtonLine.h"
#include "app/FileDropTarget.h"
#include "app/EditConfiguration.h"
#include "app/LeftOutDialog.h"
#include "app/LoadMessages.h"
#include "app/ModuleVersion.h"
#include "app/Settings.h"
#include "app/WindowPlacement.h"
#include "commands/CommandEvents.h"
#include "icons/IconCache.h"
#include "drawing/CheckBoxDraw.h"
#include "drawing/DrawingResources.h"
#include "controls/SimpleTabCtrl.h"
#include "framework/AppModule.h"
#include "framework/Clipboard.h"
#include "framework/DialogDpi.h"
#include "framework/Dpi.h"
#include "framework/FillSolid.h"
#include "views/View.h"

namespace
{
const int kVersionMarginRight = 6;
const int kVersionMarginBottom = 1;

}

CMainDlg::CMainDlg(CConfigSource& document, std::function<void(const CConfig&)> onRead)
    : m_document(document), m_onRead(std::move(onRead)),
      // Handled once the drop has returned to its source, which waits for it meanwhile.
      m_dropTarget([this](std::vector<std::wstring> paths) {
          m_droppedPaths.insert(m_droppedPaths.end(), paths.begin(), paths.end());
          PostMessage(kFilesDropped);
      })
{
    onCommandExecuted = [this] {
        if (SendDlgItemMessage(IDC_AUTOCLOSE, BM_GETCHECK) != 0)
            PostMessage(WM_COMMAND, IDCANCEL, 0);
    };
}

CMainDlg::~CMainDlg() = default;

BOOL CMainDlg::PreTranslateMessage(MSG* msg)
{
    const bool ours = msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd);
    if (ours && viewContainer && viewContainer->PreTranslate(*msg))
        return TRUE;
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
    if (msg.wParam == VK_F5 && !control && !shift && !alt)
    {
        m_document.RequestReload();
        return true;
    }
    if (msg.wParam == 'E' && control && !shift && !alt)
    {
        EditFile();
        return true;
    }
    // The page takes its own keys: arrows, Home, End, the page keys, Enter and Space.
    return false;
}

// Changes nothing while the update table is empty; kept so a bound command is updated.
BOOL CMainDlg::OnIdle()
{
    UIUpdateChildWindows();
    // The loop is first idle once the window is painted: the icons that paint asked for are
    // fetched now, and what only a switch needs is made.
    if (!m_paintedOnce)
    {
        m_paintedOnce = true;
        IconCache::HoldWorker(false);
        viewContainer->PrepareSlide();
        // Started behind another program's window: files may come from it at once.
        if (::GetForegroundWindow() != m_hWnd)
            m_dropTarget.Register(m_hWnd);
    }
    // What the first search needs is made a slice at a time, each idle pass asking for the next,
    // never ahead of a paint.
    if (viewContainer && !(HIWORD(::GetQueueStatus(QS_PAINT)) & QS_PAINT) && viewContainer->PrepareSearch())
        PostMessage(WM_NULL);
    return FALSE;
}

LRESULT CMainDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // At a large scale the template can be taller than the screen (150 % on a screen of 1,080
    // lines): the window then fits the work area, its controls laid out for that size.
    const SIZE laidOutFor = TemplateClientSize();
    FitToWorkArea();
    CenterWindow();
    DlgResize_Init(true, WS_CLIPCHILDREN, laidOutFor);
    RECT client{};
    GetClientRect(&client);
    DlgResize_UpdateLayout(client.right, client.bottom);
    // The template was laid out at the window's DPI; a change of DPI is followed here, not by
    // the dialog manager, so that every part of the window changes at once.
    DpiChange_Init();
    m_layoutDpi = LaidOutDpi();
    DisableDialogDpiScaling(m_hWnd);
    m_controlFont.Init(m_hWnd, m_layoutDpi);
    LoadIcons();

    if (CMessageLoop* loop = g_module.GetMessageLoop())
    {
        loop->AddMessageFilter(this);
        loop->AddIdleHandler(this);
    }

    // A page that cannot be built keeps the shown one and its tab. A tab chosen, also the
    // selected one, ends a search.
    TabEvents tabEvents;
    tabEvents.selectionChanging = [this](unsigned index) { return viewContainer->CanShowPage(index); };
    tabEvents.selectionChanged = [this](unsigned index) { viewContainer->SelectPage(index); };
    tabEvents.chosenAgain = [this](unsigned index) { viewContainer->SelectPage(index); };
    // Enter or Right on the tabs: the keyboard to the page shown; a beep when it has no button.
    tabEvents.entered = [this] {
        if (!viewContainer->FocusShownPage())
            ::MessageBeep(MB_OK);
    };
    tabMenu = CSimpleTabCtrl::CreateVert(m_hWnd, IDC_TABMENU, std::move(tabEvents));
    // The pages are needed from here on: start-up may still be reading the file, and one that
    // cannot be read leaves Create with its error.
    const CConfig& shown = m_document.Get();
    if (m_onRead)
        m_onRead(shown);
    // Every page switched to is the last opened one, and every start is counted: both are stored
    // when the window closes.
    viewContainer = std::make_unique<CViewContainer>(
        shown, [](unsigned index) { GetSettings().LastOpenedPage = index; }, [this] { ShowLeftOut(); },
        &GetSettings().UseCounts);
    CSettings& settings = GetSettings();
    viewContainer->CreateInPlace(*tabMenu, m_hWnd, IDC_CONTENTS, settings.LastOpenedPage);
    connections.Connect(CommandExecuted(), onCommandExecuted);

    SendDlgItemMessage(IDC_AUTOCLOSE, BM_SETCHECK, settings.ExitOnCommand ? BST_CHECKED : BST_UNCHECKED);
    UIAddChildWindowContainer(m_hWnd);
    AddWindowMenuItems();
    connections.Connect(m_document.changed, [this] { ShowDocument(); });
    m_document.Watch(m_hWnd);
    // A place kept on a screen of another scale moves the window to that DPI, and the window
    // takes the size the system suggests for it there: the place is applied again at that DPI,
    // so that it keeps the size it had.
    const UINT before = LaidOutDpi();
    if (CWindowPlacement(m_hWnd).ApplyText(settings.WindowPlacement))
    {
        if (LaidOutDpi() != before)
            CWindowPlacement(m_hWnd).ApplyText(settings.WindowPlacement);
        CWindowPlacement(m_hWnd).KeepGrownPlaceOnWorkArea(settings.WindowPlacement);
    }
    // Every file's window opens at the one place kept: not over the window of another file.
    CascadeFromMarkedWindows(m_hWnd);
    ::SetPropW(m_hWnd, kOpenWindowMark, m_hWnd);

    // The keyboard starts on the shown page, so that Enter launches its first button instead of
    // quitting; on a page without buttons it starts on the tab menu.
    CView* page = viewContainer->GetCurrentView();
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
    m_document.StopWatching();
    m_dropTarget.Revoke();
    ::RemovePropW(m_hWnd, kOpenWindowMark);
    if (!m_abandoned)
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

void CMainDlg::OnNewDpi(UINT, const RECT& suggested)
{
    const int dpi = static_cast<int>(LaidOutDpi());
    // The minimum size first: the window may be made smaller than the old one allowed.
    DlgResize_Scale(dpi, static_cast<int>(m_layoutDpi));
    SetControlFont();
    ::SetWindowPos(m_hWnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    DlgResize_Scale(dpi, static_cast<int>(m_layoutDpi));
    LoadIcons();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CMainDlg::ShowDocument()
{
    viewContainer->Reload(m_document.Get(), *tabMenu);
}

void CMainDlg::AddWindowMenuItems()
{
    const HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
    if (!menu)
        return;
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, IDM_EDITCONFIG, L"&Edit configuration\tCtrl+E");
    ::AppendMenuW(menu, MF_STRING, IDM_RELOAD, L"Re&load\tF5");
    ::AppendMenuW(menu, MF_STRING, IDM_LEFTOUT, L"&What was left out...");
}

LRESULT CMainDlg::OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    switch (wParam & 0xFFF0)
    {
    case IDM_EDITCONFIG:
        EditFile();
        return 0;
    case IDM_RELOAD:
        m_document.RequestReload();
        return 0;
    case IDM_LEFTOUT:
        ShowLeftOut();
        return 0;
    default:
        handled = FALSE;
        return 0;
    }
}

void CMainDlg::EditFile()
{
    EditConfiguration(m_hWnd, m_document.GetPath());
}

void CMainDlg::ShowLeftOut()
{
    CLeftOutDialog leftOut(m_document.Get());
    leftOut.DoModal(m_hWnd);
}

LRESULT CMainDlg::OnActivateApp(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (!wParam)
        m_dropTarget.Register(m_hWnd);
    handled = FALSE;
    return 0;
}

LRESULT CMainDlg::OnDropFiles(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const HDROP drop = reinterpret_cast<HDROP>(wParam);
    const auto finish = ScopeExit([drop] { ::DragFinish(drop); });
    CopyButtonsFor(DroppedPaths(drop));
    return 0;
}

LRESULT CMainDlg::OnFilesDropped(UINT, WPARAM, LPARAM, BOOL&)
{
    CopyButtonsFor(std::exchange(m_droppedPaths, {}));
    return 0;
}

void CMainDlg::CopyButtonsFor(const std::vector<std::wstring>& paths)
{
    std::vector<CButtonLine> lines;
    for (const std::wstring& path : paths)
    {
        CButtonLine line = ButtonLineFor(path);
        if (!line.xml.empty())
            lines.push_back(std::move(line));
    }
    if (lines.empty())
        return;
    // Tolvane never writes the file: the lines go where the user pastes them.
    std::wstring text;
    for (const CButtonLine& line : lines)
        text += (text.empty() ? L"" : L"\r\n") + line.xml;
    const bool copied = CopyToClipboard(m_hWnd, text);
    viewContainer->ShowNotice(DroppedNotice(lines, copied), copied ? L"Edit configuration (Ctrl+E)" : L"",
                             [this] { EditFile(); });
}

SIZE CMainDlg::TemplateClientSize() const
{
    // The extended template's header: version, signature, help id, styles, item count, then
    // the position and the size in dialog units.
#pragma pack(push, 1)
    struct Header
    {
        WORD version, signature;
        DWORD helpId, exStyle, style;
        WORD items;
        short x, y, cx, cy;
    };
#pragma pack(pop)
    const HINSTANCE instance = g_module.GetResourceInstance();
    const HRSRC resource = ::FindResourceW(instance, MAKEINTRESOURCEW(IDD), RT_DIALOG);
    const HGLOBAL data = resource ? ::LoadResource(instance, resource) : nullptr;
    const auto* header = data ? static_cast<const Header*>(::LockResource(data)) : nullptr;
    if (!header || ::SizeofResource(instance, resource) < sizeof(Header) || header->signature != 0xFFFF)
        return SIZE{0, 0};
    RECT size{0, 0, header->cx, header->cy};
    ::MapDialogRect(m_hWnd, &size);
    return SIZE{size.right, size.bottom};
}

void CMainDlg::FitToWorkArea()
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    RECT window{};
    GetWindowRect(&window);
    const LONG width = std::min(window.right - window.left, monitor.rcWork.right - monitor.rcWork.left);
    const LONG height = std::min(window.bottom - window.top, monitor.rcWork.bottom - monitor.rcWork.top);
    if (width != window.right - window.left || height != window.bottom - window.top)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CMainDlg::OnGetMinMaxInfo(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    CDialogResize<CMainDlg>::OnGetMinMaxInfo(message, wParam, lParam, handled);
    // Never larger than the screen it is on: a screen of a larger scale may not hold it.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor))
    {
        auto& info = *reinterpret_cast<MINMAXINFO*>(lParam);
        info.ptMinTrackSize.x = std::min(info.ptMinTrackSize.x, monitor.rcWork.right - monitor.rcWork.left);
        info.ptMinTrackSize.y = std::min(info.ptMinTrackSize.y, monitor.rcWork.bottom - monitor.rcWork.top);
    }
    handled = TRUE;
    return 0;
}

void CMainDlg::SetControlFont()
{
    m_controlFont.Apply(m_hWnd, LaidOutDpi(), {static_cast<int>(IDCANCEL), static_cast<int>(IDC_AUTOCLOSE)});
}

void CMainDlg::LoadIcons()
{
    const HINSTANCE instance = g_module.GetResourceInstance();
    const auto load = [&](int width, int height) {
        return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                               GetSystemMetricForDpi(width, LaidOutDpi()),
                                               GetSystemMetricForDpi(height, LaidOutDpi()), LR_DEFAULTCOLOR));
    };
    CIconHandle big(load(SM_CXICON, SM_CYICON));
    CIconHandle small(load(SM_CXSMICON, SM_CYSMICON));
    SetIcon(big, TRUE);
    SetIcon(small, FALSE);
    // The window holds the new ones before the old ones go.
    m_bigIcon = std::move(big);
    m_smallIcon = std::move(small);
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
        const UINT dpi = LaidOutDpi();
        CSelectObject font(dc, resources.FontsAt(dpi).version);
        const COLORREF previous = ::SetBkColor(dc, resources.pageBackColor);
        const COLORREF previousText = ::SetTextColor(dc, resources.pageTextColor);
        // Clear of the window's edges, and unclipped: the italic's last letter leans past its advance.
        RECT lineRect = pageSide;
        lineRect.right -= ScaleForDpi(kVersionMarginRight, dpi);
        lineRect.bottom -= ScaleForDpi(kVersionMarginBottom, dpi);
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
    return DrawCheckBoxInColours(*reinterpret_cast<const NMCUSTOMDRAW*>(lParam), LaidOutDpi(),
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
    m_abandoned = true;
    if (IsWindow())
        DestroyWindow();
}

int Run(CConfigSource& document, int showCommand, const std::wstring& title)
{
    CMessageLoop loop;
    g_module.AddMessageLoop(&loop);
    const auto unregister = ScopeExit([] { g_module.RemoveMessageLoop(); });
    // After the dialog and its slide have let go of their animation objects, before start-up
    // uninitialises COM.
    const auto shutDownAnimation = ScopeExit(&ShutdownAnimationService);
    // The first paint draws the pages without their icons; the worker that fetches them, with
    // its thread and the shell's libraries, starts once the window is painted.
    IconCache::HoldWorker(true);
    const auto releaseIcons = ScopeExit([] { IconCache::HoldWorker(false); });

    // What the file lost is told before the window opens with the rest.
    CMainDlg dialog(document, [](const CConfig& read) {
        const std::wstring warning = read.GetReport().Text(LoadMessages::kOpensWithWhatWasRead);
        if (!warning.empty())
            ::MessageBoxW(nullptr, warning.c_str(), L"Tolvane", MB_ICONWARNING | MB_OK);
    });
    if (!dialog.Create(nullptr))
        return 0;
    dialog.SetWindowText(title.c_str());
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
