#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include "config/Config.h"
#include "tests/config/ConfigTestSupport.h"

using namespace configtest;

namespace
{
const char kNotepad[] = "C:/windows/notepad.exe";
}

TEST(CommandItem, ClassifiesCommands)
{
    struct Case
    {
        const char* name;
        const wchar_t* command;
        int kind;
        const wchar_t* program;
        const wchar_t* operand;
    } cases[] = {
        {"program with arguments", L"C:\\Tools\\Run.exe -Fast", ProgramItem, L"C:\\Tools\\Run.exe", L" -Fast"},
        {"program without arguments", L"C:\\Tools\\Run.EXE", ProgramItem, L"C:\\Tools\\Run.EXE", L""},
        {"blanks in folder names", L"C:\\Program Files\\Tool\\tool.exe", ProgramItem,
         L"C:\\Program Files\\Tool\\tool.exe", L""},
        {"only the first .exe counts", L"C:\\a.exe b.exe c", ProgramItem, L"C:\\a.exe", L" b.exe c"},
        {".exe and a blank inside a folder name", L"C:\\Setup.exe Files\\Read Me.txt", ProgramItem,
         L"C:\\Setup.exe", L" Files\\Read Me.txt"},
        {"document keeps its case", L"C:\\Docs\\Report.pdf", ShellItem, L"", L"C:\\Docs\\Report.pdf"},
        {"drive-relative path is no address", L"C:Report.pdf", ShellItem, L"", L"C:Report.pdf"},
        {"web address", L"http://Example.org/", ShellItem, L"", L"http://Example.org/"},
        {"quoted program with arguments", L"\"C:\\Tools\\Run.exe\" -x", ProgramItem, L"C:\\Tools\\Run.exe", L" -x"},
        {"quoted program alone", L"\"C:\\Tools\\Run.exe\"", ProgramItem, L"C:\\Tools\\Run.exe", L""},
        {"quoted document with arguments", L"\"C:\\Docs\\a.txt\" -x", ShellItem, L"", L"\"C:\\Docs\\a.txt\" -x"},
        {".exe without a blank after it", L"C:\\a.exe\\b", ShellItem, L"", L"C:\\a.exe\\b"},
        {"empty command", L"", ShellItem, L"", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CCommandItem item(L"Caption", c.command);
        EXPECT_EQ(item.m_kind, c.kind);
        EXPECT_EQ(item.Name(), L"Caption");
        EXPECT_EQ(item.Command(), c.command);
        EXPECT_EQ(item.Program(), c.program);
        EXPECT_EQ(item.Operand(), c.operand);
    }
    const CCommandItem separator = CCommandItem::Separator(L"Title");
    EXPECT_EQ(separator.m_kind, SeparatorItem);
    EXPECT_EQ(separator.Name(), L"Title");
    EXPECT_TRUE(separator.Command().empty() && separator.Program().empty() && separator.Operand().empty());
}

TEST(CommandItem, ExistsStripsBlanksAndQuotes)
{
    const CTempFile document("text", L" with blanks.txt");
    struct Case
    {
        const char* name;
        std::wstring command;
        bool exists;
    } cases[] = {
        {"program", L"C:\\windows\\notepad.exe", true},
        {"program with arguments", L"C:\\windows\\notepad.exe /x", true},
        {"missing program", L"C:\\nowhere\\tool.exe", false},
        {"document with blanks, quoted", L"\"" + document.Path() + L"\"", true},
        {"document with blanks and padding", L" \t" + document.Path() + L" \r\n", true},
        {"folder", L"C:\\windows", true},
        {"quoted program with arguments", L"\"C:\\windows\\notepad.exe\" /x", true},
        {"quoted missing program", L"\"C:\\nowhere\\tool.exe\" /x", false},
        {"empty", L"", true},
        {"only quotes", L"\"\"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CCommandItem(L"x", c.command).Exists(), c.exists);
    }
    EXPECT_TRUE(CCommandItem::Separator(L"").Exists());
}

TEST(NamedList, FirstOfEqualNamesCountsAndOnlyAsciiFolds)
{
    CNamedList<CNamedValue> list;
    EXPECT_TRUE(list.AddIfAbsent({L"Alpha", L"1"}));
    EXPECT_FALSE(list.AddIfAbsent({L"ALPHA", L"2"}));
    EXPECT_TRUE(list.AddIfAbsent({L"\u00C9t\u00E9", L"3"}));
    EXPECT_TRUE(list.AddIfAbsent({L"\u00E9T\u00C9", L"4"}));
    ASSERT_EQ(list.size(), 3u);
    ASSERT_NE(list.Find(L"alpha"), nullptr);
    EXPECT_EQ(list.Find(L"alpha")->second, L"1");
    EXPECT_EQ(list.Find(L"\u00C9T\u00E9")->second, L"3");
    EXPECT_EQ(list.Find(L"Alph"), nullptr);
}

TEST(TextRules, AppliesToComputer)
{
    struct Case
    {
        const char* name;
        AttributeList attributes;
        bool applies;
    } cases[] = {
        {"no attributes", {}, true},
        {"no Computer attribute", {{L"name", L"Tools"}}, true},
        {"same name", {{L"Computer", L"WINEBOX"}}, true},
        {"name in another case, attribute too", {{L"computer", L"winebox"}}, true},
        {"another computer", {{L"Computer", L"OTHER"}}, false},
        {"a list is one value", {{L"Computer", L"WINEBOX,OTHER"}}, false},
        {"not trimmed", {{L"Computer", L" WINEBOX"}}, false},
        {"empty value names none", {{L"Computer", L""}}, false},
        {"first Computer attribute decides", {{L"Computer", L"OTHER"}, {L"COMPUTER", L"WINEBOX"}}, false},
        {"first Computer attribute decides, matching", {{L"COMPUTER", L"WINEBOX"}, {L"Computer", L"OTHER"}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppliesToComputer(c.attributes, L"WINEBOX"), c.applies);
    }
    // An unknown computer name matches nothing, not even an empty value.
    EXPECT_FALSE(AppliesToComputer({{L"Computer", L""}}, L""));
    EXPECT_FALSE(AppliesToComputer({{L"Computer", L"\u00E9t\u00E9"}}, L"\u00C9T\u00C9"));
}

TEST(Config, NormaliseText)
{
    ::SetEnvironmentVariableW(L"TOLVANE_TOOLS", L"C:/Tools");
    ::SetEnvironmentVariableW(L"TOLVANE_HOME", L"C:\\Users\\O'Brien");
    const std::string defines =
        "<Defines>"
        "<D n='A' v='%B%/x'/>"           // refers to a definition read later
        "<D n='B' v='C:/y'/>"
        "<D n='Root' v='C:/Root'/>"
        "<D n='TEMP' v='D:/MyTemp'/>"     // hides the environment variable
        "<D n='Empty' v=''/>"
        "<D n='Env' v='%TOLVANE_TOOLS%/bin'/>"
        "<D n='Root' v='ignored'/>"       // the first definition of a name counts
        "<D n='Quoted' v=\"'C:/Program Files/x.exe'\"/>"
        "<D n='Site' v='https://example.org/'/>"
        "<D n=\"Bob's\" v='C:/Bob'/>"
        "</Defines>";
    struct Case
    {
        const char* name;
        const char* command;
        const wchar_t* normalised;
    } cases[] = {
        {"definition and slashes", "%Root%/bin/tool.exe", L"C:\\Root\\bin\\tool.exe"},
        {"definition reference is case sensitive", "%ROOT%/x", L"%ROOT%\\x"},
        {"later definition reached through an earlier one", "%A%/z.exe", L"C:\\y\\x\\z.exe"},
        {"definition hides environment variable", "%TEMP%/f", L"D:\\MyTemp\\f"},
        {"environment expanded in a definition", "%Env%/t.exe", L"C:\\Tools\\bin\\t.exe"},
        {"environment expanded in a command", "%TOLVANE_TOOLS%", L"C:\\Tools"},
        {"empty definition removes the reference", "%Empty%", L""},
        {"unknown reference stays", "%NO_SUCH_NAME_HERE%/a", L"%NO_SUCH_NAME_HERE%\\a"},
        {"apostrophes become quotes", "'C:/Program Files/x.exe' /s", L"\"C:\\Program Files\\x.exe\" /s"},
        {"apostrophes of a definition become quotes", "%Quoted% /s", L"\"C:\\Program Files\\x.exe\" /s"},
        {"apostrophes an environment variable brings stay", "%TOLVANE_HOME%/x.exe", L"C:\\Users\\O'Brien\\x.exe"},
        {"an address keeps its apostrophes", "https://example.org/?q=it's", L"https://example.org/?q=it's"},
        {"an address through a definition keeps them too", "%Site%?q=it's", L"https://example.org/?q=it's"},
        {"every occurrence", "%B%;%B%", L"C:\\y;C:\\y"},
        {"a definition named with an apostrophe", "%Bob's%/x.exe", L"C:\\Bob\\x.exe"},
        {"the same within apostrophes, which become quotes", "'%Bob's%/x y.exe' /s", L"\"C:\\Bob\\x y.exe\" /s"},
        {"a quote in place of the apostrophe names another", "%Bob&quot;s%/x.exe", L"%Bob\"s%\\x.exe"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string xml = "<T>" + defines + "<Config><S k='RemoveMissing' v='0'/></Config>"
                                "<CommandPage name='P'><B name='b' cmd=\"" + c.command + "\"/></CommandPage></T>";
        EXPECT_EQ(LoadXml(xml), std::wstring(L"P[b=") + c.normalised + L"]");
    }
    ::SetEnvironmentVariableW(L"TOLVANE_TOOLS", nullptr);
    ::SetEnvironmentVariableW(L"TOLVANE_HOME", nullptr);
}

namespace
{
// A variable's value as the environment block holds it.
std::wstring HeldValue(const wchar_t* name)
{
    std::wstring value;
    wchar_t* block = ::GetEnvironmentStringsW();
    const std::wstring prefix = std::wstring(name) + L"=";
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1)
        if (prefix.compare(0, prefix.size(), entry, std::min(prefix.size(), wcslen(entry))) == 0)
            value = entry + prefix.size();
    ::FreeEnvironmentStringsW(block);
    EXPECT_GE(value.size(), 32766u) << "the environment did not take the value";
    return value;
}
}

TEST(TextRules, NormaliseTextKeepsLongExpansionsWhole)
{
    // Past 519 characters (a fixed buffer) and past the 32K the system call itself handles:
    // a command cut short could name another program.
    const std::wstring value(600, L'v');
    const std::wstring huge(32000, L'h');
    const std::wstring plain(40000, L'a');
    // Values of the call's limit and past it, which the call cuts by a few characters unseen
    // (or leaves unexpanded). Wine's environment keeps at most 32,766 characters of a value,
    // and its GetEnvironmentVariableW hands such a value out empty: each must come out as the
    // environment holds it.
    const std::wstring atLimit(32767, L'l');
    const std::wstring pastLimit(40000, L'p');
    ::SetEnvironmentVariableW(L"TOLVANE_LONG", value.c_str());
    ::SetEnvironmentVariableW(L"TOLVANE_HUGE", huge.c_str());
    ::SetEnvironmentVariableW(L"TOLVANE_AT_LIMIT", atLimit.c_str());
    ::SetEnvironmentVariableW(L"TOLVANE_PAST_LIMIT", pastLimit.c_str());
    struct Case
    {
        const char* name;
        std::wstring text;
        std::wstring normalised;
    } cases[] = {
        {"past the fixed buffer", L"%TOLVANE_LONG%/run.exe", value + L"/run.exe"},
        {"long text before a reference", std::wstring(5000, L'a') + L"%TOLVANE_LONG%", std::wstring(5000, L'a') + value},
        {"one value near the call's limit", L"%TOLVANE_HUGE%", huge},
        {"two such values", L"%TOLVANE_HUGE%x%TOLVANE_HUGE%", huge + L"x" + huge},
        {"a value of the call's limit", L"%TOLVANE_AT_LIMIT%", HeldValue(L"TOLVANE_AT_LIMIT")},
        {"a value past the call's limit, in a short text", L"a%TOLVANE_PAST_LIMIT%b",
         L"a" + HeldValue(L"TOLVANE_PAST_LIMIT") + L"b"},
        {"a value past the call's limit, in a long text", L"%TOLVANE_PAST_LIMIT%" + plain,
         HeldValue(L"TOLVANE_PAST_LIMIT") + plain},
        {"long text, references and unknown pairs",
         L"%TOLVANE_LONG%" + plain + L"%NO_SUCH_NAME_HERE%b%TOLVANE_LONG%%%c%",
         value + plain + L"%NO_SUCH_NAME_HERE%b" + value + L"%%c%"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::wstring normalised = NormaliseText(c.text, CNamedList<CNamedValue>());
        EXPECT_EQ(normalised.size(), c.normalised.size());
        EXPECT_TRUE(normalised == c.normalised);
    }
    ::SetEnvironmentVariableW(L"TOLVANE_LONG", nullptr);
    ::SetEnvironmentVariableW(L"TOLVANE_HUGE", nullptr);
    ::SetEnvironmentVariableW(L"TOLVANE_AT_LIMIT", nullptr);
    ::SetEnvironmentVariableW(L"TOLVANE_PAST_LIMIT", nullptr);
}

TEST(Config, BoolSetting)
{
    struct Case
    {
        const char* value;
        bool expected;
        bool throws;
    } cases[] = {
        {"1", true, false}, {"+1", true, false}, {"001", true, false}, {"0", false, false},
        {"-0", false, false}, {"+000", false, false}, {"", false, true}, {"true", false, true},
        {"yes", false, true}, {" 1", false, true}, {"1 ", false, true}, {"-1", false, true},
        {"10", false, true}, {"2", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        const CTempFile file(std::string("<Config><S k='Flag' v='") + c.value + "'/></Config>");
        const CConfig config(file.Path());
        if (c.throws)
        {
            try
            {
                config.GetBoolSetting(L"flag", true);
                ADD_FAILURE() << "no error";
            }
            catch (const std::exception& e)
            {
                EXPECT_STREQ(e.what(), "bad lexical cast: source type value could not be interpreted as target");
            }
        }
        else
        {
            EXPECT_EQ(config.GetBoolSetting(L"FLAG", !c.expected), c.expected);
        }
        EXPECT_TRUE(config.GetBoolSetting(L"Absent", true));
        EXPECT_FALSE(config.GetBoolSetting(L"Absent", false));
    }
}

TEST(ConfigReader, Messages)
{
    struct Case
    {
        const char* name;
        const char* xml;
        const wchar_t* expected;  // the document, then " !" and the message of each entry left out for its fault
    } cases[] = {
        {"settings entry with three attributes", "<Config><S a='1' b='2' c='3'/></Config>", L" !Invalid Config Item"},
        {"settings entry with one attribute", "<Config><S a='1'/></Config>", L" !Invalid Config Item"},
        {"bad settings entry of another computer", "<Config Computer='$OTHER'><S a='1' b='2' c='3'/></Config>", L""},
        {"definition with three attributes", "<Defines><D a='1' b='2' c='3'/></Defines>", L" !Invalid Define Item"},
        {"definition without attributes", "<Defines><D/></Defines>", L" !Invalid Define Item"},
        {"bad definition of another computer", "<Defines Computer='$OTHER'><D/></Defines>", L""},
        {"page without name", "<CommandPage><B name='b' cmd='c'/></CommandPage>", L" !Missing command page name"},
        {"page with empty name", "<CommandPage name=''/>", L" !Missing command page name"},
        {"page of another computer without name", "<CommandPage Computer='$OTHER'/>", L" !Missing command page name"},
        {"last name attribute counts", "<CommandPage name='P' Name=''></CommandPage>", L" !Missing command page name"},
        {"button without cmd", "<CommandPage name='P'><B name='b'/></CommandPage>", L"P[] !Invalid Button data"},
        {"button without name", "<CommandPage name='P'><B cmd='c'/></CommandPage>", L"P[] !Invalid Button data"},
        {"button with empty cmd", "<CommandPage name='P'><B name='b' cmd=''/></CommandPage>", L"P[] !Invalid Button data"},
        {"later empty cmd overwrites", "<CommandPage name='P'><B name='b' cmd='c' CMD=''/></CommandPage>",
         L"P[] !Invalid Button data"},
        {"bad button of another computer", "<CommandPage name='P' Computer='$OTHER'><B/></CommandPage>", L""},
        {"bad button of this computer", "<CommandPage name='P' computer='$HOST'><B/></CommandPage>",
         L"P[] !Invalid Button data"},
        {"bad RemoveMissing, told where it stands",
         "<T><Config><S k='RemoveMissing' v='yes'/></Config><CommandPage name='P'></CommandPage></T>",
         L"P[] !bad lexical cast: source type value could not be interpreted as target"},
        {"bad RemoveMissing without a later page",
         "<T><CommandPage name='P'></CommandPage><Config><S k='RemoveMissing' v='yes'/></Config></T>",
         L"P[] !bad lexical cast: source type value could not be interpreted as target"},
        {"bad RemoveMissing, later page of another computer",
         "<T><Config><S k='RemoveMissing' v='yes'/></Config><CommandPage name='P' Computer='$OTHER'></CommandPage></T>",
         L" !bad lexical cast: source type value could not be interpreted as target"},
        // What is left out is the entry at fault alone: the rest opens as written.
        {"a button at fault among others",
         "<T><Config><S k='RemoveMissing' v='0'/></Config><CommandPage name='P'><B name='a' cmd='a'/><B name='b'/>"
         "<Space/><B cnd='c'/><B name='d' cmd='d'/></CommandPage></T>",
         L"P[a=a|-|d=d] !Invalid Button data !Invalid Button data"},
        {"a page at fault, with its entries, between two others",
         "<T><Config><S k='RemoveMissing' v='0'/></Config><CommandPage name='A'/>"
         "<CommandPage><B name='x' cmd='x'/><B/></CommandPage><CommandPage name='C'><B name='c' cmd='c'/></CommandPage></T>",
         L"A[];C[c=c] !Missing command page name"},
        {"a definition at fault, the next one used",
         "<T><Config><S k='RemoveMissing' v='0'/></Config><Defines><D n='A'/><D n='B' v='b'/></Defines>"
         "<CommandPage name='P'><B name='x' cmd='%A%%B%'/></CommandPage></T>",
         L"P[x=%A%b] !Invalid Define Item"},
        {"a setting at fault, the next one kept",
         "<T><Config><S k='RemoveMissing' v='0'/><S/><S k='Other' v='1'/></Config><CommandPage name='P'>"
         "<B name='x' cmd='x'/></CommandPage></T>",
         L"P[x=x] !Invalid Config Item"},
        {"bad RemoveMissing: the default counts",
         "<T><Config><S k='RemoveMissing' v='no'/></Config><CommandPage name='P'><B name='x' cmd='C:/nowhere/x.exe'/>"
         "</CommandPage></T>",
         L"P[] !bad lexical cast: source type value could not be interpreted as target"},
        {"bad RemoveMissing left out, so a later one counts",
         "<T><Config><S k='RemoveMissing' v='no'/><S k='removemissing' v='0'/></Config><CommandPage name='P'>"
         "<B name='x' cmd='C:/nowhere/x.exe'/></CommandPage></T>",
         L"P[x=C:\\nowhere\\x.exe] !bad lexical cast: source type value could not be interpreted as target"},
        {"a RemoveMissing after the one that counts is not looked at",
         "<T><Config><S k='RemoveMissing' v='0'/><S k='RemoveMissing' v='no'/></Config><CommandPage name='P'>"
         "<B name='x' cmd='x'/></CommandPage></T>",
         L"P[x=x]"},
        {"empty file", "", L""},
        {"no sections", "<Tolvane><Button name='b' cmd='c'/></Tolvane>", L""},
        {"only args is a button", "<CommandPage name='P'><B name='b' args='C:/x'/></CommandPage>", L"P[]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadXml(c.xml), c.expected);
    }
}

TEST(ConfigReader, MissingFile)
{
    const std::wstring path = TempFolder() + L"tolvane-no-such-file.xml";
    std::wstring expected = L"!File '";
    for (wchar_t c : path)
        expected += c;
    expected += L"' not found";
    EXPECT_EQ(LoadAndDescribe(path), expected);
    EXPECT_EQ(LoadAndDescribe(TempFolder()), L"!File '" + TempFolder() + L"' not found");
}

// Another program holding the file open, sharing it, does not keep it from being read: an
// editor may hold it to write it, or with delete access for its own rename over it.
TEST(ConfigReader, AFileAnotherProgramHoldsOpenIsRead)
{
    CTempFile file(std::string("<Tolvane><CommandPage name='Tools'><Button name='Notepad' cmd='") + kNotepad +
                   "'/></CommandPage></Tolvane>");
    struct Case
    {
        const char* name;
        DWORD access;
    } const cases[] = {
        {"held to be written", GENERIC_READ | GENERIC_WRITE},
        {"held with delete access", GENERIC_READ | DELETE},
    };
    for (const Case& c : cases)
    {
        const CHandle held(::CreateFileW(file.Path().c_str(), c.access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held) << c.name;
        EXPECT_EQ(LoadAndDescribe(file.Path()), L"Tools[Notepad=C:\\windows\\notepad.exe]") << c.name;
    }
}

TEST(ConfigReader, Documents)
{
    struct Case
    {
        const char* name;
        std::string xml;
        const wchar_t* expected;
    } cases[] = {
        {"buttons, separators and titles",
         std::string("<Tolvane><CommandPage name='Tools'><Button name='Notepad' cmd='") + kNotepad +
             "'/><Separator name='More'/><Space/><separator/><SPACE name='x'/><Other name='N2' args='" + kNotepad +
             "'/></CommandPage></Tolvane>",
         L"Tools[Notepad=C:\\windows\\notepad.exe|-More|N2=C:\\windows\\notepad.exe]"},
        {"any element name is a button, namespaces ignored",
         std::string("<t:T xmlns:t='urn:t'><t:CommandPage t:name='P'><Config name='a' cmd='") + kNotepad +
             "'/><Defines name='b' cmd='" + kNotepad + "'/></t:CommandPage></t:T>",
         L"P[a=C:\\windows\\notepad.exe|b=C:\\windows\\notepad.exe]"},
        {"sections at any depth, other elements skipped",
         "<a><b><Config><S k='RemoveMissing' v='0'/></Config></b><x name='n' cmd='c'/>"
         "<c><CommandPage name='P'><B name='b' cmd='c'/></CommandPage></c></a>",
         L"P[b=c]"},
        {"missing buttons removed, separators collapse",
         "<CommandPage name='P'><Separator name='first'/><B name='m' cmd='C:/nowhere/m.exe'/><Space/>"
         "<B name='n' cmd='C:/windows/notepad.exe'/><Space/><Space/></CommandPage>",
         L"P[-first|n=C:\\windows\\notepad.exe|-]"},
        {"page of missing buttons keeps its separators and tab",
         "<CommandPage name='P'><Space/><B name='m' cmd='C:/nowhere/m.exe'/><Space/></CommandPage>", L"P[-]"},
        {"RemoveMissing after a page does not reach it",
         "<T><CommandPage name='Before'><B name='m' cmd='C:/nowhere/m.exe'/></CommandPage>"
         "<Config><S k='RemoveMissing' v='0'/></Config>"
         "<CommandPage name='After'><B name='m' cmd='C:/nowhere/m.exe'/></CommandPage></T>",
         L"Before[];After[m=C:\\nowhere\\m.exe]"},
        {"first setting counts",
         "<T><Config><S k='RemoveMissing' v='0'/><S k='removemissing' v='1'/></Config>"
         "<Config><S k='RemoveMissing' v='1'/></Config>"
         "<CommandPage name='P'><B name='m' cmd='C:/nowhere/m.exe'/></CommandPage></T>",
         L"P[m=C:\\nowhere\\m.exe]"},
        {"definition read after a command is not used",
         "<T><Config><S k='RemoveMissing' v='0'/></Config>"
         "<CommandPage name='P'><B name='b' cmd='%Dir%/a.exe'/></CommandPage>"
         "<Defines><D n='Dir' v='C:/d'/></Defines>"
         "<CommandPage name='Q'><B name='b' cmd='%Dir%/a.exe'/></CommandPage></T>",
         L"P[b=%Dir%\\a.exe];Q[b=C:\\d\\a.exe]"},
        {"duplicate pages: the first counts with its own entries",
         "<T><Config><S k='RemoveMissing' v='0'/></Config>"
         "<CommandPage name='Tools'><B name='a' cmd='a'/></CommandPage>"
         "<CommandPage name='TOOLS'><B name='b' cmd='b'/></CommandPage>"
         "<CommandPage name='Other'/></T>",
         L"Tools[a=a];Other[]"},
        {"computer filter",
         "<T><Config><S k='RemoveMissing' v='0'/></Config>"
         "<CommandPage name='Mine' Computer='$HOST'><B name='a' cmd='a'/></CommandPage>"
         "<CommandPage name='Theirs' Computer='$OTHER'><B name='b' cmd='b'/></CommandPage>"
         "<Defines Computer='$OTHER'><D n='X' v='other'/></Defines>"
         "<Defines Computer='$HOST'><D n='X' v='mine'/></Defines>"
         "<CommandPage name='All'><B name='x' cmd='%X%'/></CommandPage></T>",
         L"Mine[a=a];All[x=mine]"},
        {"another computer's page does not take the name",
         "<T><Config><S k='RemoveMissing' v='0'/></Config>"
         "<CommandPage name='P' Computer='$OTHER'><B name='a' cmd='a'/></CommandPage>"
         "<CommandPage name='P'><B name='b' cmd='b'/></CommandPage></T>",
         L"P[b=b]"},
        {"early end tag ends the page",
         "<T><Config><S k='RemoveMissing' v='0'/></Config>"
         "<CommandPage name='P'><B name='a' cmd='a'/><CommandPage name='inner' cmd='i'></CommandPage>"
         "<B name='lost' cmd='x'/></CommandPage>"
         "<CommandPage name='Q'/></T>",
         L"P[a=a|inner=i];Q[]"},
        {"args and cmd: the later wins",
         "<T><Config><S k='RemoveMissing' v='0'/></Config><CommandPage name='P'>"
         "<B name='a' cmd='first' args='second'/><B args='first' name='b' CMD='second'/></CommandPage></T>",
         L"P[a=second|b=second]"},
        {"not well-formed: what was read stays",
         "<T><Config><S k='RemoveMissing' v='0'/></Config><CommandPage name='P'><B name='a' cmd='a'/></CommandPage>"
         "<CommandPage name='Q'><B name='b' cmd='b'/><B name='c' cmd='c'></X></CommandPage></T>",
         L"P[a=a];Q[b=b|c=c]"},
        {"captions, page names and settings are not normalised",
         "<T><Config><S k='RemoveMissing' v='0'/></Config><Defines><D n='D' v='x'/></Defines>"
         "<CommandPage name='%D%/p'><Space name='%D%/s'/><B name=\"%D%/'b\" cmd='%D%'/></CommandPage></T>",
         L"%D%/p[-%D%/s|%D%/'b=x]"},
        {"characters outside ASCII",
         "<CommandPage name='\xC3\x89t\xC3\xA9 \xE2\x82\xAC'><Space name='\xE4\xB8\xAD'/></CommandPage>",
         L"\u00C9t\u00E9 \u20AC[-\u4E2D]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadXml(c.xml), c.expected);
    }
}

// A document's entries keep their texts in the document; a copy keeps its own, whole after the
// document is gone, and an entry moved from holds nothing.
TEST(CommandItem, ACopyOutlivesItsDocument)
{
    std::vector<CCommandItem> copies;
    std::vector<std::wstring> expected;
    {
        CTempFile file("<T><Config><S k='RemoveMissing' v='0'/></Config><CommandPage name='P'>"
                       "<B name='Notepad' cmd='C:/windows/notepad.exe C:/notes.txt' dir='C:/work' icon='C:/i.ico,2'/>"
                       "<Separator name='Tools'/><B name='Site' cmd='https://example.org/'/></CommandPage></T>");
        const CConfig config(file.Path());
        for (const CCommandItem& item : config.GetPages()[0].m_items)
        {
            copies.push_back(item);
            expected.push_back(std::wstring(item.Name()) + L"|" + std::wstring(item.Command()) + L"|" +
                               std::wstring(item.Program()) + L"|" + std::wstring(item.Operand()) + L"|" +
                               std::wstring(item.Folder()) + L"|" + std::wstring(item.IconPath()) + L"|" +
                               std::wstring(item.Scheme()));
        }
    }
    // Another document of other texts takes the memory the first one gave back.
    CTempFile other("<T><CommandPage name='Q'><B name='xxxxxxxxxxxxxxxx' cmd='https://yyyyyyyyyyyyyyyyyyyyyyyyyyyy/'/>"
                    "</CommandPage></T>");
    const CConfig config(other.Path());
    std::vector<std::wstring> shown;
    for (const CCommandItem& item : copies)
        shown.push_back(std::wstring(item.Name()) + L"|" + std::wstring(item.Command()) + L"|" +
                        std::wstring(item.Program()) + L"|" + std::wstring(item.Operand()) + L"|" +
                        std::wstring(item.Folder()) + L"|" + std::wstring(item.IconPath()) + L"|" +
                        std::wstring(item.Scheme()));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(expected[0], L"Notepad|C:\\windows\\notepad.exe C:/notes.txt|C:\\windows\\notepad.exe| C:/notes.txt|C:\\work|C:\\i.ico|");
    EXPECT_EQ(copies[2].Scheme(), L"https");
    EXPECT_EQ(copies[0].IconIndex(), 2);

    CCommandItem moved = std::move(copies[0]);
    EXPECT_EQ(moved.Name(), L"Notepad");
    EXPECT_TRUE(copies[0].Name().empty() && copies[0].Command().empty() && copies[0].Operand().empty());
    copies[0] = moved;  // a copy again, into the one moved from
    EXPECT_EQ(copies[0].Command(), moved.Command());
}

TEST(ConfigReader, ReadsAsAnotherComputer)
{
    CTempFile file(WithComputer("<T><Config><S k='RemoveMissing' v='0'/></Config>"
                                "<CommandPage name='Mine' Computer='$HOST'><B name='a' cmd='a'/></CommandPage>"
                                "<Defines Computer='OFFICE-7'><D n='X' v='theirs'/></Defines>"
                                "<CommandPage name='Theirs' Computer='office-7'><B name='b' cmd='%X%'/></CommandPage></T>"));
    const CConfig config(file.Path(), L"OFFICE-7");
    EXPECT_EQ(config.GetComputerName(), L"OFFICE-7");
    EXPECT_EQ(Describe(config), L"Theirs[b=theirs]");
    ASSERT_EQ(config.GetLeftOutElements().size(), 1u);
    EXPECT_EQ(config.GetLeftOutElements()[0].computer, ComputerName());
}

TEST(ConfigReader, ButtonsKeepTheirOwnIcon)
{
    ::SetEnvironmentVariableW(L"TOLVANE_ICONS", L"D:/Icons");
    struct Case
    {
        const char* name;
        const char* icon;  // the attribute's text; null: none
        const wchar_t* path;
        int index;
    } cases[] = {
        {"an icon file", "C:\\Tools\\git.ico", L"C:\\Tools\\git.ico", 0},
        {"an environment variable and an index", "%TOLVANE_ICONS%\\tools.dll,3", L"D:\\Icons\\tools.dll", 3},
        {"a definition and a resource identifier", "%Icons%/app.exe,-101", L"C:\\Icons\\app.exe", -101},
        {"quotes and blanks around the file", "'C:/Program Files/App/app.exe' , 2", L"C:\\Program Files\\App\\app.exe", 2},
        {"a comma in a folder's name is no index", "C:/a,b/x.ico", L"C:\\a,b\\x.ico", 0},
        {"an index too large for one is part of the name", "C:/x.dll,12345678901", L"C:\\x.dll,12345678901", 0},
        {"no icon", nullptr, L"", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CTempFile file(std::string("<T><Config><S k='RemoveMissing' v='0'/></Config><Defines><D n='Icons' v='C:/Icons'/></Defines>"
                                         "<CommandPage name='P'><B name='b' cmd='c'") +
                             (c.icon ? std::string(" icon=\"") + c.icon + "\"" : std::string()) + "/></CommandPage></T>");
        const CConfig config(file.Path());
        ASSERT_EQ(config.GetPages().size(), 1u);
        const CCommandItem& item = config.GetPages()[0].m_items.at(0);
        EXPECT_EQ(item.IconPath(), c.path);
        EXPECT_EQ(item.IconIndex(), c.index);
    }
    ::SetEnvironmentVariableW(L"TOLVANE_ICONS", nullptr);
}

TEST(ConfigReader, FileBrokenOffKeepsWhatWasRead)
{
    const std::string head =
        "<?xml version='1.0'?>\n<Tolvane>\n  <Config><S k='RemoveMissing' v='0'/></Config>\n"
        "  <CommandPage name='Whole'>\n    <B name='a' cmd='a'/>\n  </CommandPage>\n"
        "  <CommandPage name='Cut'>\n    <B name='b' cmd='b'/>\n";
    struct Case
    {
        const char* name;
        std::string xml;
        const wchar_t* expected;
    } cases[] = {
        {"between entries", head, L"Whole[a=a];Cut[b=b]"},
        {"between entries, no line end", head + "    ", L"Whole[a=a];Cut[b=b]"},
        {"inside a tag", head + "    <B name='c' cm", L"Whole[a=a];Cut[b=b]"},
        {"inside an attribute value", head + "    <B name='c' cmd='C:/wi", L"Whole[a=a];Cut[b=b]"},
        {"after an end tag of an entry", head + "    <B name='c' cmd='c'></B>", L"Whole[a=a];Cut[b=b|c=c]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadXml(c.xml), c.expected);
    }
}

namespace
{
std::string ReadRepositoryFile(const char* relativePath)
{
    const char* testData = std::getenv("TOLVANE_TEST_DATA");  // tests/config in the sources
    std::ifstream in(std::string(testData ? testData : ".") + "/../../" + relativePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}

TEST(ConfigReader, ShippedExampleAndDocumentedExamplesLoad)
{
    const std::string example = ReadRepositoryFile("examples/Tolvane.xml");
    ASSERT_FALSE(example.empty());
    const CTempFile file(example);
    const CConfig config(file.Path());
    std::wstring pages;
    for (const CCommandPage& page : config.GetPages())
        pages += page.m_name + L";";
    EXPECT_EQ(pages, L"System;Editors;Folders;Web;");
    EXPECT_TRUE(config.GetReport().Empty());

    const std::string doc = ReadRepositoryFile("docs/configuration.md");
    const std::string open = "```xml\n";
    int examples = 0;
    for (size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at))
    {
        at += open.size();
        ++examples;
        const size_t end = doc.find("```", at);
        ASSERT_NE(end, std::string::npos);
        const COutcome outcome = LoadXmlOutcome(doc.substr(at, end - at));
        const std::wstring& loaded = outcome.text;
        EXPECT_FALSE(outcome.threw) << "example " << examples << ": " << std::string(loaded.begin(), loaded.end());
        EXPECT_FALSE(loaded.empty()) << "example " << examples << " shows no page";
        EXPECT_TRUE(outcome.report.Empty()) << "example " << examples << " warns";
    }
}
