#pragma once
#include <windows.h>
#include "controls/DrawingResources.h"
#include "framework/WindowImpl.h"

// The base of the windows that show a page: their controls are drawn on the page background.
template <class T>
class CViewBase : public CDialogImpl<T>
{
public:
    BEGIN_MSG_MAP(CViewBase)
        MESSAGE_HANDLER(WM_CTLCOLORBTN, OnCtlColor)
        MESSAGE_HANDLER(WM_CTLCOLORDLG, OnCtlColor)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
    END_MSG_MAP()

    LRESULT OnCtlColor(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        const CDrawingResources& resources = CDrawingResources::Instance();
        ::SetBkColor(reinterpret_cast<HDC>(wParam), resources.pageBackColor);
        // Stays owned by the drawing resources.
        return reinterpret_cast<LRESULT>(resources.pageBackBrush.Get());
    }
};
