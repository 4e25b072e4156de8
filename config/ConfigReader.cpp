#include "config/ConfigReader.h"
#include "config/ExistenceChecks.h"
#include "config/InputText.h"
#include "config/LoadError.h"
#include "config/SharedFileStream.h"
#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>
#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cwchar>
#include <stdexcept>
#include <string>
#include "framework/AsciiCase.h"
#include "framework/NumberText.h"
#include "framework/SystemErrorText.h"

namespace
{
// The expanded texts of one file (commands, start folders, definitions) together: a file whose
// texts multiply within the bound of each would still take the memory of the machine.
constexpr size_t kMaxExpandedTotal = 16 * 1024 * 1024;

// Wine's parser, on a file that ends inside element content, yields whitespace nodes forever
// without moving on; so many nodes in a row at one position means the input is spent.
constexpr unsigned kMaxNodesWithoutProgress = 64;
// Between two elements a document has a node of blanks, a comment or text, a few at most.
constexpr unsigned kNodesBetweenElements = 8;

// What to do about a file that is not there, in place of the system's "not found" a second time.
const wchar_t kNotFoundFix[] = L"Give the path of an existing file, or put Tolvane.xml beside the program.";

// Only a file on disk is read: a device or a pipe named on the command line could block the
// read forever. Empty when it may be read, otherwise why not, for a person.
std::wstring WhyNotReadable(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return L"It is a folder, not a file.";
    CHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
    {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kNotFoundFix : SystemErrorText(error);
    }
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK)
        return L"It is a device or a pipe, not a file on a disk.";
    return std::wstring();
}

// The parser's errors in words for a person: what is wrong at the place it names.
struct CParserReason
{
    HRESULT code;
    const wchar_t* reason;
};

// The parser met the end of its input inside the document.
constexpr HRESULT kInputEndsEarly = static_cast<HRESULT>(0xC00CEE01);
// An end tag that does not close the element open before it.
constexpr HRESULT kEndTagMismatch = static_cast<HRESULT>(0xC00CEE3B);

const CParserReason kParserReasons[] = {
    {static_cast<HRESULT>(0xC00CEE01), L"the file ends in the middle of the document (it may be cut short)"},
    {static_cast<HRESULT>(0xC00CEE02), L"a character the file's encoding cannot hold"},
    {static_cast<HRESULT>(0xC00CEE03), L"the encoding named in the first line does not match the file"},
    {static_cast<HRESULT>(0xC00CEE04), L"the file begins with a byte order mark of an encoding Tolvane cannot read"},
    {static_cast<HRESULT>(0xC00CEE21), L"a blank is missing between two attributes (or a quote left open before it)"},
    {static_cast<HRESULT>(0xC00CEE22), L"an \"&\" that does not begin a reference; write a lone \"&\" as \"&amp;\""},
    {static_cast<HRESULT>(0xC00CEE23), L"a tag that is not closed with \">\""},
    {static_cast<HRESULT>(0xC00CEE24), L"a quote left open, or an attribute value without quotes"},
    {static_cast<HRESULT>(0xC00CEE25), L"an attribute name without \"=\" after it (perhaps a quote left open before it)"},
    {static_cast<HRESULT>(0xC00CEE26), L"a \"<\" inside an attribute value (write it as \"&lt;\"), or a quote left open"},
    {static_cast<HRESULT>(0xC00CEE27), L"a character reference \"&#x...;\" holding something that is not a hexadecimal digit"},
    {static_cast<HRESULT>(0xC00CEE28), L"a character reference \"&#...;\" holding something that is not a digit"},
    {static_cast<HRESULT>(0xC00CEE2B), L"a character that XML does not allow, or a reference to one (such as \"&#0;\" or \"&#x10FFFF;\")"},
    {static_cast<HRESULT>(0xC00CEE2C), L"a character that cannot stand in a name (of a tag or an attribute, or after an \"&\": write a lone \"&\" as \"&amp;\")"},
    {static_cast<HRESULT>(0xC00CEE2D), L"text that cannot stand here (a second top-level element, or text after the last tag)"},
    {static_cast<HRESULT>(0xC00CEE2E), L"a CDATA section that is not written right"},
    {static_cast<HRESULT>(0xC00CEE2F), L"a comment that is not written right (\"--\" may not stand inside one)"},
    {static_cast<HRESULT>(0xC00CEE39), L"a name is missing (after \"<\", or after an \"&\": write a lone \"&\" as \"&amp;\")"},
    {static_cast<HRESULT>(0xC00CEE3A), L"a second top-level element; everything must stand inside one element"},
    {static_cast<HRESULT>(0xC00CEE3B), L"an end tag that does not match the tag left open before it"},
    {static_cast<HRESULT>(0xC00CEE3C), L"an attribute written twice in one tag"},
    {static_cast<HRESULT>(0xC00CEE3E), L"an XML declaration (\"<?xml ...?>\") that does not stand at the very start of the file"},
    {static_cast<HRESULT>(0xC00CEE40), L"the first line (the XML declaration) is not written right"},
    {static_cast<HRESULT>(0xC00CEE41), L"the encoding named in the first line is not one Tolvane can read; save the file as UTF-8"},
    {static_cast<HRESULT>(0xC00CEE47), L"a reference \"&name;\" to nothing known; write a lone \"&\" as \"&amp;\""},
    {static_cast<HRESULT>(0xC00CEE4A), L"a processing instruction (\"<?...?>\") that is not written right"},
    {static_cast<HRESULT>(0xC00CEE4D), L"\"]]>\" in text, which XML does not allow"},
    {static_cast<HRESULT>(0xC00CEE4F), L"a document type declaration (\"<!DOCTYPE ...>\"), which Tolvane does not read"},
    {static_cast<HRESULT>(0xC00CEE61), L"a character that cannot stand in a tag or attribute name (perhaps a tag left open before it)"},
    {static_cast<HRESULT>(0xC00CEE62), L"a name with more than one colon"},
    {static_cast<HRESULT>(0xC00CEE63), L"a colon where a name may not have one"},
    {static_cast<HRESULT>(0xC00CEE65), L"a name prefix (before \":\") that no xmlns attribute declares"},
    {static_cast<HRESULT>(0xC00CEE81), L"elements nested deeper than the XML reader allows"},
    {static_cast<HRESULT>(0xC00CEE82), L"references that expand too far"},
};

