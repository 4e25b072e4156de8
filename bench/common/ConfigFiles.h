#pragma once
// The configuration files of the load benchmarks, and the walk of XmlLite alone over a file that
// their loads are measured against.
#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>
#include <chrono>
#include <stdexcept>
#include <string>
#include "config/Config.h"
#include "framework/Handles.h"

// Pages of buttons (programs with arguments, documents, addresses) and separators, using a few
// definitions that build on each other and an environment variable; no file looked for.
inline std::string MixedConfiguration(size_t entries, size_t perPage)
{
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tolvane>\n"
        "  <Config>\n    <Item key=\"RemoveMissing\" value=\"0\"/>\n  </Config>\n"
        "  <Defines>\n"
        "    <Define name=\"Windows\" value=\"C:/windows\"/>\n"
        "    <Define name=\"System\" value=\"%Windows%/system32\"/>\n"
        "    <Define name=\"Tools\" value=\"%ProgramFiles%/Tools\"/>\n"
        "    <Define name=\"Docs\" value=\"%USERPROFILE%/Documents\"/>\n"
        "  </Defines>\n";
    for (size_t i = 0; i < entries; ++i)
    {
        if (i % perPage == 0)
            xml += std::string(i ? "  </CommandPage>\n" : "") + "  <CommandPage name=\"Page " +
                   std::to_string(i / perPage) + "\">\n";
        const std::string n = std::to_string(i);
        switch (i % 5)
        {
        case 0: xml += "    <Button name=\"Notepad " + n + "\" cmd=\"%Windows%/notepad.exe %Docs%/note" + n + ".txt\"/>\n"; break;
        case 1: xml += "    <Button name=\"Shell " + n + "\" cmd=\"%System%/cmd.exe /k echo " + n + "\"/>\n"; break;
        case 2: xml += "    <Button name=\"Report " + n + "\" cmd=\"'%Docs%/Report " + n + ".pdf'\"/>\n"; break;
        case 3: xml += "    <Button name=\"Site " + n + "\" cmd=\"https://example.org/page/" + n + "\"/>\n"; break;
        default: xml += "    <Separator name=\"Group " + n + "\"/>\n"; break;
        }
    }
    return xml + (entries ? "  </CommandPage>\n" : "") + "</Tolvane>\n";
}

// Every element's name, every attribute's name and value; nothing kept.
inline size_t XmlLiteWalk(const std::wstring& path)
{
    const auto check = [](HRESULT hr) {
        if (FAILED(hr))
            throw std::runtime_error("the XML reader failed");
    };
    CComPtr<IStream> stream;
    check(::SHCreateStreamOnFileW(path.c_str(), STGM_READ | STGM_SHARE_DENY_NONE, &stream));
    CComPtr<IXmlReader> reader;
    check(::CreateXmlReader(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader), nullptr));
    check(reader->SetInput(stream));
    size_t characters = 0;
    XmlNodeType type = XmlNodeType_None;
    while (reader->Read(&type) == S_OK)
    {
        const wchar_t* text = nullptr;
        UINT length = 0;
        if (type != XmlNodeType_Element && type != XmlNodeType_EndElement)
            continue;
        check(reader->GetLocalName(&text, &length));
        characters += length;
        for (HRESULT hr = reader->MoveToFirstAttribute(); hr == S_OK; hr = reader->MoveToNextAttribute())
        {
            check(reader->GetLocalName(&text, &length));
            characters += length;
            check(reader->GetValue(&text, &length));
            characters += length;
        }
    }
    return characters;
}

inline size_t CountItems(const CConfig& config)
{
    size_t items = 0;
    for (const CCommandPage& page : config.GetPages())
        items += page.m_items.size();
    return items;
}

inline double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
