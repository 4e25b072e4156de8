// What a load tells a person about a file it cannot take whole: the warning of a file that
// stops being readable part way, and the second line of every load message.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "config/Config.h"
#include "tests/config/ConfigTestSupport.h"

using namespace configtest;

namespace
{
size_t LineLength(const std::string& text, unsigned line)
{
    size_t start = 0;
    for (unsigned i = 1; i < line && start != std::string::npos; ++i)
        start = text.find('\n', start) + 1;
    const size_t end = text.find('\n', start);
    return (end == std::string::npos ? text.size() : end) - start;
}

const char kKeepMissing[] = "<Config><S k='RemoveMissing' v='0'/></Config>\n";
}

TEST(LoadWarning, BrokenFilesKeepWhatWasReadAndSayWhereAndWhy)
{
    const std::string head = std::string("<Tolvane>\n") + kKeepMissing + "<CommandPage name='Tools'>\n  <B name='a' cmd='a'/>\n";
    struct Case
    {
        const char* name;
        std::string xml;
        const wchar_t* pages;
        unsigned line, column;    // 0: not checked; a column the parser names must lie on its line
        const wchar_t* inReason;  // words the reason must hold
        const wchar_t* leftOut;
        bool onlyOnWine = false;
    } cases[] = {
        {"an & in a web address", head + "  <B name='web' cmd='http://x/?a=1&b=2'/>\n</CommandPage></Tolvane>",
         L"Tools[a=a]", 5, 0, L"&amp;", L"page \"Tools\" from that point on, and everything after it"},
        {"an & between words", head + "  <B name='Tom & Jerry' cmd='c'/>\n</CommandPage></Tolvane>", L"Tools[a=a]", 5, 0,
         L"&amp;", nullptr},
        {"a tag left open", head + "  <B name='b' cmd='b'>\n</CommandPage>\n<CommandPage name='Later'/></Tolvane>",
         L"Tools[a=a|b=b]", 6, 0, L"the end tag </CommandPage> does not match the tag <B> left open at line 5",
         L"page \"Tools\" from that point on, and everything after it"},
        {"a misspelt end tag", head + "</CommandPag>\n</Tolvane>", L"Tools[a=a]", 5, 0,
         L"the end tag </CommandPag> does not match the tag <CommandPage> left open at line 3", nullptr},
        {"a quote left open", head + "  <B name='b cmd='b'/>\n</CommandPage></Tolvane>", L"Tools[a=a]", 5, 0, L"quote",
         L"page \"Tools\" from that point on, and everything after it"},
        // The parser counts on past the end of the line the open value began on: the place is
        // where the "<" that ends it stands.
        {"a quote left open before the line's end",
         head + "  <Button name=\"Notepad\" cmd=\"notepad.exe/>\n  <Button name=\"Calc\" cmd=\"calc.exe\"/>\n</CommandPage></Tolvane>",
         L"Tools[a=a]", 6, 3, L"quote", nullptr},
        {"the same with CR LF line ends and the value running over a blank line",
         head + "  <Button name=\"Notepad\" cmd=\"notepad.exe/>\r\n\r\n    <Button name=\"Calc\" cmd=\"calc.exe\"/>\r\n</CommandPage>",
         L"Tools[a=a]", 7, 5, L"quote", nullptr},
        {"a comment holding \"--\"", head + "  <!-- old -- buttons -->\n  <B name='b' cmd='b'/>\n</CommandPage></Tolvane>",
         L"Tools[a=a]", 5, 12, L"comment", L"page \"Tools\" from that point on, and everything after it"},
        {"a file cut inside a tag", head + "  <B name='b' cm", L"Tools[a=a]", 5, 0,
         L"the file ends inside the tag <B> opened at line 5", nullptr},
        {"a file cut inside a value", head + "  <B name='b' cmd='C:/Win", L"Tools[a=a]", 5, 0,
         L"the file ends inside the tag <B> opened at line 5", nullptr},
        {"a file cut inside an end tag", head + "\n</CommandPa", L"Tools[a=a]", 6, 0,
         L"the file ends inside the end tag </CommandPa> opened at line 6", nullptr},
        {"a file cut inside a comment", head + "  <!-- <B name='b' cmd='b'/>", L"Tools[a=a]", 5, 0,
         L"the file ends inside a comment", nullptr},
        {"a file cut between entries", head + "  ", L"Tools[a=a]", 0, 0, L"cut short", nullptr},
        {"a file cut straight after an entry", head + "  <B name='b' cmd='b'/>", L"Tools[a=a|b=b]", 5, 0, L"cut short", nullptr},
        // Wine's parser reads nothing from such a file and says nothing.
        {"text before the document", "Tools\n" + head + "</CommandPage></Tolvane>", L"", 1, 1, L"text before the first element",
         L"everything from that point on (no page was read before it)"},
        {"text after a comment before the document", "<!-- pages -->\n  x" + head + "</CommandPage></Tolvane>", L"", 2, 3,
         L"text before the first element", nullptr},
        {"a byte that is not UTF-8", head + "  <B name='Caf\xE9' cmd='c'/>\n</CommandPage></Tolvane>", L"Tools[a=a]", 5, 15,
         L"0xE9", nullptr},
        {"a fault of the XML before a byte that is not UTF-8: the first is told",
         head + "  <B name='Tom & Jerry' cmd='c'/>\n  <B name='Caf\xE9' cmd='c'/>\n</CommandPage></Tolvane>", L"Tools[a=a]", 5,
         0, L"&amp;", nullptr},
        {"a NUL byte", head + std::string("  <B\0 name='b' cmd='b'/>", 24) + "</CommandPage></Tolvane>", L"Tools[a=a]", 5,
         5, L"NUL", nullptr},
        {"a character reference Wine's parser refuses (the system's reads it)",
         head + "</CommandPage>\n<CommandPage name='Next'><B name='&#x10FFFF;' cmd='c'/></CommandPage></Tolvane>",
         L"Tools[a=a];Next[]", 6, 0, L"&#x10FFFF;", L"page \"Next\" from that point on, and everything after it", true},
        {"nesting past the parser's limit, after a page",
         std::string("<T>\n<CommandPage name='P'/>\n") + [] {
             std::string deep;
             for (int i = 0; i < 300; ++i)
                 deep += "<a>";
             return deep;
         }() + "</T>",
         L"P[]", 3, 0, L"nested", L"everything after page \"P\""},
        {"the Config section cut", "<T>\n<Config>\n<S k='a' v='b'/>\n<S k='c' v=", L"", 4, 0,
         L"the file ends inside the tag <S> opened at line 4",
         L"the rest of the Config section, and everything after it"},
        // Wine's parser ends the process on these instead of reporting them.
        {"an instruction left open straight after the last end tag", head + "</CommandPage></Tolvane><?pi",
         L"Tools[a=a]", 5, 25, L"processing instruction", nullptr},
        {"the same in UTF-16", AsUtf16(head + "</CommandPage></Tolvane><?xml-stylesheet href='x'"), L"Tools[a=a]", 5,
         25, L"processing instruction", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.onlyOnWine && !RunsOnWine())
            continue;  // the corpus holds Windows' answer
        const COutcome outcome = LoadXmlOutcome(c.xml);
        EXPECT_FALSE(outcome.threw) << Narrow(outcome.text);
        EXPECT_EQ(outcome.text, c.pages);
        const CLoadReport& report = outcome.report;
        ASSERT_TRUE(report.StoppedEarly());
        EXPECT_EQ(Refused(report), std::vector<std::wstring>());
        if (c.line)
        {
            EXPECT_EQ(report.stop.line, c.line);
        }
        // Where on the line a parser notices a fault is its own matter: Tolvane's own checks
        // are pinned, the parser's must name a place on the line.
        if (c.column)
        {
            EXPECT_EQ(report.stop.column, c.column);
        }
        EXPECT_GE(report.stop.column, 1u);
        EXPECT_LE(report.stop.column, LineLength(c.xml, report.stop.line) + 1);
        EXPECT_NE(report.stop.reason.find(c.inReason), std::wstring::npos) << Narrow(report.stop.reason);
        EXPECT_EQ(report.stop.reason.find(L"XML reader's error"), std::wstring::npos) << Narrow(report.stop.reason);
        if (c.leftOut)
        {
            EXPECT_EQ(report.leftOut, c.leftOut);
        }
        const std::wstring text = report.Text();
        EXPECT_NE(text.find(L"$FILE"), std::wstring::npos);
        EXPECT_NE(text.find(L"line " + std::to_wstring(report.stop.line) + L", column " + std::to_wstring(report.stop.column)),
                  std::wstring::npos)
            << Narrow(text);
    }
}