std::wstring DescribeParserError(HRESULT code, const std::wstring& encoding)
{
    const bool encodingError = code == static_cast<HRESULT>(0xC00CEE02) || code == static_cast<HRESULT>(0xC00CEE03) ||
                               code == static_cast<HRESULT>(0xC00CEE41);
    if (encodingError && !encoding.empty())
        return L"the encoding \"" + encoding + L"\" named in the first line is not one Tolvane can read; save the file as UTF-8";
    for (const CParserReason& known : kParserReasons)
        if (known.code == code)
            return known.reason;
    wchar_t number[16] = {};
    std::swprintf(number, 16, L"0x%08lX", static_cast<unsigned long>(code));
    return std::wstring(L"the XML reader's error ") + number;
}

// The parser could not hand out a name or a value: reading stops there.
struct CReadFailure
{
};

[[noreturn]] void ThrowReadError()
{
    throw CReadFailure();
}

const wchar_t kSettingsSection[] = L"Config";
const wchar_t kDefinesSection[] = L"Defines";
const wchar_t kPageSection[] = L"CommandPage";
const wchar_t kInvalidButton[] = L"Invalid Button data";
const wchar_t kButtonLeftOut[] = L"The button is left out.";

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

// The name of the node as written, with its prefix, for a message.
std::wstring QualifiedName(IXmlReader* reader)
{
    const wchar_t* name = nullptr;
    UINT length = 0;
    if (FAILED(reader->GetQualifiedName(&name, &length)) || !name)
        ThrowReadError();
    return std::wstring(name, length);
}

bool NameIs(const std::wstring& name, const wchar_t* word)
{
    return NameView{name.data(), static_cast<UINT>(name.size())}.Is(word);
}

