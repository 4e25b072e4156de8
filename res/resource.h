#pragma once
// Resource and control identifiers of Tolvane.

#define IDD_MAINDLG        129
#define IDR_MAINFRAME      128
#define IDI_MISSING_TARGET 207

#define IDC_TABMENU        1000
#define IDC_CONTENTS       1001
#define IDC_AUTOCLOSE      1002
