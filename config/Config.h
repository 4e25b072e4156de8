#pragma once
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include "config/CommandPage.h"
#include "config/LoadError.h"
#include "config/LoadReport.h"
#include "config/NamedList.h"

// The attributes of one element: (local name, value) in document order.
using AttributeList = std::vector<std::pair<std::wstring, std::wstring>>;

// No real command comes near this; a file whose definitions multiply past it would take the
// memory of the machine.
constexpr size_t kMaxExpandedLength = 1024 * 1024;

// The expanded texts of one file (commands, start folders, definitions) together: a file whose
// texts multiply within the bound of each would still take the memory of the machine.
constexpr size_t kMaxExpandedTotal = 16 * 1024 * 1024;

// A normalised text that would pass kMaxExpandedLength.
class CTextTooLong : public std::length_error
{
public:
    CTextTooLong() : std::length_error("Expanded text too long") {}
};

// The configuration document. The constructor reads the file (through CConfigReader) and either
// returns a document or throws a std::exception whose message is fit to show to the user (a
// CLoadError, with where in the file, for a file that holds something it refuses). A file that
// stops being readable part way gives what was read before, and GetReport says what was left
// out. Never changed afterwards.
class CConfig
{
public:
    explicit CConfig(const std::wstring& path);
    CConfig(const CConfig&) = delete;
    CConfig& operator=(const CConfig&) = delete;
    ~CConfig();

    const CNamedList<CCommandPage>& GetPages() const { return m_pages; }
    const CLoadReport& GetReport() const { return m_report; }
    // Every element of the file the document does not hold, in the order of the file.
    const std::vector<CLeftOutElement>& GetLeftOutElements() const { return m_report.leftOutElements; }
    bool GetBoolSetting(const std::wstring& key, bool defaultValue) const;
    bool AppliesToComputer(const AttributeList& attributes) const;
    // What becomes of the apostrophes written in a text: double quotes, or (in an address)
    // nothing. Those that definitions' values and environment variables bring stay as they are.
    enum class Apostrophes
    {
        ToQuotes,
        Keep,
    };
    // The text as written in the file with definitions and environment variables put in.
    // Throws CTextTooLong past kMaxExpandedLength.
    std::wstring NormaliseText(const std::wstring& text, Apostrophes apostrophes = Apostrophes::ToQuotes) const;

    const std::wstring& GetComputerName() const { return m_computerName; }
    const CNamedList<CNamedValue>& GetSettings() const { return m_settings; }
    const CNamedList<CNamedValue>& GetDefines() const { return m_defines; }

protected:
    // An empty document for the given computer, read from no file.
    struct EmptyTag {};
    CConfig(EmptyTag, std::wstring computerName);

private:
    // Fills the lists while the constructor runs; the rules above apply as it reads.
    friend class CConfigReader;

    std::wstring m_computerName;
    CNamedList<CNamedValue> m_settings;
    CNamedList<CNamedValue> m_defines;
    CNamedList<CCommandPage> m_pages;
    CLoadReport m_report;
};