// The whole stream from its start: the checks before the parser need all of the file.
bool ReadAll(IStream* stream, std::string& bytes)
{
    const LARGE_INTEGER start = {};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
        return false;
    // In one read where the size is known; a file that grows meanwhile is read on to its end.
    STATSTG about{};
    const size_t size = SUCCEEDED(stream->Stat(&about, STATFLAG_NONAME)) ? static_cast<size_t>(about.cbSize.QuadPart) : 0;
    constexpr ULONG kChunk = 64 * 1024;
    bytes.clear();
    for (ULONG wanted = static_cast<ULONG>(std::min<size_t>(size + 1, ULONG_MAX - 1));; wanted = kChunk)
    {
        const size_t at = bytes.size();
        bytes.resize(at + wanted);
        ULONG read = 0;
        const HRESULT hr = stream->Read(&bytes[at], wanted, &read);
        bytes.resize(at + read);
        if (FAILED(hr))
            return false;
        if (hr != S_OK || read == 0)
            return true;
    }
}

std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}
}

CConfigReader::CConfigReader(const std::wstring& path, std::wstring computerName) : m_path(path)
{
    m_content.computerName = std::move(computerName);
}

CConfigReader::~CConfigReader() = default;

CConfigContent CConfigReader::Read()
{
    CLoadReport& report = m_content.report;
    report.file = m_path;
    OpenInput();
    if (!m_input.nothingToRead)
    {
        try
        {
            ReadDocument();
        }
        catch (const CReadFailure&)
        {
            m_parserStop.line = m_line;
            m_parserStop.column = m_column;
            m_parserStop.reason = L"the XML reader could not hand out a name or a value";
        }
    }
    FinishPages();
    std::stable_sort(report.leftOutElements.begin(), report.leftOutElements.end(),
                     [](const CLeftOutElement& a, const CLeftOutElement& b) {
                         return a.line < b.line || (a.line == b.line && a.column < b.column);
                     });
    report.encodingConflict = m_input.encodingConflict;
    report.stop = FirstStop(m_input.stop, m_parserStop);
    // Past the document element's end nothing of the document is lost.
    report.afterDocument = report.StoppedEarly() && m_documentEnded;
    if (report.StoppedEarly() && !report.afterDocument)
        report.leftOut = LeftOut();
    return std::move(m_content);
}

void CConfigReader::OpenInput()
{
    CComPtr<IStream> stream;
    std::wstring unreadable = WhyNotReadable(m_path);
    if (unreadable.empty() && !(stream = OpenSharedFileStream(m_path)))
        unreadable = L"It cannot be opened.";
    if (!unreadable.empty())
    {
        // An empty argument names no file: say so rather than ": Path not found."
        const std::wstring where = m_path.empty()             ? L"No file name was given: the argument is empty."
                                   : unreadable == kNotFoundFix ? unreadable
                                                                : m_path + L": " + unreadable;
        throw CLoadError(L"File '" + m_path + L"' not found", where);
    }
    std::string bytes;
    if (!ReadAll(stream, bytes))
        throw CLoadError(L"Errors occurred", L"In " + m_path + L": the file cannot be read.");
    m_input = PrepareInput(std::move(bytes));
    const CLoadError notStarted(L"Errors occurred", L"In " + m_path + L": the XML reader could not be started.");
    if (m_input.changed)
    {
        stream.Attach(::SHCreateMemStream(reinterpret_cast<const BYTE*>(m_input.bytes.data()), static_cast<UINT>(m_input.bytes.size())));
        if (!stream)
            throw notStarted;
    }
    else
    {
        const LARGE_INTEGER start = {};
        if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
            throw notStarted;
    }
    if (FAILED(::CreateXmlReader(__uuidof(IXmlReader), reinterpret_cast<void**>(&m_reader), nullptr)) ||
        FAILED(m_reader->SetInput(stream)))
        throw notStarted;
    // The parser's input holds the text: a copy of it here would take the file's size again
    // for as long as the load runs. A stop, when one comes, reads it back.
    m_stream = stream;
    std::string().swap(m_input.bytes);
}

void CConfigReader::TakeBackInput()
{
    if (m_input.bytes.empty() && m_stream)
        ReadAll(m_stream, m_input.bytes);
}

void CConfigReader::ReadDocument()
{
    int nodeType = XmlNodeType_None;
    while (ReadNode(nodeType))
    {
        if (nodeType != XmlNodeType_Element)
            continue;
        const bool empty = m_reader->IsEmptyElement() != FALSE;
        const NameView name = GetLocalName(m_reader);
        if (name.Is(kSettingsSection))
            ReadSettingsSection(empty);
        else if (name.Is(kDefinesSection))
            ReadDefinesSection(empty);
        else if (name.Is(kPageSection))
            ReadCommandPage(empty);
        else
            NoteStrayElement();
    }
}

