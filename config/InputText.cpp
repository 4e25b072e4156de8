#include "config/InputText.h"
#include <windows.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>
#include "framework/AsciiCase.h"

namespace
{
const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// Lines and columns of a place in the UTF-8 text, as the parser counts them: columns in UTF-16
// units (a sequence's first byte counts, and a four-byte one counts two).
class CTextCursor
{
public:
    // Moves over the text from `from` up to `to`.
    void Advance(const std::string& bytes, size_t from, size_t to)
    {
        for (size_t at = from; at < to; ++at)
        {
            const unsigned char byte = static_cast<unsigned char>(bytes[at]);
            // A carriage return ends a line unless a line feed follows it.
            if (byte == '\n' || (byte == '\r' && !IsAt(bytes, at + 1, '\n')))
            {
                ++m_line;
                m_column = 1;
            }
            else if (byte < 0x80 || byte >= 0xC0)  // continuation bytes add nothing
            {
                m_column += byte >= 0xF0 ? 2 : 1;
            }
        }
    }

    // Moves from `from` to the byte at the given place, or the end; where it stands then.
    size_t Seek(const std::string& bytes, size_t from, unsigned line, unsigned column)
    {
        size_t at = from;
        for (; at < bytes.size() && (m_line < line || (m_line == line && m_column < column)); ++at)
            Advance(bytes, at, at + 1);
        return at;
    }

    unsigned Line() const { return m_line; }
    unsigned Column() const { return m_column; }

    // The first byte at or after `at` that ends a line (a line feed or a carriage return), or
    // the end of the text.
    static size_t LineEnd(const std::string& bytes, size_t at)
    {
        while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r')
            ++at;
        return at;
    }

    // Ends the input at the place reached, for the reason given.
    void StopHere(CPreparedInput& input, std::wstring reason) const
    {
        input.stop.line = m_line;
        input.stop.column = m_column;
        input.stop.reason = std::move(reason);
    }

private:
    static bool IsAt(const std::string& bytes, size_t at, char c) { return at < bytes.size() && bytes[at] == c; }

