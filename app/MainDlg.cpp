#include "app/MainDlg.h"

int Run(CConfig&, int)
{
    return 0;  // the main dialog comes next
}