void CConfigReader::NoteStrayElement()
{
    const std::wstring* name = nullptr;
    bool command = false;
    for (const auto& attribute : ReadAttributes())
    {
        if (NameIs(attribute.first, L"name"))
            name = &attribute.second;
        else if (NameIs(attribute.first, L"cmd") || NameIs(attribute.first, L"args"))
            command = true;
    }
    if (!command)
        return;  // a wrapper
    if (FAILED(m_reader->MoveToElement()))
        ThrowReadError();
    CLeftOutElement& lost = LeaveOut(CLeftOutElement::Reason::OutsidePages, QualifiedName(m_reader), name ? *name : std::wstring());
    // Around it: a section that ended early explains it best, else the nearest element with a
    // name (a mistyped page).
    const size_t around = m_onOpenElement ? m_depth - 1 : m_depth;
    const COpenElement* holder = nullptr;
    for (size_t i = around; i-- > 0 && !holder;)
        if (m_open[i].endedAt)
            holder = &m_open[i];
    for (size_t i = around; i-- > 0 && !holder;)
        if (m_open[i].named)
            holder = &m_open[i];
    if (holder)
    {
        lost.holder = holder->tag;
        lost.holderName = holder->name;
        lost.holderLine = holder->line;
        lost.holderEndedAt = holder->endedAt;
    }
}

CLeftOutElement& CConfigReader::LeaveOut(CLeftOutElement::Reason reason, std::wstring element, std::wstring name)
{
    std::vector<CLeftOutElement>& leftOut = m_content.report.leftOutElements;
    leftOut.emplace_back();
    CLeftOutElement& entry = leftOut.back();
    entry.reason = reason;
    entry.line = m_line;
    entry.column = m_column;
    entry.element = std::move(element);
    entry.name = std::move(name);
    return entry;
}

std::wstring CConfigReader::LeftOut() const
{
    if (m_openSection == kPageSection)
        return L"page " + Quoted(m_pageName) + L" from that point on, and everything after it";
    if (m_openSection)
        return std::wstring(L"the rest of the ") + m_openSection + L" section, and everything after it";
    if (!m_pageName.empty())
        return L"everything after page " + Quoted(m_pageName);
    return L"everything from that point on (no page was read before it)";
}

bool CConfigReader::ReadNode(int& nodeType)
{
    if (m_inputEnded)
        return false;
    XmlNodeType type = XmlNodeType_None;
    const HRESULT hr = m_reader->Read(&type);
    const auto place = [this](UINT& line, UINT& column) {
        return SUCCEEDED(m_reader->GetLineNumber(&line)) && SUCCEEDED(m_reader->GetLinePosition(&column));
    };
    UINT line = 0, column = 0;
    if (hr != S_OK)
    {
        // The end, or a document that stops being well-formed: what was read stays.
        m_inputEnded = true;
        const bool placed = place(line, column);
        if (FAILED(hr))
            StopParser(hr, placed ? line : m_line, placed ? column : m_column);
        return false;
    }
    // Elements are placed, for what is told of them; other nodes (the blanks between elements)
    // only once many come in a row, as Wine's parser hands out without end in a cut file.
    const bool element = type == XmlNodeType_Element || type == XmlNodeType_EndElement;
    m_nodesSinceElement = element ? 0 : m_nodesSinceElement + 1;
    if ((element || m_nodesSinceElement > kNodesBetweenElements) && place(line, column))
    {
        if (line == m_line && column == m_column)
        {
            // No two elements stand at one place: at the end of a file cut straight after one,
            // Wine's parser hands the same element out again without end.
            if (element || ++m_nodesWithoutProgress >= kMaxNodesWithoutProgress)
            {
                m_inputEnded = true;
                StopParser(S_OK, line, column);
                return false;
            }
        }
        else
        {
            m_line = line;
            m_column = column;
            m_nodesWithoutProgress = 0;
        }
    }
    m_onOpenElement = false;
    if (type == XmlNodeType_Element)
    {
        if (!m_reader->IsEmptyElement())
        {
            if (m_depth == m_open.size())
                m_open.emplace_back();
            COpenElement& open = m_open[m_depth++];
            open.tag = QualifiedName(m_reader);
            open.named = false;
            open.line = m_line;
            open.column = m_column;
            open.endedAt = 0;
            m_onOpenElement = true;
        }
        else if (m_depth == 0)
        {
            m_documentEnded = true;
        }
    }
    else if (type == XmlNodeType_EndElement && m_depth > 0 && --m_depth == 0)
    {
        m_documentEnded = true;
    }
    nodeType = type;
    return true;
}

