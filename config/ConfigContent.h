#pragma once
#include <string>
#include "config/CommandPage.h"
#include "config/LoadReport.h"
#include "config/NamedList.h"
#include "config/TextArena.h"

// What one read of the file gives: the lists the reader fills and the document takes.
struct CConfigContent
{
    CTextArena texts;           // of the entries of the pages, which go before it
    std::wstring computerName;  // the sections read are those meant for it
    CNamedList<CNamedValue> settings;
    CNamedList<CNamedValue> defines;  // keys written %name%, values already normalised
    CNamedList<CCommandPage> pages;
    CLoadReport report;
};
