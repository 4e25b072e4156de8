// Reading the configuration file into the document: one pass of the XmlLite pull parser.
#include "config/Config.h"
#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>
#include <boost/format.hpp>
#include <algorithm>
#include <cwchar>
#include <iterator>
#include <stdexcept>
#include <string>
#include "framework/AsciiCase.h"
#include "framework/Handles.h"

namespace
{
// Wine's parser, on a file that ends inside element content, yields whitespace nodes forever
// without moving on; so many nodes in a row at one position means the input is spent.
constexpr unsigned kMaxNodesWithoutProgress = 64;

// Only a file on disk is read: a device or a pipe named on the command line could block the
// read forever.
bool IsDiskFile(const std::wstring& path)
{
    CHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && ::GetFileType(file.Get()) == FILE_TYPE_DISK;
}

[[noreturn]] void ThrowReadError()
{
    throw std::runtime_error("Errors occurred");
}

std::string ToAnsi(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int length = static_cast<int>(text.size());
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(std::max(size, 0)), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), length, &result[0], size, nullptr, nullptr);
    return result;
}

// A name as the parser hands it out: not null-terminated by contract, so with its length.
struct NameView
{
    const wchar_t* text = nullptr;
    UINT length = 0;

    bool Is(const wchar_t* word) const
    {
        return AsciiCase::Equal(text, length, word, wcslen(word));
    }
};

NameView GetLocalName(IXmlReader* reader)
{
    NameView name;
    if (FAILED(reader->GetLocalName(&name.text, &name.length)) || !name.text)
        ThrowReadError();
    return name;
}

bool NameIs(const std::wstring& name, const wchar_t* word)
{
    return NameView{name.data(), static_cast<UINT>(name.size())}.Is(word);
}

// Whether the file ends within its XML declaration, or right after it with no '<' left: such
// a file holds no element, and a load reads nothing from it. Wine's parser ends the process
// on some of them (a declaration and nothing else, as an editor saves a new file) instead of
// reporting them, so they are not given to it. The parser takes a NUL byte for the end of the
// input, and no document may hold one, so the file is taken to end there. Leaves the stream
// at its start.
bool EndsBeforeAnyElement(IStream* stream)
{
    constexpr ULONG kHeadSize = 64 * 1024;
    std::string head(kHeadSize, '\0');
    ULONG read = 0;
    const HRESULT hr = stream->Read(&head[0], kHeadSize, &read);
    const LARGE_INTEGER start = {};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
        ThrowReadError();
    if (FAILED(hr))
        return false;  // the parser reports what is wrong with the file
    head.resize(read);
    bool whole = read < kHeadSize;

    static const char kByteOrderMark[] = "\xEF\xBB\xBF";
    static const char kDeclaration[] = "<?xml";
    const bool byteOrderMark = head.compare(0, 3, kByteOrderMark) == 0;
    if (byteOrderMark)
        head.erase(0, 3);
    const size_t nul = head.find('\0');
    if (nul != std::string::npos)
    {
        // "\0<" and "<\0" begin UTF-16 text without a byte order mark: not ours to judge.
        constexpr size_t kFirstNulOfAsciiText = 2;
        if (!byteOrderMark && nul < kFirstNulOfAsciiText)
            return false;
        head.resize(nul);
        whole = true;
    }
    if (!whole)
        return false;
    const size_t compared = std::min(head.size(), sizeof(kDeclaration) - 1);
    if (head.compare(0, compared, kDeclaration, compared) != 0)
        return false;
    const size_t end = head.find("?>");
    return end == std::string::npos || head.find('<', end) == std::string::npos;
}

// The reader exists only while loading: cleared on every way out of Load.
class CReaderScope
{
public:
    CReaderScope(IXmlReader*& slot, IXmlReader* reader) : m_slot(slot) { m_slot = reader; }
    ~CReaderScope() { m_slot = nullptr; }
    CReaderScope(const CReaderScope&) = delete;
    CReaderScope& operator=(const CReaderScope&) = delete;

private:
    IXmlReader*& m_slot;
};
}

void CConfig::Load(const std::wstring& path)
{
    CComPtr<IStream> stream;
    if (!IsDiskFile(path) || FAILED(::SHCreateStreamOnFileW(path.c_str(), STGM_READ | STGM_SHARE_DENY_NONE, &stream)))
        throw std::runtime_error((boost::format("File '%1%' not found") % ToAnsi(path)).str());
    const bool nothingToRead = EndsBeforeAnyElement(stream);

    CComPtr<IXmlReader> reader;
    if (FAILED(::CreateXmlReader(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader), nullptr)))
        ThrowReadError();
    if (FAILED(reader->SetInput(stream)))
        ThrowReadError();
    if (nothingToRead)
        return;

    CReaderScope scope(m_reader, reader);
    m_inputEnded = false;
    m_nodesWithoutProgress = 0;
    int nodeType = XmlNodeType_None;
    while (ReadNode(nodeType))
    {
        if (nodeType != XmlNodeType_Element)
            continue;
        const NameView name = GetLocalName(m_reader);
        if (name.Is(L"Config"))
            ReadSettingsSection();
        else if (name.Is(L"Defines"))
            ReadDefinesSection();
        else if (name.Is(L"CommandPage"))
            ReadCommandPage();
    }
}