void CConfigReader::StopParser(HRESULT result, unsigned line, unsigned column)
{
    CReadStop& stop = m_parserStop;
    TakeBackInput();
    PlaceOnItsLine(m_input, line, column);
    stop.line = line;
    stop.column = column;
    // S_OK: the parser kept yielding nothing new.
    stop.inputEnd = result == S_OK || result == kInputEndsEarly;
    stop.reason = result == S_OK ? L"the file ends before the elements open there are closed (it may be cut short)"
                                 : DescribeParserError(result, m_input.encoding);
    if (result == kEndTagMismatch && m_depth > 0)
    {
        const COpenElement& open = m_open[m_depth - 1];
        const std::wstring end = EndTagAfter(m_input, m_line, m_column);
        stop.reason = (end.empty() ? std::wstring(L"an end tag") : L"the end tag </" + end + L">") +
                      L" does not match the tag <" + open.tag + L"> left open at line " + std::to_wstring(open.line);
    }
    // Where the file ends inside a tag, whatever the parser made of it, that is what to mend.
    const CPreparedInput::COpenMarkup& open = m_input.openAtEnd;
    CReadStop markup;
    markup.line = open.line;
    markup.column = open.column;
    if (!open.what.empty() && !stop.Before(markup))
    {
        stop.reason = L"the file ends inside " + open.what + L" opened at line " + std::to_wstring(open.line) +
                      L" (it may be cut short)";
        stop.inputEnd = true;
    }
}

const AttributeList& CConfigReader::ReadAttributes()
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
    if (m_onOpenElement)
    {
        COpenElement& open = m_open[m_depth - 1];
        for (const auto& attribute : m_attributes)
            if (NameIs(attribute.first, L"name"))
            {
                open.name = attribute.second;
                open.named = true;
            }
    }
    return m_attributes;
}

void CConfigReader::Refuse(const wchar_t* message, std::wstring fault, std::wstring element, std::wstring name)
{
    CLeftOutElement& refused = LeaveOut(CLeftOutElement::Reason::Refused, std::move(element), std::move(name));
    refused.message = message;
    refused.fault = std::move(fault);
    refused.page = m_openSection == kPageSection ? m_pageName : std::wstring();
}

template <class Whose>
bool CConfigReader::Normalise(const std::wstring& text, Apostrophes apostrophes, std::wstring& result, Whose&& whose)
{
    try
    {
        NormaliseText(text, m_content.defines, apostrophes, result, m_scratch);
        return true;
    }
    catch (const CTextTooLong&)
    {
        const CEntryWords entry = whose();
        Refuse(L"Expanded text too long", entry.what + L" grows past " + GroupedNumber(kMaxExpandedLength) +
                                 L" characters when its definitions and environment variables are put in. " + entry.fate,
               entry.element, entry.name);
        return false;
    }
}

template <class Whose>
bool CConfigReader::CountExpanded(size_t length, Whose&& whose)
{
    m_expandedTotal += length;
    if (m_expandedTotal <= kMaxExpandedTotal)
        return true;
    m_pastTextBound = true;
    const CEntryWords entry = whose();
    Refuse(L"Expanded text of the file too long",
           entry.what + L" brings the expanded texts of the file past " + GroupedNumber(kMaxExpandedTotal) +
               L" characters in all (its commands, start folders and definitions, with their definitions and environment "
               L"variables put in). It and the buttons and definitions after it are left out.",
           entry.element, entry.name);
    return false;
}

