#pragma once
#include "framework/WindowImpl.h"

// A plain top-level window of our own for controls under test to live in.
class CHostWindow : public CWindowImpl<CHostWindow>
{
public:
    BEGIN_MSG_MAP(CHostWindow)
    END_MSG_MAP()
};
