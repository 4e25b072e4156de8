#include "config/InputText.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "framework/AsciiCase.h"

namespace
{
const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// Lines and columns of a place in the text, as the parser counts them: columns in UTF-16 units.
// `unit` is 1 for UTF-8 (a sequence's first byte counts, and a four-byte one counts two) and
// 2 for UTF-16 little-endian.
class CTextCursor
{
public:
    explicit CTextCursor(size_t unit) : m_unit(unit) {}

    // Moves over the text from `from` up to `to`.
    void Advance(const std::string& bytes, size_t from, size_t to)
    {
        for (size_t at = from; at + m_unit <= to; at += m_unit)
        {
            const unsigned char low = static_cast<unsigned char>(bytes[at]);
            const bool ascii = low < 0x80 && (m_unit == 1 || bytes[at + 1] == '\0');
            if (ascii && low == '\n')
            {
                ++m_line;
                m_column = 1;
            }
            else if (m_unit == 2 || low < 0x80 || low >= 0xC0)  // UTF-8: continuation bytes add nothing
            {
                m_column += m_unit == 1 && low >= 0xF0 ? 2 : 1;
            }
        }
    }

    // Ends the input at the place reached, for the reason given.
    void StopHere(CPreparedInput& input, std::wstring reason) const
    {
        input.stop.line = m_line;
        input.stop.column = m_column;
        input.stop.reason = std::move(reason);
    }

private:
    size_t m_unit;
    unsigned m_line = 1;
    unsigned m_column = 1;
};

bool StartsWith(const std::string& text, size_t at, const char* prefix, size_t length)
{
    return text.size() >= at + length && text.compare(at, length, prefix, length) == 0;
}

// UTF-16 in big-endian order, which Wine's parser does not read: the same text little-endian,
// with its byte order mark.
std::string SwapToLittleEndian(const std::string& bytes, size_t start)
{
    std::string result("\xFF\xFE", 2);
    result.reserve(bytes.size() + 2);
    for (size_t i = start; i + 1 < bytes.size(); i += 2)
    {
        result += bytes[i + 1];
        result += bytes[i];
    }
    return result;
}

// The encoding named by the XML declaration at `start`, with the place of its value.
struct CDeclaredEncoding
{
    std::string name;
    size_t valueStart = std::string::npos;
};

CDeclaredEncoding FindDeclaredEncoding(const std::string& bytes, size_t start)
{
    CDeclaredEncoding declared;
    if (!StartsWith(bytes, start, "<?xml", 5))
        return declared;
    const size_t end = bytes.find("?>", start);
    const size_t at = bytes.find("encoding", start);
    if (end == std::string::npos || at == std::string::npos || at > end)
        return declared;
    size_t i = at + 8;
    const auto skipBlanks = [&] {
        while (i < end && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
            ++i;
    };
    skipBlanks();
    if (i >= end || bytes[i] != '=')
        return declared;
    ++i;
    skipBlanks();
    if (i >= end || (bytes[i] != '"' && bytes[i] != '\''))
        return declared;
    const size_t close = bytes.find(bytes[i], i + 1);
    if (close == std::string::npos || close > end)
        return declared;
    declared.valueStart = i + 1;
    declared.name = bytes.substr(i + 1, close - i - 1);
    return declared;
}

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    const std::wstring wide(name.begin(), name.end());
    for (const char* candidate : names)
        if (AsciiCase::Equal(wide, std::wstring(candidate, candidate + strlen(candidate))))
            return true;
    return false;
}

bool IsLatin1(const std::string& name)
{
    return IsOneOf(name, {"ISO-8859-1", "ISO_8859-1", "ISO8859-1", "latin1", "l1", "iso-ir-100", "cp819", "IBM819"});
}

bool IsWindows1252(const std::string& name)
{
    return IsOneOf(name, {"windows-1252", "cp1252", "x-cp1252"});
}

bool IsUtf8(const std::string& name)
{
    return name.empty() || IsOneOf(name, {"UTF-8", "UTF8"});
}

// windows-1252 differs from ISO-8859-1 only in 0x80..0x9F; the five bytes it leaves undefined
// keep their ISO-8859-1 meaning, as the system's conversion gives them.
const char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, unsigned codePoint)
{
    if (codePoint < 0x80)
    {
        out += static_cast<char>(codePoint);
    }
    else if (codePoint < 0x800)
    {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// A single-byte file as UTF-8, its declaration naming UTF-8 instead; blanks after the name
// keep the columns of the first line where they were.
std::string ConvertSingleByte(const std::string& bytes, const CDeclaredEncoding& declared, bool windows1252)
{
    std::string result;
    result.reserve(bytes.size() + bytes.size() / 8);
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (i == declared.valueStart)
        {
            const size_t nameLength = declared.name.size();
            result += "UTF-8";
            result += bytes[i + nameLength];  // the closing quote
            if (nameLength > 5)
                result.append(nameLength - 5, ' ');
            i += nameLength;
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        const bool high = windows1252 && byte >= 0x80 && byte < 0xA0;
        AppendUtf8(result, high ? kWindows1252High[byte - 0x80] : byte);
    }
    return result;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 when it is not one.
size_t Utf8SequenceLength(const std::string& bytes, size_t at)
{
    const auto byte = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    const unsigned lead = byte(at);
    if (lead < 0x80)
        return 1;
    const auto continuation = [](unsigned b, unsigned low = 0x80, unsigned high = 0xBF) { return b >= low && b <= high; };
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(byte(at + 1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF)
    {
        // No overlong forms, no surrogates.
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(byte(at + 1), low, high) && continuation(byte(at + 2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4)
    {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(byte(at + 1), low, high) && continuation(byte(at + 2)) && continuation(byte(at + 3)) ? 4 : 0;
    }
    return 0;
}

// Ends the input at the first byte that is not UTF-8 text, or at a NUL (which no document may
// hold, and which the parser takes for the end of its input).
void EndAtUnreadableText(CPreparedInput& input, size_t start)
{
    const std::string& bytes = input.bytes;
    CTextCursor cursor(1);
    size_t counted = start;  // the cursor stands here
    for (size_t at = start; at < bytes.size();)
    {
        const unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (byte > 0 && byte < 0x80)  // most of any file
        {
            ++at;
            continue;
        }
        const size_t length = byte ? Utf8SequenceLength(bytes, at) : 0;
        if (length == 0)
        {
            cursor.Advance(bytes, counted, at);
            if (byte == 0)
            {
                cursor.StopHere(input, L"a NUL character, which no text file holds");
            }
            else
            {
                wchar_t hex[8] = {};
                std::swprintf(hex, 8, L"0x%02X", byte);
                cursor.StopHere(input, std::wstring(L"a byte (") + hex +
                                           L") that is not UTF-8 text; if the file is saved in another encoding, name it "
                                           L"in its first line, as in <?xml version=\"1.0\" encoding=\"windows-1252\"?>");
            }
            input.bytes.resize(at);
            input.changed = true;
            return;
        }
        at += length;
    }
}

// Whether the text from `start` ends within its XML declaration, or right after it with no '<'
// left: such a file holds no element. Wine's parser ends the process on some of them (a
// declaration and nothing else, as an editor saves a new file) instead of reporting them, so
// they are not given to it. The parser takes a NUL for the end of its input.
bool EndsBeforeAnyElement(const std::string& bytes, size_t start)
{
    static const char kDeclaration[] = "<?xml";
    const size_t nul = bytes.find('\0', start);
    const size_t end = nul == std::string::npos ? bytes.size() : nul;
    const size_t compared = std::min(end - start, sizeof(kDeclaration) - 1);
    if (bytes.compare(start, compared, kDeclaration, compared) != 0)
        return false;
    const size_t close = bytes.find("?>", start);
    if (close == std::string::npos || close >= end)
        return true;
    const size_t element = bytes.find('<', close);
    return element == std::string::npos || element >= end;
}
// Ends the input before a processing instruction ("<?name ...") that the file leaves open at its
// end. Wine's parser ends the process on one that follows an end tag straight away, instead of
// reporting it. `unit` is 1 for 8-bit text and 2 for UTF-16 little-endian.
void EndBeforeOpenInstruction(CPreparedInput& input, size_t start, size_t unit)
{
    std::string& bytes = input.bytes;
    const auto pattern = [unit](const char* ascii) {
        std::string units;
        for (; *ascii; ++ascii)
            units.append(1, *ascii).append(unit - 1, '\0');
        return units;
    };
    const std::string kOpen = pattern("<"), kComment = pattern("<!--"), kCommentEnd = pattern("-->"),
                      kCData = pattern("<![CDATA["), kCDataEnd = pattern("]]>"), kInstruction = pattern("<?"),
                      kInstructionEnd = pattern("?>");
    const auto find = [&](const std::string& units, size_t from) {
        size_t at = bytes.find(units, from);
        while (at != std::string::npos && (at - start) % unit != 0)
            at = bytes.find(units, at + 1);
        return at;
    };
    const auto startsAt = [&](size_t at, const std::string& units) { return bytes.compare(at, units.size(), units) == 0; };

    // Markup is followed from the start, so that "<?" inside a comment or a CDATA section, or
    // "?>" inside either, is taken for the text it is.
    size_t open = std::string::npos;
    for (size_t at = find(kOpen, start); at != std::string::npos; at = find(kOpen, at))
    {
        const std::string* end = startsAt(at, kComment)       ? &kCommentEnd
                                 : startsAt(at, kCData)       ? &kCDataEnd
                                 : startsAt(at, kInstruction) ? &kInstructionEnd
                                                              : nullptr;
        if (!end)
        {
            at += unit;
            continue;
        }
        const size_t close = find(*end, at + 2 * unit);
        if (close == std::string::npos)
        {
            // A comment or CDATA section left open is the parser's to report.
            if (end == &kInstructionEnd && at != start)
                open = at;
            break;
        }
        at = close + end->size();
    }
    if (open == std::string::npos)
        return;

    CTextCursor cursor(unit);
    cursor.Advance(bytes, start, open);
    cursor.StopHere(input, L"a processing instruction (\"<?...\") left open at the end of the file");
    bytes.resize(open);
    input.changed = true;
}
}

CPreparedInput PrepareInput(std::string fileBytes)
{
    CPreparedInput input;
    input.bytes = std::move(fileBytes);
    const std::string& bytes = input.bytes;

    // UTF-16: little-endian is the parser's to read; big-endian is turned around first.
    if (StartsWith(bytes, 0, "\xFF\xFE", 2) || StartsWith(bytes, 0, "<\0", 2))
    {
        EndBeforeOpenInstruction(input, bytes[0] == '<' ? 0 : 2, 2);
        return input;
    }
    if (StartsWith(bytes, 0, "\xFE\xFF", 2) || StartsWith(bytes, 0, "\0<", 2))
    {
        input.bytes = SwapToLittleEndian(bytes, bytes[0] == '\0' ? 0 : 2);
        input.changed = true;
        EndBeforeOpenInstruction(input, 2, 2);
        return input;
    }

    const bool byteOrderMark = StartsWith(bytes, 0, kUtf8ByteOrderMark, 3);
    const size_t start = byteOrderMark ? 3 : 0;
    const CDeclaredEncoding declared = FindDeclaredEncoding(bytes, start);
    input.encoding.assign(declared.name.begin(), declared.name.end());
    // The system's parser reads these on Windows, Wine's does not: both read them converted.
    if (!byteOrderMark && (IsLatin1(declared.name) || IsWindows1252(declared.name)))
    {
        input.bytes = ConvertSingleByte(bytes, declared, IsWindows1252(declared.name));
        input.changed = true;
    }
    if (byteOrderMark || IsUtf8(declared.name) || input.changed)
        EndAtUnreadableText(input, start);
    EndBeforeOpenInstruction(input, start, 1);
    input.nothingToRead = EndsBeforeAnyElement(input.bytes, start);
    return input;
}
