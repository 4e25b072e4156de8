// Hostile configuration files: each gives a document or one exact message, within a bound.
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>
#include "config/Config.h"
#include "config/InputText.h"
#include "tests/config/ConfigTestSupport.h"

using namespace configtest;

namespace
{
// Generous for Wine; a load of any of these takes milliseconds.
constexpr DWORD kLoadBoundMs = 20000;

std::wstring CorpusFolder()
{
    return TestDataFolder() + L"/corpus/";
}

COutcome LoadBoundedOutcome(const std::wstring& path)
{
    const CBoundedLoad load = LoadWithin(path, kLoadBoundMs);
    if (!load.finished)
    {
        std::fprintf(stderr, "load of %ls did not finish\n", path.c_str());
        std::fflush(stderr);
        ::TerminateProcess(::GetCurrentProcess(), 3);  // the stuck load cannot be stopped
    }
    return load.outcome;
}

std::wstring LoadBounded(const std::wstring& path)
{
    return Described(LoadBoundedOutcome(path));
}

const wchar_t kIntlPage[] =
    L"\u00C9t\u00E9 \u4E2D\u6587 \U0001F680[\u041F\u0440\u0438\u0432\u0435\u0442=C:\\\u00FCbung\\\u03B1\u03B2\u03B3.exe "
    L"\u2013x|\u65E5\u672C=D:\\\u0634\u0639\u0631\\\U0001F600.txt]";
}

