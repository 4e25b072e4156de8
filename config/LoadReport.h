#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include "config/ReadStop.h"

// What a load that succeeded left out of the file, or read otherwise than written, to be told
// before the window opens.
struct CLoadReport
{
    // A page that held more entries than a page may show.
    struct CCutPage
    {
        std::wstring name;
        size_t entries = 0;  // after missing buttons and repeated separators went
        size_t kept = 0;
    };

    // An element with a command outside every page: a button no page shows.
    struct CLostButton
    {
        std::wstring element;  // its tag's name
        std::wstring name;     // its name attribute; empty when it has none
        unsigned line = 0;
        unsigned column = 0;
        // The nearest element around it that has a name (a mistyped page, say); empty when none.
        std::wstring holder;  // its tag's name
        std::wstring holderName;
        unsigned holderLine = 0;
        // The holder is a section that an end tag of its name, inside it, ended at this line.
        unsigned holderEndedAt = 0;
    };

    std::wstring file;
    CReadStop stop;        // where reading stopped before the end of the file, if it did
    std::wstring leftOut;  // what of the file that cost
    // The stop lies after the end of the document element: nothing of the document was lost.
    bool afterDocument = false;
    std::wstring encodingConflict;  // why the file was read in another encoding than it names
    std::vector<CCutPage> cutPages;
    std::vector<CLostButton> lostButtons;

    bool StoppedEarly() const { return stop.Stopped(); }
    bool Empty() const
    {
        return !StoppedEarly() && encodingConflict.empty() && cutPages.empty() && lostButtons.empty();
    }
    // The warning's text; empty when there is nothing to tell.
    std::wstring Text() const;
};
