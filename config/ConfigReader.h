#pragma once
// Reading the configuration file into the document: one pass of the XmlLite pull parser.
#include <string>
#include <utility>
#include <vector>
#include "config/ConfigContent.h"
#include "config/InputText.h"
#include "config/ReadStop.h"
#include "config/TextRules.h"
#include "framework/Handles.h"

struct IStream;
struct IXmlReader;

// Lives for one load: holds the parser and what reading needs to remember between nodes, and
// fills the lists of a document as read on the computer named. Throws CLoadError (and what the
// text rules throw) for a file it refuses.
class CConfigReader
{
public:
    CConfigReader(const std::wstring& path, std::wstring computerName);
    CConfigReader(const CConfigReader&) = delete;
    CConfigReader& operator=(const CConfigReader&) = delete;
    ~CConfigReader();

    // Once: what the file gives.
    CConfigContent Read();

private:
    // The file's bytes made fit for the parser, and the parser started on them.
    void OpenInput();
    void ReadDocument();
    // An element outside every section: a button no page holds when it carries a command.
    void NoteStrayElement();
    // Read with a guard: false at the end of the input, on a document that stops being
    // well-formed, and on a parser that keeps yielding nodes without moving on.
    bool ReadNode(int& nodeType);
    // The text the parser reads, back in m_input once reading stopped (see OpenInput).
    void TakeBackInput();
    // The parser's input ends (S_OK: it yields nothing new): why, in the words of this file.
    void StopParser(HRESULT result, unsigned line, unsigned column);
    // The attributes of the current element, in a list reused from element to element (so a
    // load does not allocate per entry); valid until the next call.
    const AttributeList& ReadAttributes();
    // A section written as one self-closing tag (empty) ends where it stands. Whether it applies
    // to the computer; `passOver`: its entries are passed over unread, whatever it says. The
    // handler is given each entry's local name, on the entry.
    template <class Handler>
    bool ReadSection(const wchar_t* sectionName, bool empty, bool passOver, Handler&& handler);
    void ReadSettingsSection(bool empty);
    void ReadDefinesSection(bool empty);
    void ReadCommandPage(bool empty);
    // The pages read, their missing entries removed as the setting was at each page (all
    // checked at once), into the content.
    void FinishPages();
    // The attributes of a page's entry that Tolvane reads, into m_entry.
    void ReadEntryAttributes();
    // The entry of a page onto m_pageItems, or false when it is left out (and told why).
    bool MakeItem(const std::wstring& localName);
    bool RemoveMissing() const;
    // The entry a text belongs to, in the words of a message: whose text it is, what becomes of
    // the entry when it is refused, its tag and name.
    struct CEntryWords
    {
        std::wstring what;
        const wchar_t* fate;
        std::wstring element;
        std::wstring name;
    };
    // NormaliseText with the definitions read so far; false, with the entry refused (`whose`
    // gives its CEntryWords), for a text that grows too long.
    template <class Whose>
    bool Normalise(const std::wstring& text, Apostrophes apostrophes, std::wstring& result, Whose&& whose);
    // Counts an expanded text towards the bound of the whole file's; false, with the entry
    // refused, for the one that passes it.
    template <class Whose>
    bool CountExpanded(size_t length, Whose&& whose);
    // A setting or definition has its two attributes; otherwise it is refused.
    bool HasTwoAttributes(const wchar_t* message, const wchar_t* what, const wchar_t* roles, const std::wstring& localName,
                          const AttributeList& attributes);
    // Leaves out the entry at the current place for a fault of its own: the load's message,
    // what is wrong and what becomes of it.
    void Refuse(const wchar_t* message, std::wstring fault, std::wstring element, std::wstring name);
    // What of the file a stop at the current place costs, for the warning.
    std::wstring LeftOut() const;
    // Notes an element the document does not hold, at the current position unless placed.
    CLeftOutElement& LeaveOut(CLeftOutElement::Reason reason, std::wstring element, std::wstring name);

    CConfigContent m_content;
    const std::wstring m_path;
    CPreparedInput m_input;
    CComPtr<IStream> m_stream;  // what the parser reads
    CComPtr<IXmlReader> m_reader;

    AttributeList m_attributes;  // see ReadAttributes
    std::wstring m_entryName;    // the current entry's local name, reused likewise
    // A page entry's attributes that Tolvane reads, the last of each name counting.
    struct CEntryAttributes
    {
        std::wstring caption, command, folder, icon;
        bool hasCaption = false, hasCommand = false, hasFolder = false, hasIcon = false;
    } m_entry;
    // Texts with definitions and environment variables put in, and room for that work: each
    // kept from entry to entry, so that a load does not allocate per entry.
    std::wstring m_text, m_textKept, m_folderText, m_iconText, m_scratch;
    // The entries of the page being read, and where each stands; kept from page to page.
    std::vector<CCommandItem> m_pageItems;
    std::vector<std::pair<unsigned, unsigned>> m_pagePlaces;
    // A page read, as it waits for its entries' checks.
    struct CPendingPage
    {
        CCommandPage page;
        std::vector<std::pair<unsigned, unsigned>> places;  // of its entries
        bool removeMissing = true;
    };
    std::vector<CPendingPage> m_pending;
    CNamedList<CNamedValue> m_pageNames;  // of the pages kept

    // The node the parser stands on, and how its input ended.
    unsigned m_line = 0;
    unsigned m_column = 0;
    unsigned m_nodesWithoutProgress = 0;
    unsigned m_nodesSinceElement = 0;
    bool m_inputEnded = false;
    CReadStop m_parserStop;

    // An element the parser has opened and not yet closed.
    struct COpenElement
    {
        std::wstring tag;   // as written, with its prefix
        std::wstring name;  // its name attribute, once its attributes are read
        bool named = false;
        unsigned line = 0;
        unsigned column = 0;
        unsigned endedAt = 0;  // a section that an end tag of its name inside it ended at this line
    };
    // Open elements, outermost first: the first m_depth are in use, the rest kept for reuse.
    std::vector<COpenElement> m_open;
    size_t m_depth = 0;
    bool m_onOpenElement = false;  // the node is the innermost open element
    bool m_documentEnded = false;  // the document element has ended
    size_t m_expandedTotal = 0;    // characters of every expanded text so far
    bool m_pastTextBound = false;  // the total passed its bound: no more texts are taken

    const wchar_t* m_openSection = nullptr;  // the section being read, for the report
    std::wstring m_pageName;                 // of the page being read, or the last one read
};
