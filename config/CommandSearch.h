#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "config/CommandPage.h"
#include "config/NamedList.h"

class CUseCounts;

// A text as the search compares it: lower case in every script, and each Latin letter with an
// accent (a mark above, below or through it, written as one character or with combining marks)
// as its plain letter; ß, æ, œ and ĳ become two letters.
std::wstring FoldForSearch(const std::wstring& text);

// Finds the buttons of every page by what is typed. The typed text is cut into words at white
// space; a button is found when each word lies somewhere in its name (`reg ed` finds "Registry
// Editor"), or, after all of those, when each word lies in its name or its command. In each group
// the buttons started most lately come first, when use counts are given, then the others in
// file order. Separators are never found, and a text of white space alone finds nothing.
class CCommandSearch
{
public:
    struct Found
    {
        size_t page;  // in the document's order
        size_t item;  // the entry's position in its page, separators counted
    };

    // Folds every button's name and command once. The pages are read here only.
    explicit CCommandSearch(const CNamedList<CCommandPage>& pages);
    // Folds nothing yet: FoldSome folds a slice at a time, while a window is idle. The pages
    // are not owned and outlive the search.
    enum LaterTag { Later };
    CCommandSearch(const CNamedList<CCommandPage>& pages, LaterTag);
    // Folds about `entries` more entries of the pages; true once every one is folded.
    bool FoldSome(size_t entries);
    bool Folded() const { return m_folded; }

    // `counts`: how often the buttons were started, or null for the order of the file.
    // Finds among the buttons folded so far.
    std::vector<Found> Find(const std::wstring& typed, const CUseCounts* counts = nullptr) const;

    size_t ButtonCount() const { return m_buttons.size(); }

private:
    // Where a button's folded texts lie in m_text.
    struct Button
    {
        Found position;
        size_t name;
        size_t nameLength;
        size_t command;
        size_t commandLength;
        uint64_t key;  // what its use is counted under
    };

    const CNamedList<CCommandPage>* m_pages;  // not owned
    size_t m_page = 0;  // where the next slice of folding starts
    size_t m_item = 0;
    bool m_folded = false;
    std::wstring m_text;  // every folded name and command, one after another
    std::vector<Button> m_buttons;
};