bool CConfig::ReadNode(int& nodeType)
{
    if (m_inputEnded)
        return false;
    XmlNodeType type = XmlNodeType_None;
    if (m_reader->Read(&type) != S_OK)
    {
        // The end, or a document that stops being well-formed: what was read stays.
        m_inputEnded = true;
        return false;
    }
    UINT line = 0, column = 0;
    if (SUCCEEDED(m_reader->GetLineNumber(&line)) && SUCCEEDED(m_reader->GetLinePosition(&column)))
    {
        if (line == m_lastLine && column == m_lastColumn)
        {
            if (++m_nodesWithoutProgress >= kMaxNodesWithoutProgress)
            {
                m_inputEnded = true;
                return false;
            }
        }
        else
        {
            m_lastLine = line;
            m_lastColumn = column;
            m_nodesWithoutProgress = 0;
        }
    }
    nodeType = type;
    return true;
}

const AttributeList& CConfig::ReadAttributes()
{
    size_t count = 0;
    HRESULT hr = m_reader->MoveToFirstAttribute();
    for (; hr == S_OK; hr = m_reader->MoveToNextAttribute())
    {
        const NameView name = GetLocalName(m_reader);
        const wchar_t* value = nullptr;
        UINT valueLength = 0;
        if (FAILED(m_reader->GetValue(&value, &valueLength)) || !value)
            ThrowReadError();
        if (count == m_attributes.size())
            m_attributes.emplace_back();
        m_attributes[count].first.assign(name.text, name.length);
        m_attributes[count].second.assign(value, valueLength);
        ++count;
    }
    if (FAILED(hr))
        ThrowReadError();
    m_attributes.resize(count);
    return m_attributes;
}

template <class Handler>
bool CConfig::ReadSection(const wchar_t* sectionName, Handler&& handler)
{
    const bool applies = AppliesToComputer(ReadAttributes());
    int nodeType = XmlNodeType_None;
    while (ReadNode(nodeType))
    {
        if (nodeType == XmlNodeType_Element)
        {
            // Entries of another computer's section are passed over unread.
            if (!applies)
                continue;
            const NameView name = GetLocalName(m_reader);
            m_entryName.assign(name.text, name.length);
            handler(m_entryName, ReadAttributes());
        }
        else if (nodeType == XmlNodeType_EndElement)
        {
            if (GetLocalName(m_reader).Is(sectionName))
                break;
        }
    }
    return applies;
}

void CConfig::ReadSettingsSection()
{
    ReadSection(L"Config", [this](const std::wstring&, const AttributeList& attributes) {
        if (attributes.size() != 2)
            throw std::runtime_error("Invalid Config Item");
        m_settings.AddIfAbsent(CNamedValue(attributes[0].second, attributes[1].second));
    });
}

void CConfig::ReadDefinesSection()
{
    ReadSection(L"Defines", [this](const std::wstring&, const AttributeList& attributes) {
        if (attributes.size() != 2)
            throw std::runtime_error("Invalid Define Item");
        std::wstring value = NormaliseText(attributes[1].second);
        m_defines.AddIfAbsent(CNamedValue(L"%" + attributes[0].second + L"%", std::move(value)));
    });
}

void CConfig::ReadCommandPage()
{
    CCommandPage page;
    for (const auto& attribute : ReadAttributes())
        if (NameIs(attribute.first, L"name"))
            page.m_name = attribute.second;
    if (page.m_name.empty())
        throw std::runtime_error("Missing command page name");

    // Entries gather in a list kept from page to page; the page gets a copy of exactly its size.
    auto& items = m_pageItems;
    items.clear();
    const bool applies = ReadSection(L"CommandPage", [this, &items](const std::wstring& localName, const AttributeList& attributes) {
        items.push_back(MakeItem(localName, attributes));
    });
    if (!applies)
        return;

    if (GetBoolSetting(L"RemoveMissing", true))
        items.erase(std::remove_if(items.begin(), items.end(), [](const CCommandItem& item) { return !item.Exists(); }),
                    items.end());
    items.erase(std::unique(items.begin(), items.end(),
                            [](const CCommandItem& a, const CCommandItem& b) {
                                return a.m_kind == SeparatorItem && b.m_kind == SeparatorItem;
                            }),
                items.end());
    page.m_items.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    m_pages.AddIfAbsent(std::move(page));
}

CCommandItem CConfig::MakeItem(const std::wstring& localName, const AttributeList& attributes) const
{
    const std::wstring* caption = nullptr;
    const std::wstring* command = nullptr;
    for (const auto& attribute : attributes)
    {
        if (NameIs(attribute.first, L"name"))
            caption = &attribute.second;
        else if (NameIs(attribute.first, L"cmd") || NameIs(attribute.first, L"args"))
            command = &attribute.second;
    }
    if (NameIs(localName, L"Separator") || NameIs(localName, L"Space"))
        return CCommandItem::Separator(caption ? *caption : std::wstring());
    if (!caption || caption->empty() || !command || command->empty())
        throw std::runtime_error("Invalid Button data");
    return CCommandItem(*caption, NormaliseText(*command));
}
