#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include "config/ReadStop.h"

// An element of the file that the document does not hold, and why, with where it stands.
struct CLeftOutElement
{
    enum class Reason
    {
        MissingTarget,        // a button whose file RemoveMissing found missing
        OutsidePages,         // an element with a command outside every page: a button no page shows
        PageNameTaken,        // a page of the name of an earlier one, left out whole
        SettingNameTaken,     // a setting of the key of an earlier one
        DefinitionNameTaken,  // a definition of the name of an earlier one
        PastPageBound,        // an entry past the most a page shows
        OtherComputer,        // a section for another computer, with all it holds
        Refused,              // an entry with a fault of its own (a button without a command, say)
        PastTextBound,        // a button or definition after the expanded texts of the file passed their bound
    };

    Reason reason = Reason::MissingTarget;
    unsigned line = 0;
    unsigned column = 0;
    std::wstring element;  // its tag's name; of an entry of a page, "Button" or "Separator"
    // A button's or separator's name, a page's, a setting's key or a definition's name; may be empty.
    std::wstring name;
    std::wstring page;      // the page it stands on; empty when none
    std::wstring target;    // MissingTarget: the program, document or folder it names
    std::wstring computer;  // OtherComputer: the computer it is for
    // OutsidePages: the nearest element around it that has a name (a mistyped page, say);
    // empty when none.
    std::wstring holder;  // its tag's name
    std::wstring holderName;
    unsigned holderLine = 0;
    // The holder is a section that an end tag of its name, inside it, ended at this line.
    unsigned holderEndedAt = 0;
    // Refused: the load's message ("Invalid Button data"), and what is wrong and what became of it.
    std::wstring message;
    std::wstring fault;

    // One line for a person: where it stands, what it is and why it is not shown.
    std::wstring Text() const;
};

// What a load that succeeded left out of the file, or read otherwise than written: the
// warning told before the window opens, and every element left out.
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
    // The stop lies after the end of the document element: nothing of the document was lost.
    bool afterDocument = false;
    std::wstring encodingConflict;  // why the file was read in another encoding than it names
    std::vector<CCutPage> cutPages;
    // In the order of the file. Those refused and those outside every page are also told in
    // the warning.
    std::vector<CLeftOutElement> leftOutElements;

    bool StoppedEarly() const { return stop.Stopped(); }
    // Whether there is nothing to warn of; elements left out on purpose (a missing file,
    // another computer's section, a repeated name) are not warned of.
    bool Empty() const;
    // The warning's text, ending with `closing`, what becomes of the file's pages; empty when
    // there is nothing to tell. Without a closing (a report with no window) it does not point to
    // the window's list of what was left out.
    std::wstring Text(const std::wstring& closing =
                          L"Tolvane opens with what it read. Correct the file and start Tolvane again.") const;
};
