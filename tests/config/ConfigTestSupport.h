#pragma once
// Helpers shared by the configuration tests: temporary files, loading, and a short text form
// of a loaded document that a table row can state.
#include <windows.h>
#include <exception>
#include <fstream>
#include <string>
#include "config/Config.h"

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
                text += L"-" + item.m_name;
            else
                text += item.m_name + L"=" + item.m_command;
        }
        text += L"]";
    }
    return text;
}

// The document's description, or "!" and the message when the load throws.
inline std::wstring LoadAndDescribe(const std::wstring& path)
{
    try
    {
        CConfig config(path);
        return Describe(config);
    }
    catch (const std::exception& e)
    {
        std::wstring message = L"!";
        for (const char* c = e.what(); *c; ++c)
            message += static_cast<wchar_t>(static_cast<unsigned char>(*c));
        return message;
    }
}

inline std::wstring LoadXml(const std::string& xml)
{
    CTempFile file(WithComputer(xml));
    return LoadAndDescribe(file.Path());
}
}