template <class Handler>
bool CConfigReader::ReadSection(const wchar_t* sectionName, bool empty, bool passOver, Handler&& handler)
{
    bool applies = !passOver;
    if (!passOver)
    {
        const AttributeList& attributes = ReadAttributes();
        applies = AppliesToComputer(attributes, m_content.computerName);
        if (!applies)
        {
            const bool page = sectionName == kPageSection;
            CLeftOutElement& section =
                LeaveOut(CLeftOutElement::Reason::OtherComputer, sectionName, page ? m_pageName : std::wstring());
            for (const auto& attribute : attributes)
                if (NameIs(attribute.first, L"Computer"))
                {
                    section.computer = attribute.second;
                    break;  // the first decides
                }
        }
    }
    if (empty)
        return applies;
    m_openSection = sectionName;
    const size_t sectionDepth = m_depth;  // the section element is the innermost open one
    int nodeType = XmlNodeType_None;
    while (ReadNode(nodeType))
    {
        if (nodeType == XmlNodeType_Element)
        {
            // Entries of another computer's section, or of a page refused, are passed over unread.
            if (!applies)
                continue;
            const NameView name = GetLocalName(m_reader);
            m_entryName.assign(name.text, name.length);
            handler(m_entryName);
        }
        else if (nodeType == XmlNodeType_EndElement)
        {
            if (GetLocalName(m_reader).Is(sectionName))
            {
                // An element inside it of the same name ended it early.
                if (m_depth >= sectionDepth)
                    m_open[sectionDepth - 1].endedAt = m_line;
                m_openSection = nullptr;
                break;
            }
        }
    }
    return applies;
}

bool CConfigReader::HasTwoAttributes(const wchar_t* message, const wchar_t* what, const wchar_t* roles,
                                     const std::wstring& localName, const AttributeList& attributes)
{
    if (attributes.size() == 2)
        return true;
    const size_t count = attributes.size();
    Refuse(message,
           std::wstring(L"the ") + what + L" <" + localName + L"> has " + std::to_wstring(count) +
               (count == 1 ? L" attribute" : L" attributes") + L"; a " + what + L" has exactly two, " + roles + L". The " +
               what + L" is left out.",
           localName, attributes.empty() ? std::wstring() : attributes[0].second);
    return false;
}

void CConfigReader::ReadSettingsSection(bool empty)
{
    ReadSection(kSettingsSection, empty, false, [this](const std::wstring& localName) {
        const AttributeList& attributes = ReadAttributes();
        if (!HasTwoAttributes(L"Invalid Config Item", L"setting", L"its key and its value", localName, attributes))
            return;
        const std::wstring& key = attributes[0].second;
        const std::wstring& value = attributes[1].second;
        if (m_content.settings.Find(key))
        {
            LeaveOut(CLeftOutElement::Reason::SettingNameTaken, localName, key);
            return;
        }
        // The one setting Tolvane reads: a value it cannot take leaves its default in force.
        if (NameIs(key, L"RemoveMissing") && !IsBoolSetting(value))
        {
            Refuse(L"bad lexical cast: source type value could not be interpreted as target",
                   L"the setting " + Quoted(key) + L" has the value " + Quoted(value) +
                       L"; the values accepted are 0 and 1. The setting is left out, so buttons whose files are missing "
                       L"are not shown (its default, 1).",
                   localName, key);
            return;
        }
        m_content.settings.AddIfAbsent(CNamedValue(key, value));
    });
}

void CConfigReader::ReadDefinesSection(bool empty)
{
    ReadSection(kDefinesSection, empty, false, [this](const std::wstring& localName) {
        const AttributeList& attributes = ReadAttributes();
        if (!HasTwoAttributes(L"Invalid Define Item", L"definition", L"its name and its value", localName, attributes))
            return;
        const std::wstring& name = attributes[0].second;
        if (m_pastTextBound)
        {
            LeaveOut(CLeftOutElement::Reason::PastTextBound, localName, name);
            return;
        }
        const auto whose = [&] {
            return CEntryWords{L"the definition " + Quoted(name), L"The definition is left out.", localName, name};
        };
        std::wstring value;
        if (!Normalise(attributes[1].second, Apostrophes::ToQuotes, value, whose) || !CountExpanded(value.size(), whose))
            return;
        if (!m_content.defines.AddIfAbsent(CNamedValue(L"%" + name + L"%", std::move(value))))
            LeaveOut(CLeftOutElement::Reason::DefinitionNameTaken, localName, name);
    });
}