TEST(Corpus, CommittedFiles)
{
    // The UTF-8 bytes of a file that declares ISO-8859-1, each read as one character: the
    // page, its first button's name and command.
    const std::wstring intlAsLatin1 = [] {
        const std::string bytes = ReadFileBytes(CorpusFolder() + L"declared-latin1-is-utf8.xml");
        std::wstring values[3];
        size_t at = bytes.find("<CommandPage");
        for (std::wstring& value : values)
        {
            at = bytes.find("=\"", at) + 2;
            for (; bytes[at] != '"'; ++at)
                value += bytes[at] == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(bytes[at]));
        }
        return values[0] + L"[" + values[1] + L"=" + values[2] + L"]";
    }();
    // The document (or "!" and the message), and where reading stopped: kWhole when it read to
    // the end, kSomewhere where the parser alone decides the line.
    constexpr int kWhole = 0, kSomewhere = -1;
    struct Outcome
    {
        std::wstring text;
        int warningLine;
    };
    // Where the system's parser on Windows decides otherwise than Wine's, the row says so; each
    // platform is held to its own answer.
    struct Case
    {
        const wchar_t* file;
        Outcome onWine;
        Outcome onWindows = {L"\x1", kWhole};  // the same as on Wine
    } cases[] = {
        {L"complete.xml", {L"First[Notepad=C:\\windows\\notepad.exe];Second[Registry=C:\\windows\\regedit.exe|-|"
                           L"Prompt=C:\\windows\\system32\\cmd.exe /k]", kWhole}},
        {L"empty.xml", {L"", kWhole}},
        {L"binary-garbage.xml", {L"", 1}},
        {L"cut-in-tag.xml", {L"First[Notepad=C:\\windows\\notepad.exe];Second[]", 8}},
        {L"cut-in-attribute.xml", {L"First[Notepad=C:\\windows\\notepad.exe];Second[]", 8}},
        {L"cut-in-page.xml", {L"First[Notepad=C:\\windows\\notepad.exe];Second[Registry=C:\\windows\\regedit.exe]", kSomewhere}},
        {L"utf8-no-bom.xml", {kIntlPage, kWhole}},
        {L"utf8-bom.xml", {kIntlPage, kWhole}},
        {L"utf16le-bom.xml", {kIntlPage, kWhole}},
        {L"utf16be-bom.xml", {kIntlPage, kWhole}},  // turned around before the parser, which may not read it
        // Turned around, its declaration no longer names the order the bytes had.
        {L"utf16be-bom-declared-utf16be.xml", {kIntlPage, kWhole}},
        {L"utf16le-no-bom.xml", {kIntlPage, kWhole}},
        // Wine's parser reads the bytes as they are, the system's holds to the declaration.
        {L"declared-utf16-is-utf8.xml", {kIntlPage, kWhole}, {L"", kSomewhere}},
        // Read as declared: the UTF-8 bytes become Latin-1 characters, until a C1 control
        // character in an element name.
        {L"declared-latin1-is-utf8.xml", {intlAsLatin1, 6}},
        {L"declared-utf8-is-latin1.xml", {L"", 2}},
        // A byte outside the ASCII the file names is told as one outside UTF-8 would be.
        {L"declared-ascii-not-ascii.xml", {L"Tools[]", 5}},
        {L"declared-latin1.xml", {L"Caf\u00E9[\u00C4rger=C:\\\u00FCber\\\u00E9t\u00E9.exe -\u00BD]", kWhole}},
        {L"declared-windows1252.xml", {L"Preise \u20AC[\u201CZitat\u201D=C:\\\u0161a\\b.exe]", kWhole}},
        {L"self-closed-sections.xml", {L"Later[];P[b=c]", kWhole}},
        {L"amp-in-address.xml", {L"P[b=c];Web[]", 4}},
        // XML allows the last code point; Wine's parser refuses it, the system's is expected to read it.
        {L"charref-last-code-point.xml", {L"P[b=c];Q[]", 4}, {L"P[b=c];Q[\U0010FFFF=c]", kWhole}},
        {L"dtd-billion-laughs.xml", {L"", 2}},
        {L"dtd-external-entity.xml", {L"", 2}},
        {L"dtd-plain.xml", {L"", 2}},
        {L"define-refers-to-itself.xml", {L"P[b=%Self%\\x\\y]", kWhole}},
        {L"entity-references.xml", {L"A & B <\u263A>[\u20AC\"'=C:\\a&b.exe]", kWhole}},
        {L"undefined-entity.xml", {L"P[]", 2}},
        {L"page-name-starting-with-bang.xml", {L"! & B <\u263A>[\u20AC\"'=C:\\a&b.exe]", kWhole}},
        {L"nul-bytes.xml", {L"", 2}},
        {L"mismatched-end-tag.xml", {L"P[b=c]", 3}},
        {L"two-roots.xml", {L"", 2}},
        // Files that end in or right after their declaration (Wine's parser used to end the
        // process on these).
        {L"declaration-only.xml", {L"", kWhole}},
        {L"declaration-only-bom.xml", {L"", kWhole}},
        {L"declaration-cut.xml", {L"", kWhole}},
        {L"bom-and-less-than.xml", {L"", kWhole}},
        {L"nul-in-declaration.xml", {L"", 1}},
        {L"nul-after-declaration.xml", {L"", 1}},
        {L"nul-after-bom.xml", {L"", 1}},
        // An instruction left open at the end, straight after an end tag (Wine's parser used to
        // end the process on these): cut before it.
        {L"instruction-open-at-end.xml", {L"P[b=c]", 4}},
        {L"instruction-open-at-end-utf16le.xml", {L"\u00C9t\u00E9[b=c]", 4}},
        {L"instruction-open-after-comment.xml", {L"P[b=c];Q[d=e]", 5}},
        {L"instruction-open-then-not-utf8.xml", {L"P[b=c]", 4}},
        {L"instruction-open-twice.xml", {L"P[b=c]", 4}},
        {L"instruction-open-with-cdata-end.xml", {L"P[b=c]", 4}},
    };
    const bool onWine = RunsOnWine();
    std::printf("outcomes held to %s's\n", onWine ? "Wine" : "Windows");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file, c.file + wcslen(c.file)));
        const Outcome& expected = onWine || c.onWindows.text == L"\x1" ? c.onWine : c.onWindows;
        const COutcome outcome = LoadBoundedOutcome(CorpusFolder() + c.file);
        EXPECT_EQ(outcome.threw ? L"!" + outcome.text : outcome.text, expected.text);
        // A warning also tells a file that stops early from a loader that reads nothing.
        EXPECT_EQ(outcome.report.StoppedEarly(), expected.warningLine != kWhole) << Narrow(outcome.report.Text());
        if (expected.warningLine > 0)
        {
            EXPECT_EQ(outcome.report.stop.line, static_cast<unsigned>(expected.warningLine));
        }
    }
}

