#pragma once
#include <string>
#include <vector>
#include "config/ConfigContent.h"
#include "config/LoadError.h"
#include "config/TextRules.h"

// The configuration document. The constructor reads the file (through CConfigReader) and either
// returns a document or throws a std::exception whose message is fit to show to the user (a
// CLoadError, with where in the file, for a file that holds something it refuses). A file that
// stops being readable part way gives what was read before, and GetReport says what was left
// out. Never changed afterwards.
class CConfig
{
public:
    // As read on this computer.
    explicit CConfig(const std::wstring& path);
    // As read on the computer of that name: its sections, this computer's files.
    CConfig(const std::wstring& path, std::wstring computerName);
    CConfig(const CConfig&) = delete;
    CConfig& operator=(const CConfig&) = delete;
    ~CConfig();

    const CNamedList<CCommandPage>& GetPages() const { return m_content.pages; }
    const CLoadReport& GetReport() const { return m_content.report; }
    // Every element of the file the document does not hold, in the order of the file.
    const std::vector<CLeftOutElement>& GetLeftOutElements() const { return m_content.report.leftOutElements; }
    bool GetBoolSetting(const std::wstring& key, bool defaultValue) const;

    const std::wstring& GetComputerName() const { return m_content.computerName; }
    const CNamedList<CNamedValue>& GetSettings() const { return m_content.settings; }
    const CNamedList<CNamedValue>& GetDefines() const { return m_content.defines; }

private:
    CConfigContent m_content;
};