    unsigned m_line = 1;
    unsigned m_column = 1;
};

bool StartsWith(const std::string& text, size_t at, const char* prefix, size_t length)
{
    return text.size() >= at + length && text.compare(at, length, prefix, length) == 0;
}

// The encoding named by the XML declaration at `start`, with the place of its value and of the
// whole `encoding="..."`.
struct CDeclaredEncoding
{
    std::string name;
    size_t valueStart = std::string::npos;
    size_t attributeStart = std::string::npos;
    size_t attributeEnd = std::string::npos;  // after its closing quote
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
    declared.attributeStart = at;
    declared.attributeEnd = close + 1;
    return declared;
}

// Blanks the encoding of the declaration (bytes `from` to `to`): a parser then reads the bytes
// as they are, and every place keeps its line and column.
void BlankEncoding(CPreparedInput& input, size_t from, size_t to)
{
    std::fill(input.bytes.begin() + static_cast<std::ptrdiff_t>(from), input.bytes.begin() + static_cast<std::ptrdiff_t>(to), ' ');
    input.changed = true;
}

// The words of a warning for a file whose first line names another encoding than its bytes
// are in; `mark`: the bytes begin with their byte order mark.
std::wstring Conflict(const wchar_t* actual, const wchar_t* declaration, bool mark, const std::wstring& declared)
{
    return std::wstring(mark ? L"The file begins with the byte order mark of " : L"The file's bytes are ") + actual +
           L", but its first line names the encoding \"" + declared + L"\". Tolvane read it as " + actual +
           (mark ? L", as the mark says" : L", as they are") + L"; correct the first line to encoding=\"" + declaration +
           L"\", or leave the encoding out.";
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

bool IsAscii(const std::string& name)
{
    return IsOneOf(name, {"US-ASCII", "ASCII", "us", "ANSI_X3.4-1968", "ANSI_X3.4-1986", "ISO646-US", "ISO_646.irv:1991",
                          "iso-ir-6", "cp367", "IBM367", "csASCII"});
}

bool IsUtf16BigEndian(const std::string& name)
{
    return IsOneOf(name, {"UTF-16BE", "unicodeFFFE"});
}

// Names of UTF-16 that fit the order of its bytes.
bool IsUtf16(const std::string& name, bool bigEndian)
{
    if (IsOneOf(name, {"UTF-16", "UTF16", "UCS-2", "ISO-10646-UCS-2", "unicode", "csUnicode"}))
        return true;
    return bigEndian ? IsUtf16BigEndian(name) : IsOneOf(name, {"UTF-16LE"});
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
    else if (codePoint < 0x10000)
    {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// UTF-16 as UTF-8 behind its byte order mark, which Wine's parser misreads past a few KB and
// fails on in a long value. The parser counts both in UTF-16 units, so every place keeps its
// line and column. Half of a surrogate pair without the other half ends the input there.
void ConvertUtf16(CPreparedInput& input, const std::string& bytes, size_t start, bool bigEndian)
{
    std::string& out = input.bytes;
    out.assign(kUtf8ByteOrderMark);
    out.reserve(bytes.size() / 2 + bytes.size() / 8 + 3);
    input.start = out.size();
    input.changed = true;
    const auto unitAt = [&](size_t at) {
        const unsigned first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
        return bigEndian ? first << 8 | second : second << 8 | first;
    };
    for (size_t at = start; at + 1 < bytes.size(); at += 2)
    {
        unsigned codePoint = unitAt(at);
        if (codePoint >= 0xD800 && codePoint < 0xE000)
        {
            const unsigned low = at + 3 < bytes.size() ? unitAt(at + 2) : 0;
            if (codePoint >= 0xDC00 || low < 0xDC00 || low >= 0xE000)
            {
                CTextCursor cursor;
                cursor.Advance(out, input.start, out.size());
                wchar_t hex[8] = {};
                std::swprintf(hex, 8, L"0x%04X", codePoint);
                cursor.StopHere(input, std::wstring(L"half of a UTF-16 character pair (") + hex + L") without its other half");
                return;
            }
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            at += 2;
        }
        AppendUtf8(out, codePoint);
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

// What the bytes of an 8-bit file must be.
enum class Text
{
    Utf8,
    Ascii,  // as its first line names it
};

// Ends the input at the first byte that is not such text, or at a NUL (which no document may
// hold, and which the parser takes for the end of its input).
void EndAtUnreadableText(CPreparedInput& input, Text text)
{
    const std::string& bytes = input.bytes;
    for (size_t at = input.start; at < bytes.size();)
    {
        // Most of any file: eight bytes at a time while none is 0 or above 0x7F.
        constexpr uint64_t kHigh = 0x8080808080808080ull, kOnes = 0x0101010101010101ull;
        uint64_t word = 0;
        while (at + sizeof(word) <= bytes.size() && (std::memcpy(&word, bytes.data() + at, sizeof(word)), true) &&
               ((word | (word - kOnes)) & kHigh) == 0)
            at += sizeof(word);
        if (at == bytes.size())
            break;
        const unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (byte > 0 && byte < 0x80)
        {
            ++at;
            continue;
        }
        const size_t length = byte && text == Text::Utf8 ? Utf8SequenceLength(bytes, at) : 0;
        if (length == 0)
        {
            CTextCursor cursor;
            cursor.Advance(bytes, input.start, at);
            if (byte == 0)
            {
                cursor.StopHere(input, L"a NUL character, which no text file holds");
            }
            else
            {
                wchar_t hex[8] = {};
                std::swprintf(hex, 8, L"0x%02X", byte);
                const std::wstring what = text == Text::Utf8
                                              ? L"UTF-8 text"
                                              : L"ASCII text, which the first line says the file is (\"" + input.encoding + L"\")";
                cursor.StopHere(input, std::wstring(L"a byte (") + hex + L") that is not " + what +
                                           L"; if the file is saved in another encoding, name it in its first line, "
                                           L"as in <?xml version=\"1.0\" encoding=\"windows-1252\"?>");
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

// The text as its markup is found: by bytes, since every character of markup is ASCII.
class CMarkupText
{
public:
    explicit CMarkupText(const std::string& bytes) : m_bytes(bytes) {}

    size_t Size() const { return m_bytes.size(); }
    // Whether the byte at `at` is the character c.
    bool Is(size_t at, char c) const { return at < m_bytes.size() && m_bytes[at] == c; }
    bool StartsWith(size_t at, const char* ascii) const { return m_bytes.compare(at, strlen(ascii), ascii) == 0; }
    // The first byte at or after `from` where the ASCII text stands, or npos.
    size_t Find(const char* ascii, size_t from) const { return m_bytes.find(ascii, from); }
    // The name of the tag whose "<" is at `at` (an end tag's after its "/"), as far as it goes.
    std::wstring TagName(size_t at) const
    {
        const size_t begin = at + (Is(at + 1, '/') ? 2 : 1);
        size_t end = begin;
        while (end < m_bytes.size() && !Is(end, ' ') && !Is(end, '\t') && !Is(end, '\r') && !Is(end, '\n') &&
               !Is(end, '/') && !Is(end, '>') && !Is(end, '<') && end - begin < kLongestName)
            ++end;
        const char* first = m_bytes.data() + begin;
        const int length = static_cast<int>(end - begin);
        std::wstring name(static_cast<size_t>(length), L'\0');
        name.resize(static_cast<size_t>(std::max(::MultiByteToWideChar(CP_UTF8, 0, first, length, &name[0], length), 0)));
        return name;
    }

    // Where the tag whose "<" is at `at` ends: its ">" outside quoted values, or a "<" before
    // it, or past the text's end. From one character that matters to the next: a quoted value
    // (a command, most of a file) is passed in one search.
    size_t TagEnd(size_t at) const
    {
        static const auto kMatters = [] {
            std::array<bool, 256> matters{};
            for (const unsigned char c : {'<', '>', '"', '\''})
                matters[c] = true;
            return matters;
        }();
        const char* const bytes = m_bytes.data();
        const size_t size = m_bytes.size();
        size_t i = at + 1;
        while (i < size)
        {
            while (i < size && !kMatters[static_cast<unsigned char>(bytes[i])])
                ++i;
            if (i == size || bytes[i] == '<' || bytes[i] == '>')
                return i;
            const char quote = bytes[i];
            const char* close = static_cast<const char*>(std::memchr(bytes + i + 1, quote, size - i - 1));
            const char* open = static_cast<const char*>(std::memchr(bytes + i + 1, '<', (close ? close : bytes + size) - bytes - i - 1));
            if (open)
                return static_cast<size_t>(open - bytes);
            if (!close)
                return size;
            i = static_cast<size_t>(close - bytes) + 1;
        }
        return size;
    }

private:
    static constexpr size_t kLongestName = 200;  // of a name shown in a message

    const std::string& m_bytes;
};

// Markup begun with "<", as the parser follows it.
enum class Markup
{
    Tag,          // a start or end tag
    Instruction,  // "<?...?>"
    Comment,      // "<!--...-->"
    CData,        // "<![CDATA[...]]>"
};

// Follows the markup from `from`, so that a "<" inside a comment, a CDATA section, an instruction
// or a quoted attribute value is taken for the text it is. Calls visit(kind, at) for each piece
// of markup at its "<" until visit answers false. Returns the "<" of the piece the text leaves
// open at its end (with its kind), or npos.
template <class Visit>
size_t FollowMarkup(const CMarkupText& text, size_t from, Markup& openKind, Visit&& visit)
{
    for (size_t at = text.Find("<", from); at != std::string::npos;)
    {
        const Markup kind = text.StartsWith(at, "<!--")        ? Markup::Comment
                            : text.StartsWith(at, "<![CDATA[") ? Markup::CData
                            : text.StartsWith(at, "<?")        ? Markup::Instruction
                                                               : Markup::Tag;
        if (!visit(kind, at))
            return std::string::npos;
        if (kind != Markup::Tag)
        {
            const char* end = kind == Markup::Comment ? "-->" : kind == Markup::CData ? "]]>" : "?>";
            const size_t opening = kind == Markup::Comment ? 4 : kind == Markup::CData ? 9 : 2;
            const size_t close = text.Find(end, at + opening);
            if (close == std::string::npos)
            {
                openKind = kind;
                return at;
            }
            at = text.Find("<", close + strlen(end));
            continue;
        }
        // A tag ends at the first ">" outside its quoted values. A "<" before that is a fault the
        // parser stops at; the markup goes on from it all the same.
        const size_t i = text.TagEnd(at);
        if (i >= text.Size())
        {
            openKind = Markup::Tag;
            return at;
        }
        at = text.Is(i, '>') ? text.Find("<", i + 1) : i;
    }
    return std::string::npos;
}

// Follows the markup of the whole text once.
// - Comments lose what they hold but their line ends, so that every place after them keeps its
//   line and column: Wine's parser ends the process on a comment of about 384 KB or more. A
//   comment holding "--", which XML does not allow, or left open at the end, ends the input
//   where it begins, told at the "--" or at its start.
// - A processing instruction ("<?name ...") left open at the end ends the input before it: Wine's
//   parser ends the process on one that follows an end tag straight away, instead of reporting
//   it. Of other markup left open at the end (a CDATA section or a tag, which the parser
//   reports), says what it is and where it opens.
// - Text before the first element ends the input where it begins: Wine's parser takes it for
//   the end of the file and reads nothing, without a word.
void FollowTheMarkup(CPreparedInput& input)
{
    std::vector<std::pair<size_t, size_t>> comments;  // where each begins and ends
    const CMarkupText text(input.bytes);
    Markup kind = Markup::Tag;
    bool cut = false;
    size_t prolog = input.start;  // where the text before the first element goes on; npos past it
    const auto cutAtTextBeforeElements = [&](size_t to) {
        const size_t found = prolog == std::string::npos ? prolog : input.bytes.find_first_not_of(" \t\r\n", prolog);
        if (found >= to)
            return false;
        CTextCursor cursor;
        cursor.Advance(input.bytes, input.start, found);
        cursor.StopHere(input, L"text before the first element, where only blanks, comments and the declaration may stand");
        input.bytes.resize(found);
        input.changed = true;
        cut = true;
        return true;
    };
    const size_t open = FollowMarkup(text, input.start, kind, [&](Markup markup, size_t at) {
        if (cutAtTextBeforeElements(at))
            return false;
        if (prolog != std::string::npos)
        {
            const char* end = markup == Markup::Comment ? "-->" : markup == Markup::Instruction ? "?>" : nullptr;
            const size_t close = end ? text.Find(end, at + 2) : std::string::npos;
            prolog = close == std::string::npos ? close : close + strlen(end);
        }
        if (markup != Markup::Comment)
            return true;
        const size_t close = text.Find("-->", at + 4);
        const size_t dashes = text.Find("--", at + 4);
        const bool wrong = dashes != std::string::npos && dashes < std::min(close, input.bytes.size());
        if (wrong || close == std::string::npos)
        {
            CTextCursor cursor;
            cursor.Advance(input.bytes, input.start, wrong ? dashes : at);
            cursor.StopHere(input, wrong ? L"a comment that is not written right (\"--\" may not stand inside one)"
                                         : L"the file ends inside a comment (\"<!--\") opened at line " +
                                               std::to_wstring(cursor.Line()) + L" (it may be cut short)");
            input.bytes.resize(at);
            input.changed = true;
            cut = true;
            return false;
        }
        comments.emplace_back(at, close + 3);
        return true;
    });
    if (!cut && open == std::string::npos)
        cutAtTextBeforeElements(input.bytes.size());
    if (!cut && open != std::string::npos)
    {
        CTextCursor cursor;
        cursor.Advance(input.bytes, input.start, open);
        if (kind == Markup::Instruction)
        {
            // The declaration itself is the parser's to report.
            if (open != input.start)
            {
                cursor.StopHere(input, L"a processing instruction (\"<?...\") left open at the end of the file");
                input.bytes.resize(open);
                input.changed = true;
            }
        }
        else
        {
            input.openAtEnd.line = cursor.Line();
            input.openAtEnd.column = cursor.Column();
            if (kind == Markup::CData)
                input.openAtEnd.what = L"a CDATA section";
            else if (text.Is(open + 1, '/'))
                input.openAtEnd.what = L"the end tag </" + text.TagName(open) + L">";
            else if (!text.TagName(open).empty())
                input.openAtEnd.what = L"the tag <" + text.TagName(open) + L">";
            else
                input.openAtEnd.what = L"a tag (\"<\")";
        }
    }
    if (comments.empty())
        return;
    // Each becomes an empty comment, as many line ends as it held and the blanks that keep the
    // columns of its last line: the reader keeps reading a text that begins with one.
    input.changed = true;
    const std::string& bytes = input.bytes;
    std::string blanked;
    blanked.reserve(bytes.size());
    size_t from = 0;
    for (const auto& comment : comments)
    {
        blanked.append(bytes, from, comment.first - from);
        CTextCursor cursor;
        cursor.Advance(bytes, comment.first, comment.second);
        constexpr unsigned kEmptyComment = 7;  // <!---->
        blanked.append("<!---->");
        blanked.append(cursor.Line() - 1, '\n');
        blanked.append(cursor.Column() - 1 - (cursor.Line() == 1 ? kEmptyComment : 0), ' ');
        from = comment.second;
    }
    blanked.append(bytes, from, std::string::npos);
    input.bytes.swap(blanked);
}
}

void PlaceOnItsLine(const CPreparedInput& input, unsigned& line, unsigned& column)
{
    const std::string& bytes = input.bytes;
    CTextCursor cursor;
    size_t at = cursor.Seek(bytes, input.start, line, 1);
    while (cursor.Line() == line)
    {
        const size_t end = CTextCursor::LineEnd(bytes, at);
        CTextCursor atEnd = cursor;
        atEnd.Advance(bytes, at, end);
        // The place may be the line's end itself, where the parser meets the end of the text.
        if (column <= atEnd.Column() || end >= bytes.size())
            return;
        column -= atEnd.Column();  // the line's end counts one, a CR LF pair too
        at = end;
        while (atEnd.Line() == line && at < bytes.size())
        {
            atEnd.Advance(bytes, at, at + 1);
            ++at;
        }
        cursor = atEnd;
        ++line;
    }
}

std::wstring EndTagAfter(const CPreparedInput& input, unsigned line, unsigned column)
{
    CTextCursor cursor;
    const size_t from = cursor.Seek(input.bytes, input.start, line, column);
    const CMarkupText text(input.bytes);
    std::wstring name;
    Markup open = Markup::Tag;
    FollowMarkup(text, from, open, [&](Markup kind, size_t at) {
        if (kind != Markup::Tag || !text.Is(at + 1, '/'))
            return true;
        name = text.TagName(at);
        return false;
    });
    return name;
}

CPreparedInput PrepareInput(std::string fileBytes)
{
    CPreparedInput input;
    // UTF-16 begins with its byte order mark, or with "<" or a blank, whose other byte is zero.
    const auto opens = [](char c) { return c == '<' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const bool littleMark = StartsWith(fileBytes, 0, "\xFF\xFE", 2), bigMark = StartsWith(fileBytes, 0, "\xFE\xFF", 2);
    const bool twoBytes = fileBytes.size() >= 2;
    const bool bigEndian = bigMark || (twoBytes && fileBytes[0] == '\0' && opens(fileBytes[1]));
    if (bigEndian || littleMark || (twoBytes && opens(fileBytes[0]) && fileBytes[1] == '\0'))
    {
        const bool byteOrderMark = littleMark || bigMark;
        ConvertUtf16(input, fileBytes, byteOrderMark ? 2 : 0, bigEndian);
        std::string().swap(fileBytes);
        const CDeclaredEncoding declared = FindDeclaredEncoding(input.bytes, input.start);
        input.encoding.assign(declared.name.begin(), declared.name.end());
        // The order of the bytes decides; whatever the first line names, the text is UTF-8 now.
        if (!declared.name.empty() && !IsUtf16(declared.name, bigEndian))
            input.encodingConflict = Conflict(L"UTF-16", L"UTF-16", byteOrderMark, input.encoding);
        if (!declared.name.empty())
            BlankEncoding(input, declared.attributeStart, declared.attributeEnd);
        EndAtUnreadableText(input, Text::Utf8);
        FollowTheMarkup(input);
        input.nothingToRead = EndsBeforeAnyElement(input.bytes, input.start);
        return input;
    }

    input.bytes = std::move(fileBytes);
    const std::string& bytes = input.bytes;
    const bool byteOrderMark = StartsWith(bytes, 0, kUtf8ByteOrderMark, 3);
    input.start = byteOrderMark ? 3 : 0;
    const CDeclaredEncoding declared = FindDeclaredEncoding(bytes, input.start);
    input.encoding.assign(declared.name.begin(), declared.name.end());
    if (byteOrderMark && !IsUtf8(declared.name))
    {
        // The mark decides.
        input.encodingConflict = Conflict(L"UTF-8", L"UTF-8", true, input.encoding);
        BlankEncoding(input, declared.attributeStart, declared.attributeEnd);
    }
    // The system's parser reads these on Windows, Wine's does not: both read them converted.
    else if (IsLatin1(declared.name) || IsWindows1252(declared.name))
    {
        input.bytes = ConvertSingleByte(bytes, declared, IsWindows1252(declared.name));
        input.changed = true;
    }
    // Wine's parser reads nothing at all from a text without a byte order mark that begins with
    // a blank or a line end; the mark takes no place.
    else if (!byteOrderMark && !bytes.empty() && std::strchr(" \t\r\n", bytes[0]))
    {
        input.bytes.insert(0, kUtf8ByteOrderMark);
        input.start = 3;
        input.changed = true;
    }
    if (IsAscii(declared.name) && !byteOrderMark)
        EndAtUnreadableText(input, Text::Ascii);
    else if (byteOrderMark || IsUtf8(declared.name) || input.changed)
        EndAtUnreadableText(input, Text::Utf8);
    FollowTheMarkup(input);
    input.nothingToRead = EndsBeforeAnyElement(input.bytes, input.start);
    return input;
}
