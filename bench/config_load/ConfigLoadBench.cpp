// Times loading generated configuration files of growing size against a parser pass that only
// reads every node and attribute of the same file. Prints the medians and their ratio; the load
// should cost at most 1.5 times the bare pass at every size and grow linearly.
#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "config/Config.h"
#include "framework/Handles.h"

namespace
{
constexpr int kEntriesPerPage = 40;
constexpr size_t kSizes[] = {1000, 10000, 100000};

std::wstring TempPath(size_t entries)
{
    wchar_t folder[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, folder);
    return std::wstring(folder) + L"tolvane-bench-" + std::to_wstring(entries) + L".xml";
}

// Pages of buttons (programs with arguments, documents, addresses) and separators, using a few
// definitions that build on each other and an environment variable.
void WriteConfiguration(const std::wstring& path, size_t entries)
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
        if (i % kEntriesPerPage == 0)
        {
            if (i)
                xml += "  </CommandPage>\n";
            xml += "  <CommandPage name=\"Page " + std::to_string(i / kEntriesPerPage) + "\">\n";
        }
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
    xml += "  </CommandPage>\n</Tolvane>\n";
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(xml.data(), static_cast<std::streamsize>(xml.size()));
}

void Check(HRESULT hr)
{
    if (FAILED(hr))
        throw std::runtime_error("parser failure");
}

// Every node's name, every attribute's name and value; nothing kept.
size_t BarePass(const std::wstring& path)
{
    CComPtr<IStream> stream;
    Check(::SHCreateStreamOnFileW(path.c_str(), STGM_READ | STGM_SHARE_DENY_NONE, &stream));
    CComPtr<IXmlReader> reader;
    Check(::CreateXmlReader(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader), nullptr));
    Check(reader->SetInput(stream));
    size_t characters = 0;
    XmlNodeType type = XmlNodeType_None;
    while (reader->Read(&type) == S_OK)
    {
        const wchar_t* text = nullptr;
        UINT length = 0;
        if (type != XmlNodeType_Element && type != XmlNodeType_EndElement)
            continue;
        Check(reader->GetLocalName(&text, &length));
        characters += length;
        for (HRESULT hr = reader->MoveToFirstAttribute(); hr == S_OK; hr = reader->MoveToNextAttribute())
        {
            Check(reader->GetLocalName(&text, &length));
            characters += length;
            Check(reader->GetValue(&text, &length));
            characters += length;
        }
    }
    return characters;
}

size_t CountItems(const CConfig& config)
{
    size_t items = 0;
    for (const CCommandPage& page : config.GetPages())
        items += page.m_items.size();
    return items;
}

double Milliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
}

int wmain()
{
    std::printf("%9s %12s %12s %7s %14s\n", "entries", "bare ms", "load ms", "ratio", "load us/entry");
    for (size_t entries : kSizes)
    {
        const std::wstring path = TempPath(entries);
        WriteConfiguration(path, entries);
        const int runs = entries >= 100000 ? 11 : 31;
        try
        {
            if (CountItems(CConfig(path)) != entries)
                throw std::runtime_error("the load lost entries");
            BarePass(path);  // warm the file cache for both
            // Alternating runs, so that a busy moment of the machine touches both sides alike.
            std::vector<double> bareTimes, loadTimes;
            for (int run = 0; run < runs; ++run)
            {
                auto start = std::chrono::steady_clock::now();
                BarePass(path);
                bareTimes.push_back(Milliseconds(start));
                // The load only: the program keeps its document until it ends.
                start = std::chrono::steady_clock::now();
                {
                    auto config = std::make_unique<CConfig>(path);
                    loadTimes.push_back(Milliseconds(start));
                }
            }
            const double bare = Median(bareTimes);
            const double load = Median(loadTimes);
            std::printf("%9zu %12.2f %12.2f %7.2f %14.3f\n", entries, bare, load, load / bare,
                        1000.0 * load / static_cast<double>(entries));
        }
        catch (const std::exception& e)
        {
            std::printf("%9zu failed: %s\n", entries, e.what());
        }
        ::DeleteFileW(path.c_str());
    }
    return 0;
}