void CConfigReader::ReadCommandPage(bool empty)
{
    const unsigned line = m_line, column = m_column;
    std::wstring name;
    bool named = false;
    for (const auto& attribute : ReadAttributes())
        if (NameIs(attribute.first, L"name"))
        {
            name = attribute.second;
            named = true;
        }
    if (name.empty())
    {
        // Whatever computer it is for: the page and all it holds are left out.
        Refuse(L"Missing command page name",
               (named ? L"a CommandPage has an empty name." : L"a CommandPage has no name attribute.") +
                   std::wstring(L" The page is left out with all it holds."),
               L"CommandPage", std::wstring());
        ReadSection(kPageSection, empty, true, [](const std::wstring&) {});
        return;
    }
    m_pageName = name;

    // Entries gather in lists kept from page to page; the page takes them in one allocation.
    m_pageItems.clear();
    m_pagePlaces.clear();
    const bool applies = ReadSection(kPageSection, empty, false, [&](const std::wstring& localName) {
        ReadEntryAttributes();
        if (MakeItem(localName))
            m_pagePlaces.emplace_back(m_line, m_column);
    });
    if (!applies)
        return;
    CPendingPage pending;
    pending.page.m_items.reserve(m_pageItems.size());
    std::move(m_pageItems.begin(), m_pageItems.end(), std::back_inserter(pending.page.m_items));
    pending.places.assign(m_pagePlaces.begin(), m_pagePlaces.end());
    // The setting as read so far; the checks of all pages are made together when the file is read.
    pending.removeMissing = RemoveMissing();
    if (!m_pageNames.AddIfAbsent(CNamedValue(name, std::wstring())))
    {
        // A page of that name came first: this one is dropped whole.
        CLeftOutElement& dropped = LeaveOut(CLeftOutElement::Reason::PageNameTaken, L"CommandPage", name);
        dropped.line = line;
        dropped.column = column;
        return;
    }
    pending.page.m_name = std::move(name);
    m_pending.push_back(std::move(pending));
}

void CConfigReader::FinishPages()
{
    std::vector<const CCommandItem*> checked;
    for (const CPendingPage& pending : m_pending)
        if (pending.removeMissing)
            for (const CCommandItem& item : pending.page.m_items)
                checked.push_back(&item);
    const std::vector<bool> exists = CheckExistence(checked);
    size_t answer = 0;
    for (CPendingPage& pending : m_pending)
    {
        CCommandPage& page = pending.page;
        const auto leaveOut = [&](CLeftOutElement::Reason reason, const CCommandItem& item, size_t at) {
            CLeftOutElement& entry = LeaveOut(reason, item.m_kind == SeparatorItem ? L"Separator" : L"Button", std::wstring(item.Name()));
            entry.line = pending.places[at].first;
            entry.column = pending.places[at].second;
            entry.page = page.m_name;
            if (reason == CLeftOutElement::Reason::MissingTarget)
                entry.target = item.m_kind == ProgramItem ? item.Program() : item.Operand();
        };
        // The entries shown close up in place: with nothing left out, none moves.
        std::vector<CCommandItem>& items = page.m_items;
        size_t kept = 0;
        size_t entries = 0;  // as shown: missing ones gone, a run of separators as its first
        bool afterSeparator = false;
        for (size_t at = 0; at < items.size(); ++at)
        {
            CCommandItem& item = items[at];
            if (pending.removeMissing && !exists[answer++])
            {
                leaveOut(CLeftOutElement::Reason::MissingTarget, item, at);
                continue;
            }
            const bool separator = item.m_kind == SeparatorItem;
            if (separator && afterSeparator)
                continue;
            afterSeparator = separator;
            ++entries;
            if (kept == kMaxEntriesPerPage)
            {
                leaveOut(CLeftOutElement::Reason::PastPageBound, item, at);
                continue;
            }
            if (kept != at)
                items[kept] = std::move(item);
            ++kept;
        }
        if (entries > kMaxEntriesPerPage)
            m_content.report.cutPages.push_back({page.m_name, entries, kMaxEntriesPerPage});
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
        m_content.pages.AddIfAbsent(std::move(page));
    }
    m_pending.clear();
}

bool CConfigReader::RemoveMissing() const
{
    // A value it cannot take is never kept.
    return ReadBoolSetting(m_content.settings, L"RemoveMissing", true);
}

