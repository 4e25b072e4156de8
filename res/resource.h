#pragma once
// Resource and control identifiers of Tolvane.

#define IDD_MAINDLG        129
#define IDD_LEFTOUT        130
#define IDR_MAINFRAME      128
#define IDI_MISSING_TARGET 207

#define IDC_TABMENU        1000
#define IDC_CONTENTS       1001
#define IDC_AUTOCLOSE      1002

#define IDC_LEFTOUT_SUMMARY 1100
#define IDC_LEFTOUT_LIST    1101
#define IDC_LEFTOUT_EDIT    1102

// Commands of the window menu: the system keeps the low four bits of theirs.
#define IDM_EDITCONFIG     0x0010
#define IDM_RELOAD         0x0020
#define IDM_LEFTOUT        0x0030