TEST(Corpus, ContradictingEncodingsFollowTheByteOrderMark)
{
    struct Case
    {
        const wchar_t* file;
        const wchar_t* readAs;
    } cases[] = {
        {L"utf8-bom-declared-windows1252.xml", L"UTF-8"},
        {L"utf16le-bom-declared-windows1252.xml", L"UTF-16"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file, c.file + wcslen(c.file)));
        const COutcome outcome = LoadBoundedOutcome(CorpusFolder() + c.file);
        EXPECT_EQ(outcome.threw ? L"!" + outcome.text : outcome.text, kIntlPage);
        EXPECT_FALSE(outcome.report.StoppedEarly()) << Narrow(outcome.report.Text());
        // The warning names both encodings and the mend.
        const std::wstring& conflict = outcome.report.encodingConflict;
        EXPECT_NE(conflict.find(std::wstring(L"byte order mark of ") + c.readAs), std::wstring::npos) << Narrow(conflict);
        EXPECT_NE(conflict.find(L"\"windows-1252\""), std::wstring::npos);
        EXPECT_NE(conflict.find(std::wstring(L"encoding=\"") + c.readAs + L"\""), std::wstring::npos);
        EXPECT_NE(outcome.report.Text().find(conflict), std::wstring::npos);
    }
}

TEST(PreparedInput, TheDeclarationNamesNoEncodingTheBytesAreNotIn)
{
    // The first line of what the parser is given, its characters narrowed.
    const auto firstLine = [](const CPreparedInput& input) {
        std::string line;
        for (size_t at = input.start; at < input.bytes.size() && input.bytes[at] != '\n'; ++at)
            line += input.bytes[at];
        return line;
    };
    const auto utf16 = [](const std::string& ascii, bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char c : ascii)
            bytes += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
        return bytes;
    };
    const auto declaration = [](const char* encoding) {
        return std::string("<?xml version='1.0' encoding='") + encoding + "'?>";
    };
    const std::string body = "\n<T><CommandPage name='P'/></T>";
    struct Case
    {
        const char* name;
        bool bigEndian;  // UTF-16 only
        const char* utf16;
        const char* utf8;  // with its byte order mark
        bool named;        // the first line still names an encoding
        bool conflict;
    } cases[] = {
        {"UTF-16 big-endian that names its order", true, "UTF-16BE", nullptr, false, false},
        {"UTF-16 big-endian that names UTF-16", true, "UTF-16", nullptr, false, false},  // read as UTF-8
        {"UTF-16 that names windows-1252", false, "windows-1252", nullptr, false, true},
        {"UTF-16 big-endian that names UTF-8", true, "UTF-8", nullptr, false, true},
        {"UTF-8 that names windows-1252", false, nullptr, "windows-1252", false, true},
        {"UTF-8 that names UTF-8", false, nullptr, "UTF-8", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string written = declaration(c.utf16 ? c.utf16 : c.utf8);
        const CPreparedInput input =
            PrepareInput(c.utf16 ? utf16(written + body, c.bigEndian) : "\xEF\xBB\xBF" + written + body);
        const std::string line = firstLine(input);
        EXPECT_EQ(line.find("encoding") != std::string::npos, c.named) << line;
        EXPECT_EQ(line.size(), written.size()) << line;  // every place keeps its column
        EXPECT_EQ(!input.encodingConflict.empty(), c.conflict) << Narrow(input.encodingConflict);
    }
}

