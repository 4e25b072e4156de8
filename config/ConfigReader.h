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
    // The parser's input ends (S_OK: it yields nothing new): why, in the words of this file.
    void StopParser(HRESULT result, unsigned line, unsigned column);
    // The attributes of the current element, in a list reused from element to element (so a
    // load does not allocate per entry); valid until the next call.
    const AttributeList& ReadAttributes();
    // A section written as one self-closing tag (empty) ends where it stands.
    template <class Handler>
    bool ReadSection(const wchar_t* sectionName, bool empty, Handler&& handler);
    void ReadSettingsSection(bool empty);
    void ReadDefinesSection(bool empty);
    void ReadCommandPage(bool empty);
    // The pages read, their missing entries removed as the setting was at each page (all
    // checked at once), into the content.
    void FinishPages();
    CCommandItem MakeItem(const std::wstring& localName, const AttributeList& attributes);
    bool RemoveMissing() const;
    // NormaliseText with the definitions read so far, its length refused with a load message naming whose text
    // it is.
    template <class Whose>
    std::wstring Normalise(const std::wstring& text, Apostrophes apostrophes, Whose&& whose) const;
    // Counts an expanded text towards the bound of the whole file's.
    template <class Whose>
    void CountExpanded(size_t length, Whose&& whose);
    // What of the file a stop at the current place costs, for the warning.
    std::wstring LeftOut() const;
    // Notes an element the document does not hold, at the current position unless placed.
    CLeftOutElement& LeaveOut(CLeftOutElement::Reason reason, std::wstring element, std::wstring name);
    // The second line of a load message about the element at the current position.
    std::wstring Where(const std::wstring& what) const;
    std::wstring Where(unsigned line, unsigned column, const std::wstring& what) const;

    CConfigContent m_content;
    const std::wstring m_path;
    CPreparedInput m_input;
    CComPtr<IXmlReader> m_reader;

    AttributeList m_attributes;  // see ReadAttributes
    std::wstring m_entryName;    // the current entry's local name, reused likewise
    // A page read, as it waits for its entries' checks.
    struct CPendingPage
    {
        CCommandPage page;
        std::vector<std::pair<unsigned, unsigned>> places;  // of its entries
        bool removeMissing = true;
    };
    std::vector<CPendingPage> m_pending;
    CNamedList<CNamedValue> m_pageNames;  // of the pages kept
    // Where each setting was read, in the order of the document's settings: a refused value is
    // told there.
    std::vector<std::pair<unsigned, unsigned>> m_settingPlaces;

    // The node the parser stands on, and how its input ended.
    unsigned m_line = 0;
    unsigned m_column = 0;
    unsigned m_nodesWithoutProgress = 0;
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

    const wchar_t* m_openSection = nullptr;  // the section being read, for the report
    std::wstring m_pageName;                 // of the page being read, or the last one read
};
