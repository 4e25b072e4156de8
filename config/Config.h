#pragma once
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include "config/CommandPage.h"
#include "config/LoadError.h"
#include "config/LoadReport.h"
#include "config/NamedList.h"

struct IXmlReader;

// The attributes of one element: (local name, value) in document order.
using AttributeList = std::vector<std::pair<std::wstring, std::wstring>>;

// No real command comes near this; a file whose definitions multiply past it would take the
// memory of the machine.
constexpr size_t kMaxExpandedLength = 1024 * 1024;

// A normalised text that would pass kMaxExpandedLength.
class CTextTooLong : public std::length_error
{
public:
    CTextTooLong() : std::length_error("Expanded text too long") {}
};

// The configuration document. The constructor reads the file and either returns a document
// or throws a std::exception whose message is fit to show to the user (a CLoadError, with
// where in the file, for a file that holds something it refuses). A file that stops being
// readable part way gives what was read before, and GetReport says what was left out.
// Never changed afterwards.
class CConfig
{
public:
    explicit CConfig(const std::wstring& path);
    CConfig(const CConfig&) = delete;
    CConfig& operator=(const CConfig&) = delete;
    ~CConfig();

    const CNamedList<CCommandPage>& GetPages() const { return m_pages; }
    const CLoadReport& GetReport() const { return m_report; }
    bool GetBoolSetting(const std::wstring& key, bool defaultValue) const;
    bool AppliesToComputer(const AttributeList& attributes) const;
    // Throws CTextTooLong past kMaxExpandedLength.
    std::wstring NormaliseText(const std::wstring& text) const;

    const std::wstring& GetComputerName() const { return m_computerName; }
    const CNamedList<CNamedValue>& GetSettings() const { return m_settings; }
    const CNamedList<CNamedValue>& GetDefines() const { return m_defines; }

protected:
    // An empty document for the given computer, read from no file.
    struct EmptyTag {};
    CConfig(EmptyTag, std::wstring computerName);

private:
    void Load(const std::wstring& path);
    void ReadDocument();
    void ReportStop();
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
    // NormaliseText, its length refused with a load message naming whose text it is.
    template <class Whose>
    std::wstring Normalise(const std::wstring& text, Whose&& whose) const;
    // The second line of a load message about the element at the current position.
    std::wstring Where(const std::wstring& what) const;
    std::wstring Where(unsigned line, unsigned column, const std::wstring& what) const;
    // Read with a guard: false at the end of the input, on a document that stops being
    // well-formed, and on a parser that keeps yielding nodes without moving on.
    bool ReadNode(int& nodeType);

    std::wstring m_computerName;
    CNamedList<CNamedValue> m_settings;
    CNamedList<CNamedValue> m_defines;
    CNamedList<CCommandPage> m_pages;

    CLoadReport m_report;
    // Where each setting was read, in the order of m_settings: a refused value is told there.
    std::vector<std::pair<unsigned, unsigned>> m_settingPlaces;

    IXmlReader* m_reader = nullptr;  // only while loading; owned by Load
    AttributeList m_attributes;      // see ReadAttributes
    std::wstring m_entryName;        // the current entry's local name, reused likewise
    std::vector<CCommandItem> m_pageItems;  // the entries of the page being read
    bool m_inputEnded = false;
    unsigned m_lastLine = 0;  // of the node the parser stands on
    unsigned m_lastColumn = 0;
    unsigned m_nodesWithoutProgress = 0;
    // How the parser's input ended: its result, and where.
    HRESULT m_endResult = S_FALSE;
    unsigned m_endLine = 0;
    unsigned m_endColumn = 0;
    bool m_endedWithoutProgress = false;
    const wchar_t* m_openSection = nullptr;  // the section being read, for the report
    std::wstring m_pageName;                 // of the page being read, or the last one read
};
