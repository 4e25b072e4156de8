#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include "config/ReadStop.h"

// What a load that succeeded left out of the file, to be told before the window opens.
struct CLoadReport
{
    // A page that held more entries than a page may show.
    struct CCutPage
    {
        std::wstring name;
        size_t entries = 0;  // after missing buttons and repeated separators went
        size_t kept = 0;
    };

    std::wstring file;
    CReadStop stop;        // where reading stopped before the end of the file, if it did
    std::wstring leftOut;  // what of the file that cost
    std::vector<CCutPage> cutPages;

    bool StoppedEarly() const { return stop.Stopped(); }
    bool Empty() const { return !StoppedEarly() && cutPages.empty(); }
    // The warning's text; empty when nothing was left out.
    std::wstring Text() const;
};