void CConfigReader::ReadEntryAttributes()
{
    CEntryAttributes& entry = m_entry;
    entry.hasCaption = entry.hasCommand = entry.hasFolder = entry.hasIcon = false;
    HRESULT hr = m_reader->MoveToFirstAttribute();
    for (; hr == S_OK; hr = m_reader->MoveToNextAttribute())
    {
        const NameView name = GetLocalName(m_reader);
        // Of several of one name the last counts; attributes Tolvane does not read are passed by.
        std::wstring* value = nullptr;
        if (name.Is(L"name"))
        {
            value = &entry.caption;
            entry.hasCaption = true;
        }
        else if (name.Is(L"cmd") || name.Is(L"args"))
        {
            value = &entry.command;
            entry.hasCommand = true;
        }
        else if (name.Is(L"dir"))
        {
            value = &entry.folder;
            entry.hasFolder = true;
        }
        else if (name.Is(L"icon"))
        {
            value = &entry.icon;
            entry.hasIcon = true;
        }
        if (!value)
            continue;
        const wchar_t* text = nullptr;
        UINT length = 0;
        if (FAILED(m_reader->GetValue(&text, &length)) || !text)
            ThrowReadError();
        value->assign(text, length);
    }
    if (FAILED(hr))
        ThrowReadError();
    if (m_onOpenElement && entry.hasCaption)
    {
        COpenElement& open = m_open[m_depth - 1];
        open.name = entry.caption;
        open.named = true;
    }
}

bool CConfigReader::MakeItem(const std::wstring& localName)
{
    const CEntryAttributes& entry = m_entry;
    if (NameIs(localName, L"Separator") || NameIs(localName, L"Space"))
    {
        m_pageItems.push_back(CCommandItem::Separator(m_content.texts, entry.hasCaption ? entry.caption : std::wstring_view()));
        return true;
    }
    // Words for the messages, made only when one is raised: a load makes thousands of entries.
    const std::wstring_view name = entry.hasCaption ? std::wstring_view(entry.caption) : std::wstring_view();
    const auto button = [&] {
        return (!name.empty() ? L"the button " + Quoted(std::wstring(name)) : L"the button <" + localName + L">") +
               L" on page " + Quoted(m_pageName);
    };
    if (name.empty())
    {
        Refuse(kInvalidButton, button() + (entry.hasCaption ? L" has an empty name. " : L" has no name attribute. ") +
                                   kButtonLeftOut,
               localName, std::wstring(name));
        return false;
    }
    if (!entry.hasCommand || entry.command.empty())
    {
        Refuse(kInvalidButton, button() + (entry.hasCommand ? L" has an empty cmd. " : L" has no cmd attribute. ") +
                                   kButtonLeftOut,
               localName, std::wstring(name));
        return false;
    }
    if (m_pastTextBound)
    {
        LeaveOut(CLeftOutElement::Reason::PastTextBound, L"Button", std::wstring(name)).page = m_pageName;
        return false;
    }
    const auto whoseCommand = [&] {
        return CEntryWords{L"the command of " + button(), kButtonLeftOut, localName, std::wstring(name)};
    };
    if (!Normalise(entry.command, Apostrophes::ToQuotes, m_text, whoseCommand))
        return false;
    // An address reaches the shell as written, apostrophes and all. A command is an address with
    // its apostrophes kept only where it is one with them made quotes.
    if (entry.command.find(L'\'') != std::wstring::npos && CCommandItem::IsAddressCommand(m_text))
    {
        if (!Normalise(entry.command, Apostrophes::Keep, m_textKept, whoseCommand))
            return false;
        if (CCommandItem::IsAddressCommand(m_textKept))
            m_text.swap(m_textKept);
    }
    if (!CountExpanded(m_text.size(), whoseCommand))
        return false;
    // The paths a button names besides its command.
    const auto path = [&](bool written, const std::wstring& text, const wchar_t* what, std::wstring& expanded) {
        expanded.clear();
        if (!written)
            return true;
        const auto whose = [&] { return CEntryWords{what + button(), kButtonLeftOut, localName, std::wstring(name)}; };
        return Normalise(text, Apostrophes::ToQuotes, expanded, whose) && CountExpanded(expanded.size(), whose);
    };
    if (!path(entry.hasFolder, entry.folder, L"the dir of ", m_folderText) ||
        !path(entry.hasIcon, entry.icon, L"the icon of ", m_iconText))
        return false;
    m_pageItems.emplace_back(m_content.texts, name, m_text, m_folderText,
                             entry.hasIcon ? CIconLocation::Parse(m_iconText) : CIconLocation());
    return true;
}
