#pragma once
// Helpers shared by the configuration tests: temporary files, loading, and a short text form
// of a loaded document that a table row can state.
#include <windows.h>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "config/Config.h"
#include "framework/Handles.h"
#include "framework/RunsOnWine.h"

namespace configtest
{
inline std::wstring TempFolder()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    return std::wstring(buffer, length);
}

// A file in the temporary folder holding the given bytes; deleted when the object goes.
class CTempFile
{
public:
    explicit CTempFile(const std::string& bytes, const std::wstring& suffix = L".xml")
    {
        static unsigned s_counter = 0;
        m_path = TempFolder() + L"tolvane-config-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++s_counter) + suffix;
        std::ofstream out(m_path.c_str(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~CTempFile() { ::DeleteFileW(m_path.c_str()); }
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;

    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

inline std::wstring ComputerName()
{
    wchar_t buffer[512] = {};
    DWORD size = 512;
    ::GetComputerNameW(buffer, &size);
    return buffer;
}

inline std::string Narrow(const std::wstring& text)
{
    std::string result;
    for (wchar_t c : text)
        result += static_cast<char>(c);  // the computer's name is ASCII under the test prefix
    return result;
}

// Replaces $HOST by this computer's name and $OTHER by a name that is not it.
inline std::string WithComputer(std::string xml)
{
    const std::string host = Narrow(ComputerName());
    const std::string other = "NOT-" + host;
    for (size_t at; (at = xml.find("$HOST")) != std::string::npos;)
        xml.replace(at, 5, host);
    for (size_t at; (at = xml.find("$OTHER")) != std::string::npos;)
        xml.replace(at, 6, other);
    return xml;
}

// Pages as "Name[item|item]" joined by ";": a button is "caption=command", a separator "-title".
inline std::wstring Describe(const CConfig& config)
{
    std::wstring text;
    for (const CCommandPage& page : config.GetPages())
    {
        if (!text.empty())
            text += L";";
        text += page.m_name + L"[";
        for (size_t i = 0; i < page.m_items.size(); ++i)
        {
            const CCommandItem& item = page.m_items[i];
            if (i)
                text += L"|";
            if (item.m_kind == SeparatorItem)
                text += L"-" + std::wstring(item.Name());
            else
                text += std::wstring(item.Name()) + L"=" + std::wstring(item.Command());
        }
        text += L"]";
    }
    return text;
}

// What a load gave: the document's description and what it left out, or the message it threw
// and where.
struct COutcome
{
    bool threw = false;
    std::wstring text;
    std::wstring where;  // of a message
    CLoadReport report;  // of a document
};

inline COutcome Load(const std::wstring& path)
{
    COutcome outcome;
    try
    {
        CConfig config(path);
        outcome.text = Describe(config);
        outcome.report = config.GetReport();
        return outcome;
    }
    catch (const CLoadError& e)
    {
        outcome.where = e.Where();
        for (const char* c = e.what(); *c; ++c)
            outcome.text += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    catch (const std::exception& e)
    {
        for (const char* c = e.what(); *c; ++c)
            outcome.text += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    catch (...)
    {
        outcome.text = L"(not a standard exception)";
    }
    outcome.threw = true;
    return outcome;
}

// The document's description and " !" and the message of each entry refused, or "!" and the
// message when the load threw.
inline std::wstring Described(const COutcome& outcome)
{
    if (outcome.threw)
        return L"!" + outcome.text;
    std::wstring text = outcome.text;
    for (const CLeftOutElement& element : outcome.report.leftOutElements)
        if (element.reason == CLeftOutElement::Reason::Refused)
            text += L" !" + element.message;
    return text;
}

inline std::wstring LoadAndDescribe(const std::wstring& path)
{
    return Described(Load(path));
}

// Each entry a load refused, as "message@line:column: fault", in the order of the file.
inline std::vector<std::wstring> Refused(const CLoadReport& report)
{
    std::vector<std::wstring> refused;
    for (const CLeftOutElement& element : report.leftOutElements)
        if (element.reason == CLeftOutElement::Reason::Refused)
            refused.push_back(element.message + L"@" + std::to_wstring(element.line) + L":" + std::to_wstring(element.column) +
                              L": " + element.fault);
    return refused;
}

inline std::wstring LoadXml(const std::string& xml)
{
    CTempFile file(WithComputer(xml));
    return LoadAndDescribe(file.Path());
}

// The whole outcome of a file of these bytes; "$FILE" in its texts stands for the file's path.
inline COutcome LoadXmlOutcome(const std::string& xml)
{
    CTempFile file(WithComputer(xml));
    COutcome outcome = Load(file.Path());
    for (std::wstring* text : {&outcome.where, &outcome.report.file})
        for (size_t at; (at = text->find(file.Path())) != std::wstring::npos;)
            text->replace(at, file.Path().size(), L"$FILE");
    return outcome;
}

// ASCII text as UTF-16 little-endian bytes with their byte order mark.
inline std::string AsUtf16(const std::string& ascii)
{
    std::string bytes("\xFF\xFE", 2);
    for (const char c : ascii)
        bytes.append(1, c).append(1, '\0');
    return bytes;
}

// The pages "Many" and "Last" in UTF-16, past what Wine's parser reads of it: 800 entries and
// a name of 60,000 characters.
inline std::string LongFileInUtf16()
{
    std::string xml = "<Tolvane>\n<CommandPage name='Many'>\n";
    for (int i = 0; i < 400; ++i)
        xml += "<Separator name='Separator " + std::to_string(i) + "'/><Space/>\n";
    return AsUtf16(xml + "<Separator name='" + std::string(60000, 'x') + "'/>\n</CommandPage>\n<CommandPage name='Last'/>\n</Tolvane>\n");
}

inline std::string ReadFileBytes(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The test's source folder (set by CTest), or the current folder.
inline std::wstring TestDataFolder()
{
    const char* folder = std::getenv("TOLVANE_TEST_DATA");
    return Widen(folder ? folder : ".");
}

// Whether a load's outcome is a document or one of the messages a load may give.
inline bool IsDocumentOrKnownMessage(const COutcome& outcome)
{
    if (!outcome.threw)
        return true;
    // Entries at fault are left out: only a file that cannot be read or parsed at all is refused.
    static const wchar_t* const kMessages[] = {L"Errors occurred"};
    for (const wchar_t* message : kMessages)
        if (outcome.text == message)
            return true;
    return outcome.text.compare(0, 6, L"File '") == 0;
}

// A load on a worker thread, waited for at most the given time. A load that does not finish
// cannot be stopped: its state is left to the process, which the caller should end.
struct CBoundedLoad
{
    bool finished = false;
    COutcome outcome;
};

inline CBoundedLoad LoadWithin(const std::wstring& path, DWORD milliseconds)
{
    struct Work
    {
        std::wstring path;
        COutcome outcome;
    };
    auto work = std::make_unique<Work>();
    work->path = path;
    const auto run = [](void* parameter) -> DWORD {
        Work* w = static_cast<Work*>(parameter);
        w->outcome = Load(w->path);
        return 0;
    };
    CHandle thread(::CreateThread(nullptr, 0, run, work.get(), 0, nullptr));
    CBoundedLoad result;
    if (!thread)
        return result;
    result.finished = ::WaitForSingleObject(thread.Get(), milliseconds) == WAIT_OBJECT_0;
    if (result.finished)
        result.outcome = std::move(work->outcome);
    else
        static_cast<void>(work.release());  // still in use by the thread that did not finish
    return result;
}
}
