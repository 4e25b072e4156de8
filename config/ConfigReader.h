#pragma once
// Reading the configuration file into the document: one pass of the XmlLite pull parser.
#include <string>
#include <utility>
#include <vector>
#include "config/Config.h"
#include "config/ReadStop.h"
#include "framework/Handles.h"

struct IXmlReader;
struct CPreparedInput;

// Lives for one load: holds the parser and what reading needs to remember between nodes, and
// fills a document that holds nothing yet but its computer's name. Throws CLoadError (and what
// the document's rules throw) for a file it refuses; the document is then discarded whole.
class CConfigReader
{
public:
    CConfigReader(CConfig& document, const std::wstring& path);
    CConfigReader(const CConfigReader&) = delete;
    CConfigReader& operator=(const CConfigReader&) = delete;
    ~CConfigReader();

    void Read();

private:
    // The file's bytes made fit for the parser, and the parser started on them.
    CPreparedInput OpenInput();
    void ReadDocument();
    // Read with a guard: false at the end of the input, on a document that stops being
    // well-formed, and on a parser that keeps yielding nodes without moving on.
    bool ReadNode(int& nodeType);
    // The attributes of the current element, in a list reused from element to element (so a
    // load does not allocate per entry); valid until the next call.
    const AttributeList& ReadAttributes();
    // A section written as one self-closing tag (empty) ends where it stands.
    template <class Handler>
    bool ReadSection(const wchar_t* sectionName, bool empty, Handler&& handler);
    void ReadSettingsSection(bool empty);
    void ReadDefinesSection(bool empty);
    void ReadCommandPage(bool empty);
    CCommandItem MakeItem(const std::wstring& localName, const AttributeList& attributes) const;
    bool RemoveMissing() const;
    // The document's NormaliseText, its length refused with a load message naming whose text
    // it is.
    template <class Whose>
    std::wstring Normalise(const std::wstring& text, Whose&& whose) const;
    // What of the file a stop at the current place costs, for the warning.
    std::wstring LeftOut() const;
    // The second line of a load message about the element at the current position.
    std::wstring Where(const std::wstring& what) const;
    std::wstring Where(unsigned line, unsigned column, const std::wstring& what) const;

    CConfig& m_document;
    const std::wstring m_path;
    std::wstring m_encoding;  // as the file's first line names it
    CComPtr<IXmlReader> m_reader;

    AttributeList m_attributes;             // see ReadAttributes
    std::wstring m_entryName;               // the current entry's local name, reused likewise
    std::vector<CCommandItem> m_pageItems;  // the entries of the page being read
    // Where each setting was read, in the order of the document's settings: a refused value is
    // told there.
    std::vector<std::pair<unsigned, unsigned>> m_settingPlaces;

    // The node the parser stands on, and how its input ended.
    unsigned m_line = 0;
    unsigned m_column = 0;
    unsigned m_nodesWithoutProgress = 0;
    bool m_inputEnded = false;
    CReadStop m_parserStop;

    const wchar_t* m_openSection = nullptr;  // the section being read, for the report
    std::wstring m_pageName;                 // of the page being read, or the last one read
};