namespace
{
std::string Repeat(const std::string& text, size_t count)
{
    std::string result;
    result.reserve(text.size() * count);
    for (size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

const char kKeepMissing[] = "<Config><S k='RemoveMissing' v='0'/></Config>";
}

TEST(Corpus, GeneratedFiles)
{
    constexpr size_t kMany = 100000;
    const std::string tenMegabytes(10 * 1024 * 1024, 'a');
    const std::string halfMegabyte(512 * 1024, 'a');
    const std::wstring variable(300, L'v');
    ::SetEnvironmentVariableW(L"TOLVANE_CORPUS", variable.c_str());

    std::string manyAttributes;
    for (size_t i = 0; i < kMany; ++i)
        manyAttributes += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
    std::string chainBack = "<D n='D0' v='x'/>";
    std::string chainForward;
    for (int i = 1; i < 1000; ++i)
        chainBack += "<D n='D" + std::to_string(i) + "' v='%D" + std::to_string(i - 1) + "%x'/>";
    for (int i = 0; i < 999; ++i)
        chainForward += "<D n='F" + std::to_string(i) + "' v='%F" + std::to_string(i + 1) + "%y'/>";
    chainForward += "<D n='F999' v='end'/>";

    struct Case
    {
        const char* name;
        std::string xml;
        std::wstring expected;
    } cases[] = {
        {"100,000 nested elements after a page",
         "<T><CommandPage name='P'></CommandPage>" + Repeat("<a>", kMany) + Repeat("</a>", kMany) + "</T>", L"P[]"},
        {"100,000 nested separators in a page",
         "<T><CommandPage name='P'>" + Repeat("<Space>", kMany) + Repeat("</Space>", kMany) + "</CommandPage></T>",
         L"P[-]"},
        {"attribute value of 10 MB",
         std::string("<T>") + kKeepMissing + "<CommandPage name='P'><B name='" + tenMegabytes + "' cmd='c'/></CommandPage></T>",
         L"P[" + Widen(tenMegabytes) + L"=c]"},
        {"half a megabyte command with environment references",
         std::string("<T>") + kKeepMissing + "<CommandPage name='P'><B name='b' cmd='%TOLVANE_CORPUS%" + halfMegabyte +
             "%TOLVANE_CORPUS%'/></CommandPage></T>",
         L"P[b=" + variable + Widen(halfMegabyte) + variable + L"]"},
        {"10 MB command past the bound of an expanded text",
         std::string("<T>") + kKeepMissing + "<CommandPage name='P'><B name='b' cmd='%TOLVANE_CORPUS%" + tenMegabytes +
             "'/></CommandPage></T>",
         L"P[] !Expanded text too long"},
        // Wine's parser ends the process on a comment of about 384 KB or more.
        {"a comment of 512 KB before the document",
         "<!--" + halfMegabyte + "-->\n<T>" + kKeepMissing + "<CommandPage name='P'><B name='b' cmd='c'/></CommandPage></T>",
         L"P[b=c]"},
        {"a comment of 4 MB between entries, over many lines",
         std::string("<T>") + kKeepMissing + "<CommandPage name='P'><B name='a' cmd='a'/><!--" +
             Repeat("<B name='x' cmd='x'/>\r\n", 4 * 1024 * 1024 / 22) + "--><B name='b' cmd='b'/></CommandPage></T>",
         L"P[a=a|b=b]"},
        {"100,000 attributes on a button",
         std::string("<T>") + kKeepMissing + "<CommandPage name='P'><B" + manyAttributes + " name='n' cmd='c'/></CommandPage></T>",
         L"P[n=c]"},
        {"100,000 attributes on a settings entry", "<T><Config><S" + manyAttributes + "/></Config></T>",
         L" !Invalid Config Item"},
        {"command growing past the environment buffer through definitions",
         std::string("<T>") + kKeepMissing + "<Defines><D n='Long' v='%TOLVANE_CORPUS%/%TOLVANE_CORPUS%'/></Defines>"
             "<CommandPage name='P'><B name='b' cmd='%Long%/run.exe'/></CommandPage></T>",
         L"P[b=" + variable + L"\\" + variable + L"\\run.exe]"},
        {"1,000 definitions each using the one before",
         std::string("<T>") + kKeepMissing + "<Defines>" + chainBack + "</Defines>"
             "<CommandPage name='P'><B name='b' cmd='%D999%'/></CommandPage></T>",
         L"P[b=" + std::wstring(1000, L'x') + L"]"},
        {"1,000 definitions each using the one after",
         std::string("<T>") + kKeepMissing + "<Defines>" + chainForward + "</Defines>"
             "<CommandPage name='P'><B name='b' cmd='%F0%'/></CommandPage></T>",
         L"P[b=end" + std::wstring(999, L'y') + L"]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CTempFile file(c.xml);
        const std::wstring outcome = LoadBounded(file.Path());
        EXPECT_EQ(outcome.size(), c.expected.size());
        EXPECT_TRUE(outcome == c.expected) << std::string(outcome.begin(), outcome.begin() + std::min<size_t>(outcome.size(), 200));
    }
    ::SetEnvironmentVariableW(L"TOLVANE_CORPUS", nullptr);
}

// Wine's parser reads nothing from a text that begins with a blank or a line end, misreads
// UTF-16 past a few KB and fails on a long value in it: one file in each form it may be saved
// in reads alike, its places those of the file.
TEST(Corpus, EveryFormOfAFileReadsAlike)
{
    const std::string rocket = "\xF0\x9F\x9A\x80", smile = "\xF0\x9F\x98\x80";  // two UTF-16 units each
    std::string text = std::string("\n  \n<Tolvane>\n") + kKeepMissing + "\n<CommandPage name='P" + rocket + "'>\n";
    std::wstring expected = L"P\U0001F680[";
    for (int i = 0; i < 400; ++i)  // lines 6 to 405
    {
        text += "  <B name='b" + std::to_string(i) + " " + smile + "' cmd='c" + std::to_string(i) + "'/>\n";
        expected += L"b" + std::to_wstring(i) + L" \U0001F600=c" + std::to_wstring(i) + L"|";
    }
    const std::string long60000(60000, 'x');
    text += "  <B name='long' cmd='" + long60000 + "'/>" + std::string(60000, ' ') + "\n";
    text += "  <B name='" + smile + "' cmd='c'/><B name='r'/>\n";         // line 407: refused at its name
    text += "  <B name='" + smile + "' cmd='c'/><!-- a -- b -->\n";      // line 408: the input ends at the "--"
    text += "</CommandPage></Tolvane>\n";
    expected += L"long=" + Widen(long60000) + L"|\U0001F600=c|\U0001F600=c] !Invalid Button data";

    const auto utf16 = [&](bool bigEndian, bool mark) {
        std::wstring wide(text.size(), L'\0');
        wide.resize(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                                                               static_cast<int>(wide.size()))));
        std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (const wchar_t unit : wide)
        {
            const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
            bytes.append(1, bigEndian ? high : low).append(1, bigEndian ? low : high);
        }
        return bytes;
    };
    struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8", text},
        {"UTF-8 with its byte order mark", "\xEF\xBB\xBF" + text},
        {"UTF-16", utf16(false, true)},
        {"UTF-16 without a byte order mark", utf16(false, false)},
        {"UTF-16 big-endian", utf16(true, true)},
        {"UTF-16 big-endian without a byte order mark", utf16(true, false)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CTempFile file(c.bytes);
        const COutcome outcome = LoadBoundedOutcome(file.Path());
        const std::wstring read = Described(outcome);
        EXPECT_EQ(read.size(), expected.size());
        EXPECT_TRUE(read == expected) << Narrow(read.substr(0, 200));
        const CLoadReport& report = outcome.report;
        EXPECT_EQ(Refused(report), std::vector<std::wstring>{L"Invalid Button data@407:26: the button \"r\" on page \"P\U0001F680\" "
                                                              L"has no cmd attribute. The button is left out."});
        EXPECT_EQ(report.stop.line, 408u) << Narrow(report.Text());
        EXPECT_EQ(report.stop.column, 32u);
        EXPECT_NE(report.stop.reason.find(L"\"--\" may not stand inside one"), std::wstring::npos) << Narrow(report.stop.reason);
        EXPECT_TRUE(report.encodingConflict.empty());
    }
}

TEST(PreparedInput, HalfOfAUtf16PairEndsTheInputWhereItStands)
{
    // "<T>\n<A>x" then a lone high or low surrogate, then more.
    const std::string head = std::string("\xFF\xFE<\0T\0>\0\n\0<\0A\0>\0x\0", 18);
    for (const char* unit : {"\x3D\xD8", "\x00\xDC"})
    {
        SCOPED_TRACE(unit);
        const CPreparedInput input = PrepareInput(head + std::string(unit, 2) + std::string("y\0</\0A\0>\0", 10));
        EXPECT_EQ(input.bytes.substr(input.start), "<T>\n<A>x");
        EXPECT_EQ(input.stop.line, 2u);
        EXPECT_EQ(input.stop.column, 5u);
        EXPECT_NE(input.stop.reason.find(L"half of a UTF-16 character pair"), std::wstring::npos) << Narrow(input.stop.reason);
    }
}

TEST(Corpus, CharactersOutsideTheAnsiCodePage)
{
    const std::wstring name = L"tolvane-\u4E2D\u6587-\U0001F680-\u00E9";
    const std::wstring path = TempFolder() + name + L".xml";
    {
        std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
        out << "<T><CommandPage name='\xE4\xB8\xAD'><Space/></CommandPage></T>";
    }
    EXPECT_EQ(LoadBounded(path), L"\u4E2D[-]");
    ::DeleteFileW(path.c_str());

    // The message holds the path in the narrow code page: what it cannot show becomes '?'.
    const std::wstring message = LoadBounded(path);
    ASSERT_EQ(message.compare(0, 7, L"!File '"), 0) << std::string(message.begin(), message.end());
    EXPECT_EQ(message.substr(message.size() - 11), L"' not found");
    EXPECT_NE(message.find(L"tolvane-"), std::wstring::npos);
    EXPECT_EQ(message.find(L'\0'), std::wstring::npos);
    // The box is given the message whole.
    try
    {
        const CConfig missing(path);
        ADD_FAILURE() << "no message";
    }
    catch (const CLoadError& error)
    {
        EXPECT_EQ(error.Message(), L"File '" + path + L"' not found");
    }

    EXPECT_TRUE(AppliesToComputer({{L"Computer", L"\u4E2D\u6587-pc"}}, L"\u4E2D\u6587-PC"));
    EXPECT_FALSE(AppliesToComputer({{L"Computer", L"\u4E2D-PC"}}, L"\u4E2D\u6587-PC"));
}

// Inputs the mutation run kept (corpus/found/): each must now end in a document or a known
// message; a case whose outcome is settled moves to the table above.
TEST(Corpus, FoundByMutation)
{
    const std::wstring folder = CorpusFolder() + L"found/";
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    ASSERT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        << "the folder of kept inputs is missing";
    WIN32_FIND_DATAW found = {};
    const HANDLE search = ::FindFirstFileW((folder + L"*.xml").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;  // nothing kept at present
    do
    {
        const std::wstring name = found.cFileName;
        if (name.compare(0, 8, L"pending-") == 0)
            continue;  // the input a mutation run is writing now
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        const COutcome outcome = LoadBoundedOutcome(folder + name);
        EXPECT_TRUE(IsDocumentOrKnownMessage(outcome)) << std::string(outcome.text.begin(), outcome.text.end());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}