TEST(LoadWarning, PlacesAfterACommentAreThoseOfTheFile)
{
    // Comments reach the XML reader as blanks: the place of what follows one must not move.
    const std::string comment = "<!-- \xC3\xA9 <B name='x'/>\r\n  \r \xC3\xA9\xF0\x9F\x98\x80 -->";
    struct Case
    {
        const char* name;
        std::string xml;
        const wchar_t* refused;
    } cases[] = {
        // A character of four bytes takes two columns, as the reader counts them; a lone CR ends a line.
        {"UTF-8", "<T><CommandPage name='P'>" + comment + "<B name='r'/></CommandPage></T>", L"Invalid Button data@3:10"},
        {"on one line", "<T><CommandPage name='P'>  <!-- \xC3\xA9 --><B name='r'/></CommandPage></T>",
         L"Invalid Button data@1:39"},
        {"UTF-16", AsUtf16("<T><CommandPage name='P'>\n<!-- \r\n x \r -->  <B name='r'/></CommandPage></T>"),
         L"Invalid Button data@4:8"},
        {"at the start, before the document", "<!-- a\nb -->\n<T><CommandPage name='P'><B name='r'/></CommandPage></T>",
         L"Invalid Button data@3:27"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::wstring> refused = Refused(LoadXmlOutcome(c.xml).report);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].substr(0, refused[0].find(L": ")), c.refused);
    }
}

