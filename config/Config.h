#pragma once
#include <string>
#include <utility>
#include <vector>
#include "config/CommandPage.h"
#include "config/NamedList.h"

struct IXmlReader;

// The attributes of one element: (local name, value) in document order.
using AttributeList = std::vector<std::pair<std::wstring, std::wstring>>;

// The configuration document. The constructor reads the whole file and either returns a
// finished document or throws a std::exception whose message is fit to show to the user.
// Never changed afterwards.
class CConfig
{
public:
    explicit CConfig(const std::wstring& path);
    CConfig(const CConfig&) = delete;
    CConfig& operator=(const CConfig&) = delete;
    ~CConfig();

    const CNamedList<CCommandPage>& GetPages() const { return m_pages; }
    bool GetBoolSetting(const std::wstring& key, bool defaultValue) const;
    bool AppliesToComputer(const AttributeList& attributes) const;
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
    // The attributes of the current element, in a list reused from element to element (so a
    // load does not allocate per entry); valid until the next call.
    const AttributeList& ReadAttributes();
    template <class Handler>
    bool ReadSection(const wchar_t* sectionName, Handler&& handler);
    void ReadSettingsSection();
    void ReadDefinesSection();
    void ReadCommandPage();
    CCommandItem MakeItem(const std::wstring& localName, const AttributeList& attributes) const;
    // Read with a guard: false at the end of the input, on a document that stops being
    // well-formed, and on a parser that keeps yielding nodes without moving on.
    bool ReadNode(int& nodeType);

    std::wstring m_computerName;
    CNamedList<CNamedValue> m_settings;
    CNamedList<CNamedValue> m_defines;
    CNamedList<CCommandPage> m_pages;

    IXmlReader* m_reader = nullptr;  // only while loading; owned by Load
    AttributeList m_attributes;      // see ReadAttributes
    std::wstring m_entryName;        // the current entry's local name, reused likewise
    std::vector<CCommandItem> m_pageItems;  // the entries of the page being read
    bool m_inputEnded = false;
    unsigned m_lastLine = 0;
    unsigned m_lastColumn = 0;
    unsigned m_nodesWithoutProgress = 0;
};