TEST(LoadWarning, TextAfterTheDocumentIsIgnoredAndNothingElseSaid)
{
    const std::string document =
        std::string("<Tolvane>\n") + kKeepMissing + "<CommandPage name='Tools'><B name='a' cmd='a'/></CommandPage>\n</Tolvane>\n";
    struct Case
    {
        const char* name;
        std::string xml;
        const wchar_t* pages;
        unsigned line, column;
    } cases[] = {
        {"stray text", document + "stray", L"Tools[a=a]", 5, 1},
        {"a second top-level element", document + "<Tolvane/>", L"Tools[a=a]", 5, 1},
        {"a stray end tag", document + "</Tolvane>", L"Tools[a=a]", 5, 1},
        {"an instruction left open", document + "<?pi", L"Tools[a=a]", 5, 1},
        {"a second document element holding a page", "<T/>\n<T><CommandPage name='P'/></T>", L"", 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const COutcome outcome = LoadXmlOutcome(c.xml);
        EXPECT_EQ(outcome.threw ? L"!" + outcome.text : outcome.text, c.pages);
        const CLoadReport& report = outcome.report;
        ASSERT_TRUE(report.StoppedEarly());
        EXPECT_TRUE(report.afterDocument);
        EXPECT_EQ(report.leftOut, L"");
        const std::wstring text = report.Text();
        EXPECT_NE(text.find(L"The text after the end of the document, from line " + std::to_wstring(c.line) + L", column " +
                            std::to_wstring(c.column) + L", is ignored"),
                  std::wstring::npos)
            << Narrow(text);
        EXPECT_EQ(text.find(L"Left out"), std::wstring::npos) << Narrow(text);
        EXPECT_EQ(text.find(L"could not show all"), std::wstring::npos) << Narrow(text);
    }
}

TEST(LoadWarning, ButtonsOutsideEveryPageAreNamedWithWhatHoldsThem)
{
    // Each lost button as "name@line:column", with " in tag 'name'@line" for what holds it
    // and " ended@line" where an end tag inside it ended it.
    const auto describe = [](const CLoadReport& report) {
        std::wstring text;
        for (const CLeftOutElement& lost : report.leftOutElements)
        {
            if (lost.reason != CLeftOutElement::Reason::OutsidePages)
                continue;
            text += (text.empty() ? L"" : L";") + lost.name + L"@" + std::to_wstring(lost.line) + L":" + std::to_wstring(lost.column);
            if (!lost.holder.empty())
                text += L" in " + lost.holder + L" '" + lost.holderName + L"'@" + std::to_wstring(lost.holderLine);
            if (lost.holderEndedAt)
                text += L" ended@" + std::to_wstring(lost.holderEndedAt);
        }
        return text;
    };
    struct Case
    {
        const char* name;
        std::string xml;
        const wchar_t* pages;
        const wchar_t* lost;
    } cases[] = {
        {"a misspelt page", "<T>\n<CommandPag name='Web'>\n  <Button name='Search' cmd='https://example.org/'/>\n"
                            "  <Button name='Mail' args='mailto:a@example.org'/>\n</CommandPag>\n</T>",
         L"", L"Search@3:4 in CommandPag 'Web'@2;Mail@4:4 in CommandPag 'Web'@2"},
        {"a page ended early by an element of its name",
         std::string("<T>") + kKeepMissing + "<CommandPage name='P'>\n  <CommandPage name='inner' cmd='i'></CommandPage>\n"
                                              "  <Group name='G'><B name='lost' cmd='x'/></Group>\n</CommandPage></T>",
         L"P[inner=i]", L"lost@4:20 in CommandPage 'P'@2 ended@3"},
        {"a button in the document element", "<T>\n<B name='b' cmd='c'/>\n</T>", L"", L"b@2:2"},
        {"a button without a name, in a named wrapper", "<T>\n<Group name='G'><Item cmd='c'/></Group></T>", L"",
         L"@2:18 in Group 'G'@2"},
        {"wrappers and separators without commands", "<T><Group name='G'><Space/><CommandPage name='P'/></Group><Note name='n'/></T>",
         L"P[]", L""},
        {"entries of another computer's page", "<T><CommandPage name='P' Computer='$OTHER'><B name='b' cmd='c'/></CommandPage></T>",
         L"", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const COutcome outcome = LoadXmlOutcome(c.xml);
        EXPECT_EQ(outcome.threw ? L"!" + outcome.text : outcome.text, c.pages);
        EXPECT_EQ(describe(outcome.report), c.lost);
        EXPECT_FALSE(outcome.report.StoppedEarly());
        EXPECT_EQ(outcome.report.Empty(), *c.lost == L'\0');
    }

    const COutcome misspelt = LoadXmlOutcome(cases[0].xml);
    EXPECT_NE(misspelt.report.Text().find(L"At line 3, column 4: the button \"Search\" stands outside every page, so it is "
                                          L"not shown. It stands inside <CommandPag name=\"Web\"> (line 2), which is not a "
                                          L"CommandPage."),
              std::wstring::npos)
        << Narrow(misspelt.report.Text());
    EXPECT_NE(LoadXmlOutcome(cases[3].xml).report.Text().find(L"the element <Item> with a command"), std::wstring::npos);
    // A box tells ten and counts the rest.
    std::string many = "<T><CommandPag name='Web'>";
    for (int i = 0; i < 12; ++i)
        many += "<B name='b" + std::to_string(i) + "' cmd='c'/>";
    const CLoadReport report = LoadXmlOutcome(many + "</CommandPag></T>").report;
    EXPECT_EQ(report.leftOutElements.size(), 12u);
    EXPECT_NE(report.Text().find(L"\"b9\""), std::wstring::npos);
    EXPECT_EQ(report.Text().find(L"\"b10\""), std::wstring::npos);
    EXPECT_NE(report.Text().find(L"And 2 more elements with a command outside every page."), std::wstring::npos);
}

TEST(LeftOut, EveryElementTheDocumentDoesNotHoldIsListedWithItsPlace)
{
    std::string big = "<CommandPage name='Big'>";
    for (size_t i = 0; i < kMaxEntriesPerPage; ++i)
        big += "<B name='b' cmd='https://example.org/'/>";
    big += "\n<B name='Last' cmd='https://example.org/'/>";
    const COutcome outcome = LoadXmlOutcome(
        "<T>\n"
        "<Config><S k='Flag' v='1'/><S k='flag' v='2'/></Config>\n"
        "<Defines><D n='Root' v='C:/'/><D n='Root' v='D:/'/></Defines>\n"
        "<CommandPage name='Tools'>\n"
        "  <B name='Notepad' cmd='C:/windows/notepad.exe'/>\n"
        "  <Separator name='More'/><B name='Gone' cmd='C:/nowhere/gone.exe -x'/><Space/>\n"
        "</CommandPage>\n"
        "<CommandPage name='TOOLS'><B name='x' cmd='C:/windows/notepad.exe'/></CommandPage>\n"
        "<CommandPage name='Theirs' Computer='$OTHER'><B name='y' cmd='y'/></CommandPage>\n"
        "<Defines Computer='$OTHER'/>\n"
        "<CommandPag name='Web'><B name='Search' cmd='https://example.org/'/></CommandPag>\n" +
        big + "</CommandPage></T>");
    ASSERT_FALSE(outcome.threw) << Narrow(outcome.text);
    const wchar_t* const kReasons[] = {L"missing", L"outside", L"page name", L"setting name", L"definition name",
                                       L"past bound", L"other computer"};
    std::vector<std::wstring> listed;
    for (const CLeftOutElement& element : outcome.report.leftOutElements)
        listed.push_back(std::wstring(kReasons[static_cast<int>(element.reason)]) + L"|" + element.element + L"|" +
                         element.name + L"|" + element.page + L"|" + std::to_wstring(element.line) + L":" +
                         std::to_wstring(element.column) + L"|" + element.target + element.computer);
    const std::wstring other = Widen(WithComputer("$OTHER"));
    const std::vector<std::wstring> expected = {
        L"setting name|S|flag||2:29|",
        L"definition name|D|Root||3:32|",
        L"missing|Button|Gone|Tools|6:28|C:\\nowhere\\gone.exe",
        L"page name|CommandPage|TOOLS||8:2|",
        L"other computer|CommandPage|Theirs||9:2|" + other,
        L"other computer|Defines|||10:2|" + other,
        L"outside|B|Search||11:25|",
        L"past bound|Button|Last|Big|13:2|",
    };
    EXPECT_EQ(listed, expected);
    // The document hands out the same list.
    const CTempFile file("<T><CommandPage name='P'><B name='Gone' cmd='C:/nowhere/gone.exe'/></CommandPage></T>");
    const CConfig config(file.Path());
    ASSERT_EQ(config.GetLeftOutElements().size(), 1u);
    EXPECT_EQ(config.GetLeftOutElements()[0].Text(),
              L"At line 1, column 27: the button \"Gone\" on page \"P\" is not shown: \"C:\\nowhere\\gone.exe\" does not exist "
              L"on this computer (RemoveMissing).");
    // Only what the warning tells makes it: a missing file, a repeated name and another
    // computer's page are left out on purpose.
    EXPECT_TRUE(config.GetReport().Empty());
}

TEST(LoadWarning, WholeFilesWarnOfNothing)
{
    for (const char* xml : {"", "<?xml version='1.0'?>", "<T/>", "<T><CommandPage name='P'/></T>\n<!-- after -->\n"})
    {
        SCOPED_TRACE(xml);
        const COutcome outcome = LoadXmlOutcome(xml);
        EXPECT_TRUE(outcome.report.Empty());
        EXPECT_EQ(outcome.report.Text(), L"");
    }
}

TEST(LoadWarning, PagesPastTheEntryBoundAreCut)
{
    const auto page = [](const char* name, size_t buttons, size_t missing) {
        std::string xml = std::string("<CommandPage name='") + name + "'>";
        for (size_t i = 0; i < buttons; ++i)
            xml += "<B name='b" + std::to_string(i) + "' cmd='C:/windows/notepad.exe'/><Space/><Space/>";
        for (size_t i = 0; i < missing; ++i)
            xml += "<B name='m' cmd='C:/nowhere/m.exe'/>";
        return xml + "</CommandPage>";
    };
    // Counted as shown: missing buttons gone and separators collapsed.
    // A page dropped for the name of an earlier one is not counted as cut.
    const COutcome outcome = LoadXmlOutcome("<T>" + page("Full", kMaxEntriesPerPage / 2, 10) +
                                            page("Over", kMaxEntriesPerPage / 2 + 1, 10) +
                                            page("FULL", kMaxEntriesPerPage / 2 + 1, 0) + "</T>");
    ASSERT_FALSE(outcome.threw) << Narrow(outcome.text);
    const CLoadReport& report = outcome.report;
    EXPECT_FALSE(report.StoppedEarly());
    ASSERT_EQ(report.cutPages.size(), 1u);
    EXPECT_EQ(report.cutPages[0].name, L"Over");
    EXPECT_EQ(report.cutPages[0].entries, kMaxEntriesPerPage + 2);
    EXPECT_EQ(report.cutPages[0].kept, kMaxEntriesPerPage);
    EXPECT_NE(report.Text().find(L"Page \"Over\" holds 100,002 entries"), std::wstring::npos) << Narrow(report.Text());
    EXPECT_NE(report.Text().find(L"only the first 100,000 are shown"), std::wstring::npos);

    const std::wstring described = outcome.text;
    const size_t over = described.find(L"Over[");
    ASSERT_NE(over, std::wstring::npos);
    EXPECT_EQ(std::count(described.begin(), described.begin() + over, L'|') + 1, static_cast<long>(kMaxEntriesPerPage));
    EXPECT_EQ(std::count(described.begin() + over, described.end(), L'|') + 1, static_cast<long>(kMaxEntriesPerPage));
    EXPECT_EQ(described.substr(described.size() - 3), L"|-]");

    // Many pages are no reason to cut: 100 pages of 100 entries, and 10,000 pages, open whole.
    struct Case
    {
        const char* name;
        size_t pages, buttonsPerPage;
    } large[] = {{"100 x 100", 100, 100}, {"10,000 pages", 10000, 1}};
    for (const Case& c : large)
    {
        SCOPED_TRACE(c.name);
        std::string xml = std::string("<T>") + kKeepMissing;
        for (size_t p = 0; p < c.pages; ++p)
        {
            xml += "<CommandPage name='P" + std::to_string(p) + "'>";
            for (size_t b = 0; b < c.buttonsPerPage; ++b)
                xml += "<B name='b' cmd='c'/>";
            xml += "</CommandPage>";
        }
        const CTempFile file(xml + "</T>");
        const CConfig config(file.Path());
        EXPECT_TRUE(config.GetReport().Empty());
        ASSERT_EQ(config.GetPages().size(), c.pages);
        EXPECT_EQ(config.GetPages()[c.pages - 1].m_items.size(), c.buttonsPerPage);
    }
}

TEST(LoadWarning, EntriesAtFaultAreLeftOutAndToldWhereAndWhy)
{
    struct Case
    {
        const char* name;
        const char* xml;
        const wchar_t* pages;
        const wchar_t* refused;  // message@line:column: what is wrong and what became of it
    } cases[] = {
        {"a setting with three attributes", "<T>\n<Config>\n  <S a='1' b='2' c='3'/></Config></T>", L"",
         L"Invalid Config Item@3:4: the setting <S> has 3 attributes; a setting has exactly two, its key and its value. "
         L"The setting is left out."},
        {"a definition with one attribute", "<T><Defines><Def n='x'/></Defines></T>", L"",
         L"Invalid Define Item@1:14: the definition <Def> has 1 attribute; a definition has exactly two, its name and its "
         L"value. The definition is left out."},
        {"a page without a name", "<T>\n\n<CommandPage Computer='$OTHER'/></T>", L"",
         L"Missing command page name@3:2: a CommandPage has no name attribute. The page is left out with all it holds."},
        {"a page with an empty name", "<T><CommandPage name=''><B name='b' cmd='c'/></CommandPage></T>", L"",
         L"Missing command page name@1:5: a CommandPage has an empty name. The page is left out with all it holds."},
        {"cnd for cmd", "<T><CommandPage name='Tools'>\n<Button name='Notepad' cnd='notepad.exe'/></CommandPage></T>",
         L"Tools[]",
         L"Invalid Button data@2:2: the button \"Notepad\" on page \"Tools\" has no cmd attribute. The button is left out."},
        {"an empty cmd", "<T><CommandPage name='Tools'>\n<B name='N' cmd=''/></CommandPage></T>", L"Tools[]",
         L"Invalid Button data@2:2: the button \"N\" on page \"Tools\" has an empty cmd. The button is left out."},
        {"a button without a name", "<T><CommandPage name='Tools'>\n<Run cmd='x'/></CommandPage></T>", L"Tools[]",
         L"Invalid Button data@2:2: the button <Run> on page \"Tools\" has no name attribute. The button is left out."},
        {"RemoveMissing false, told where the setting stands",
         "<T>\n<Config>\n  <Setting key='Other' value='x'/>\n  <Setting key='RemoveMissing' value='false'/>\n</Config>\n"
         "<CommandPage name='P'/></T>",
         L"P[]",
         L"bad lexical cast: source type value could not be interpreted as target@4:4: the setting \"RemoveMissing\" has the "
         L"value \"false\"; the values accepted are 0 and 1. The setting is left out, so buttons whose files are missing are "
         L"not shown (its default, 1)."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const COutcome outcome = LoadXmlOutcome(c.xml);
        ASSERT_FALSE(outcome.threw) << Narrow(outcome.text);
        EXPECT_EQ(outcome.text, c.pages);
        EXPECT_EQ(Refused(outcome.report), std::vector<std::wstring>{c.refused});
        // The warning names it, as the list of what was left out does.
        const std::wstring text = outcome.report.Text();
        EXPECT_NE(text.find(L"Tolvane could not show all of $FILE."), std::wstring::npos) << Narrow(text);
        EXPECT_NE(text.find(outcome.report.leftOutElements[0].Text()), std::wstring::npos) << Narrow(text);
    }
    EXPECT_EQ(LoadXmlOutcome(cases[4].xml).report.leftOutElements[0].Text(),
              L"At line 2, column 2: Invalid Button data: the button \"Notepad\" on page \"Tools\" has no cmd attribute. The "
              L"button is left out.");

    // A box tells ten in the order of the file, and counts the rest of each kind.
    std::string many = "<T>\n<CommandPage name='P'>\n";
    for (int i = 0; i < 8; ++i)
        many += "<B name='r" + std::to_string(i) + "'/>\n";
    many += "</CommandPage><CommandPag name='Web'>\n";
    for (int i = 0; i < 4; ++i)
        many += "<B name='o" + std::to_string(i) + "' cmd='c'/>\n";
    many += "</CommandPag><CommandPage name='Q'>\n";
    for (int i = 8; i < 11; ++i)
        many += "<B name='r" + std::to_string(i) + "'/>\n";
    const CLoadReport report = LoadXmlOutcome(many + "</CommandPage></T>").report;
    const std::wstring text = report.Text();
    EXPECT_NE(text.find(L"\"r7\""), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(L"\"o1\""), std::wstring::npos);
    EXPECT_EQ(text.find(L"\"o2\""), std::wstring::npos);
    EXPECT_EQ(text.find(L"\"r8\""), std::wstring::npos);
    EXPECT_NE(text.find(L"And 3 more entries left out for a fault of their own."), std::wstring::npos);
    EXPECT_NE(text.find(L"And 2 more elements with a command outside every page."), std::wstring::npos);
    EXPECT_NE(text.find(L"What was left out... in the window menu (Alt+Space) lists them all."), std::wstring::npos);
    // A report with no window to open lists everything itself.
    EXPECT_EQ(report.Text(std::wstring()).find(L"What was left out"), std::wstring::npos);
}

TEST(LoadMessages, AFileThatCannotBeOpenedSaysWhatToDo)
{
    const std::wstring missing = TempFolder() + L"tolvane-no-such-file.xml";
    const std::wstring fix = L"Give the path of an existing file, or put Tolvane.xml beside the program.";
    struct Case
    {
        const char* name;
        std::wstring path;
        std::wstring where;
    } cases[] = {
        {"no such file", missing, fix},
        {"no such folder", TempFolder() + L"tolvane-no-such-folder\\Tolvane.xml", fix},
        {"a folder", L"C:\\windows", L"C:\\windows: It is a folder, not a file."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const COutcome outcome = Load(c.path);
        ASSERT_TRUE(outcome.threw);
        EXPECT_EQ(outcome.text, L"File '" + c.path + L"' not found");
        EXPECT_EQ(outcome.where, c.where);
    }
}

TEST(LoadMessages, ExpandedTextsAreBounded)
{
    // Each definition doubles the one before: 2^21 characters by the last.
    std::string doubling = "<D n='D0' v='x'/>";
    for (int i = 1; i <= 21; ++i)
        doubling += "<D n='D" + std::to_string(i) + "' v='%D" + std::to_string(i - 1) + "%%D" + std::to_string(i - 1) + "%'/>";
    // Used 100,000 times, a definition just inside the bound would make 100 GiB.
    const std::string nearlyBound(kMaxExpandedLength - 10, 'k');
    std::string manyUses;
    for (int i = 0; i < 100000; ++i)
        manyUses += "%K%";
    struct Case
    {
        const char* name;
        std::string xml;
        std::wstring pages;
        const wchar_t* refused;  // message@line:column: what is wrong and what became of it
    } cases[] = {
        {"doubling definitions", "<T><Defines>" + doubling + "</Defines></T>", L"",
         L"Expanded text too long@1:542: the definition \"D21\" grows past 1,048,576 characters when its definitions and "
         L"environment variables are put in. The definition is left out."},
        {"a long definition used many times in a command",
         std::string("<T>") + kKeepMissing + "<Defines><D n='K' v='" + nearlyBound + "'/></Defines><CommandPage name='P'>"
             "<B name='Big' cmd='" + manyUses + "'/><B name='Small' cmd='%K%'/></CommandPage></T>",
         L"P[Small=" + Widen(nearlyBound) + L"]",
         L"Expanded text too long@2:1048624: the command of the button \"Big\" on page \"P\" grows past 1,048,576 characters "
         L"when its definitions and environment variables are put in. The button is left out."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const COutcome outcome = LoadXmlOutcome(c.xml);
        ASSERT_FALSE(outcome.threw) << Narrow(outcome.text);
        EXPECT_TRUE(outcome.text == c.pages);
        EXPECT_EQ(Refused(outcome.report), std::vector<std::wstring>{c.refused});
    }
    // Commands each within the bound of one text still pass the bound of all of a file's texts
    // together: twenty doubling definitions (a text of 2^19 characters) and a page of buttons
    // that use it twice, one mebicharacter each. The file is cut at the button that passes it:
    // the buttons before it stay, and the buttons and definitions after it are left out.
    std::string buttons;
    for (int i = 0; i < 40; ++i)
        buttons += "<B name='b" + std::to_string(i) + "' cmd='%D19%%D19%'/>";
    const COutcome whole = LoadXmlOutcome(std::string("<T>") + kKeepMissing + "<Defines>" + doubling.substr(0, doubling.find("<D n='D20'")) +
                                          "</Defines><CommandPage name='P'>" + buttons + "</CommandPage>\n"
                                          "<Defines><D n='Late' v='x'/></Defines><CommandPage name='Q'><B name='q' cmd='q'/>"
                                          "<Space/></CommandPage></T>");
    ASSERT_FALSE(whole.threw) << Narrow(whole.text);
    EXPECT_EQ(std::count(whole.text.begin(), whole.text.end(), L'|') + 1, 15);
    EXPECT_EQ(whole.text.substr(whole.text.size() - 5), L";Q[-]");
    const std::vector<std::wstring> refused = Refused(whole.report);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].substr(refused[0].find(L": ") + 2),
              L"the command of the button \"b15\" on page \"P\" brings the expanded texts of the file past 16,777,216 "
              L"characters in all (its commands, start folders and definitions, with their definitions and environment "
              L"variables put in). It and the buttons and definitions after it are left out.");
    std::vector<std::wstring> past;
    for (const CLeftOutElement& element : whole.report.leftOutElements)
        if (element.reason == CLeftOutElement::Reason::PastTextBound)
            past.push_back(element.name);
    ASSERT_EQ(past.size(), 26u);
    EXPECT_EQ(past[0], L"b16");
    EXPECT_EQ(past[24], L"Late");
    EXPECT_EQ(past[25], L"q");
    EXPECT_NE(whole.report.Text().find(L"Expanded text of the file too long: the command of the button \"b15\""),
              std::wstring::npos);
    EXPECT_EQ(whole.report.leftOutElements.back().Text(),
              L"At line 3, column 62: the button \"q\" on page \"Q\" is left out: the expanded texts of the file passed the "
              L"most they may hold before it.");

    // Just below the bound a text stays whole.
    const CNamedList<CNamedValue> noDefines;
    EXPECT_EQ(NormaliseText(std::wstring(kMaxExpandedLength, L'a'), noDefines).size(), kMaxExpandedLength);
    EXPECT_THROW(NormaliseText(std::wstring(kMaxExpandedLength + 1, L'a'), noDefines), CTextTooLong);
}

TEST(ConfigReader, SelfClosingSectionsEndWhereTheyStand)
{
    const std::string page = "<CommandPage name='After'><B name='b' cmd='b'/></CommandPage>";
    struct Case
    {
        const char* name;
        std::string xml;
        const wchar_t* expected;
    } cases[] = {
        {"Defines", "<T>" + std::string(kKeepMissing) + "<Defines/>" + page + "</T>", L"After[b=b]"},
        {"Config", "<T><Config/>" + std::string(kKeepMissing) + page + "</T>", L"After[b=b]"},
        {"Config before the setting it would swallow", "<T><Config/><S k='RemoveMissing' v='0'/>" + page + "</T>", L"After[]"},
        {"an empty page, then a page", "<T>" + std::string(kKeepMissing) + "<CommandPage name='Later'/>" + page + "</T>",
         L"Later[];After[b=b]"},
        {"an empty page of this computer",
         "<T>" + std::string(kKeepMissing) + "<CommandPage name='Mine' Computer='$HOST'/>" + page + "</T>", L"Mine[];After[b=b]"},
        {"an empty page of another computer",
         "<T>" + std::string(kKeepMissing) + "<CommandPage name='Theirs' Computer='$OTHER'/>" + page + "</T>", L"After[b=b]"},
        {"empty sections of another computer", "<T>" + std::string(kKeepMissing) +
                                                   "<Defines Computer='$OTHER'/><Config Computer='$OTHER'/>" + page + "</T>",
         L"After[b=b]"},
        {"each kind after pages", "<T>" + std::string(kKeepMissing) + page + "<Config/><Defines/><CommandPage name='Last'/></T>",
         L"After[b=b];Last[]"},
        {"an entry named like its section is still an entry",
         "<T>" + std::string(kKeepMissing) + "<CommandPage name='P'><CommandPage name='inner' cmd='i'/></CommandPage>" + page + "</T>",
         L"P[inner=i];After[b=b]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const COutcome outcome = LoadXmlOutcome(c.xml);
        EXPECT_EQ(outcome.threw ? L"!" + outcome.text : outcome.text, c.expected);
        EXPECT_TRUE(outcome.report.Empty());
    }
}

TEST(ConfigReader, SingleByteEncodingsReadWithTheirCharacters)
{
    // Bytes above 127 in a page name, a button name and a command: 0xE9 is é in both; 0x80 is
    // the euro sign in windows-1252 and a control character in ISO-8859-1.
    const std::string body = std::string(kKeepMissing) +
                             "<CommandPage name='Caf\xE9'>\n<B name='\xC4rger \x80' cmd='C:/\xFC" "ber/\xE9t\xE9.exe'/></CommandPage></T>";
    struct Case
    {
        const char* encoding;
        const wchar_t* expected;
    } cases[] = {
        {"ISO-8859-1", L"Caf\u00E9[\u00C4rger \u0080=C:\\\u00FCber\\\u00E9t\u00E9.exe]"},
        {"iso-8859-1", L"Caf\u00E9[\u00C4rger \u0080=C:\\\u00FCber\\\u00E9t\u00E9.exe]"},
        {"latin1", L"Caf\u00E9[\u00C4rger \u0080=C:\\\u00FCber\\\u00E9t\u00E9.exe]"},
        {"windows-1252", L"Caf\u00E9[\u00C4rger \u20AC=C:\\\u00FCber\\\u00E9t\u00E9.exe]"},
        {"Windows-1252", L"Caf\u00E9[\u00C4rger \u20AC=C:\\\u00FCber\\\u00E9t\u00E9.exe]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.encoding);
        for (const char* quote : {"\"", "'"})
        {
            const COutcome outcome =
                LoadXmlOutcome(std::string("<?xml version=\"1.0\" encoding=") + quote + c.encoding + quote + "?>\n<T>" + body);
            EXPECT_EQ(outcome.text, c.expected);
            EXPECT_TRUE(outcome.report.Empty()) << Narrow(outcome.report.Text());
        }
    }
    // Places in a converted file are those of the file as written, first line included.
    const COutcome broken = LoadXmlOutcome("<?xml version='1.0' encoding='windows-1252'?><T><CommandPage name='\x80'><B/></CommandPage></T>");
    EXPECT_EQ(Refused(broken.report), std::vector<std::wstring>{L"Invalid Button data@1:72: the button <B> on page \"\u20AC\" "
                                                                L"has no name attribute. The button is left out."});
}
