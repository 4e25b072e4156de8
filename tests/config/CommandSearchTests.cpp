#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "config/CommandSearch.h"
#include "config/UseCounts.h"

namespace
{
CCommandPage Page(std::wstring name, std::vector<CCommandItem> items)
{
    return CCommandPage{std::move(name), std::move(items)};
}

// Two pages with names and commands that overlap in the ways a search must tell apart.
CNamedList<CCommandPage> Pages()
{
    CNamedList<CCommandPage> pages;
    pages.AddIfAbsent(Page(L"Tools", {
        CCommandItem(L"Registry Editor", L"C:\\Windows\\regedit.exe"),
        CCommandItem(L"Hosts file", L"C:\\Windows\\notepad.exe C:\\Windows\\System32\\drivers\\etc\\hosts"),
        CCommandItem::Separator(L"Editors"),
        CCommandItem(L"Notepad", L"C:\\Windows\\notepad.exe"),
        CCommandItem(L"Caf\u00E9 Menu", L"https://example.org/menu"),
    }));
    pages.AddIfAbsent(Page(L"Work", {
        CCommandItem(L"Rapport m\u00E9dical", L"D:\\Docs\\report.pdf"),
        CCommandItem(L"Notepad", L"C:\\Tools\\Notepad2.exe"),
        CCommandItem(L"STRASSE", L"D:\\Maps\\street.kml"),
        CCommandItem(L"Long command", L"C:\\Tools\\run.exe " + std::wstring(1200, L'x')),
    }));
    return pages;
}

std::wstring Describe(const CNamedList<CCommandPage>& pages, const std::vector<CCommandSearch::Found>& found)
{
    std::wstring text;
    for (const CCommandSearch::Found& entry : found)
    {
        if (!text.empty())
            text += L", ";
        text += pages[entry.page].m_name + L"/" + std::wstring(pages[entry.page].m_items[entry.item].Name());
    }
    return text;
}
}

TEST(CommandSearch, FoldsCaseAndLatinAccents)
{
    struct Case
    {
        const char* name;
        const wchar_t* text;
        const wchar_t* folded;
    } cases[] = {
        {"ASCII capitals", L"Registry EDITOR 2", L"registry editor 2"},
        {"accents written as one character", L"\u00C9l\u00E9phant \u00C5ngstr\u00F6m \u00D1and\u00FA \u00C7a",
         L"elephant angstrom nandu ca"},
        {"accents written as combining marks, several on one letter", L"E\u0301te\u0301 o\u0302\u0301",
         L"ete o"},
        {"stacked marks written as one character", L"Ti\u1EBFng Vi\u1EC7t", L"tieng viet"},
        {"letters with a stroke", L"\u0141\u00F3d\u017A \u00D8re \u0110or\u0111e", L"lodz ore dorde"},
        {"sharp s and ligatures become two letters", L"Stra\u00DFe \u00C6sop \u0152uvre \u0132s",
         L"strasse aesop oeuvre ijs"},
        {"letters of their own keep their shape", L"\u00DE\u00F3r \u00F0 \u014B", L"\u00FEor \u00F0 \u014B"},
        {"other scripts lower their capitals and keep their marks", L"\u0386\u039B\u03A6\u0391 \u041F\u0440\u0438",
         L"\u03AC\u03BB\u03C6\u03B1 \u043F\u0440\u0438"},
        {"a combining mark on a letter of another script stays", L"\u0438\u0306", L"\u0438\u0306"},
        {"signs of the Latin range stay", L"2\u00D73\u00F74", L"2\u00D73\u00F74"},
        {"characters beyond the basic plane pass", L"\U0001F600 A", L"\U0001F600 a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FoldForSearch(c.text), c.folded);
    }
}

TEST(CommandSearch, FindsEveryWordInNamesThenCommands)
{
    const CNamedList<CCommandPage> pages = Pages();
    const CCommandSearch search(pages);
    struct Case
    {
        const char* name;
        std::wstring typed;
        const wchar_t* found;
    } cases[] = {
        {"words inside the name's words", L"reg ed", L"Tools/Registry Editor"},
        {"words in any order and case", L"EDI rEG", L"Tools/Registry Editor"},
        {"names first, then commands, each in file order", L"notepad",
         L"Tools/Notepad, Work/Notepad, Tools/Hosts file"},
        {"words split between name and command", L"hosts notepad", L"Tools/Hosts file"},
        {"an accent typed finds the plain letter", L"caf\u00E9", L"Tools/Caf\u00E9 Menu"},
        {"the plain letter finds the accent", L"medical", L"Work/Rapport m\u00E9dical"},
        {"a sharp s typed finds ss", L"stra\u00DFe", L"Work/STRASSE"},
        {"white space around and between words", L"  \t reg   ed \r\n", L"Tools/Registry Editor"},
        {"a separator's title is not a button", L"editors", L""},
        {"characters no name or command has", L"\u2603qz", L""},
        {"white space alone", L" \t ", L""},
        {"1,000 characters in one command", std::wstring(1000, L'X'), L"Work/Long command"},
        {"1,000 characters nothing has", std::wstring(999, L'x') + L"y", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(pages, search.Find(c.typed)), c.found);
    }
}

TEST(CommandSearch, GivesPositionsWithSeparatorsCounted)
{
    const CNamedList<CCommandPage> pages = Pages();
    const CCommandSearch search(pages);
    EXPECT_EQ(search.ButtonCount(), 8u);
    const std::vector<CCommandSearch::Found> found = search.Find(L"notepad");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].page, 0u);
    EXPECT_EQ(found[0].item, 3u);  // after the separator
    EXPECT_EQ(found[1].page, 1u);
    EXPECT_EQ(found[1].item, 1u);
    EXPECT_EQ(found[2].page, 0u);
    EXPECT_EQ(found[2].item, 1u);
}

// How often buttons were started: counts that fade, their bound, and how the registry keeps them.
TEST(UseCounts, CountsFadeByHalfEveryTwoWeeksAndOrderAtAnyTime)
{
    const uint64_t a = CUseCounts::KeyOf(L"A", L"a.exe"), b = CUseCounts::KeyOf(L"B", L"b.exe");
    struct Case
    {
        const char* name;
        std::vector<double> startsOfA, startsOfB;  // days
        bool aFirst;
    } const cases[] = {
        {"more starts come first", {100, 100, 100}, {100}, true},
        {"two starts a month ago weigh less than one today", {70, 70}, {100}, false},
        {"two starts two weeks ago weigh as one today", {86, 86}, {100.0001}, false},
        {"four starts four weeks ago outweigh one today", {72, 72, 72, 72.1}, {100}, true},
    };
    for (const Case& c : cases)
    {
        CUseCounts counts;
        for (double day : c.startsOfA)
            counts.Count(a, day);
        for (double day : c.startsOfB)
            counts.Count(b, day);
        EXPECT_EQ(c.aFirst, counts.RankOf(a) > counts.RankOf(b)) << c.name;
    }
    CUseCounts counts;
    EXPECT_EQ(0, counts.RankOf(a)) << "never started";
    EXPECT_FALSE(counts.Changed());
    counts.Count(a, 100);
    EXPECT_GT(counts.RankOf(a), 0);
    EXPECT_TRUE(counts.Changed());
    EXPECT_NE(CUseCounts::KeyOf(L"ab", L"c"), CUseCounts::KeyOf(L"a", L"bc")) << "a name and a command apart";
}

TEST(UseCounts, KeepTheMostUsedWithinTheBoundAndForgetWhatHasFaded)
{
    CUseCounts counts;
    const uint64_t favourite = CUseCounts::KeyOf(L"Favourite", L"f.exe");
    counts.Count(favourite, 1000);
    counts.Count(favourite, 1000);
    for (size_t i = 0; i < CUseCounts::kMostButtons + 50; ++i)
        counts.Count(CUseCounts::KeyOf(L"B" + std::to_wstring(i), L"b.exe"), 1000 + i * 0.0001);
    EXPECT_EQ(CUseCounts::kMostButtons, counts.Size());
    EXPECT_GT(counts.RankOf(favourite), 0) << "the most used stays";
    EXPECT_EQ(0, counts.RankOf(CUseCounts::KeyOf(L"B0", L"b.exe"))) << "the least used went";

    // Read back eight weeks later, a single start has faded away; two starts have not.
    const std::vector<unsigned char> bytes = counts.ToBytes();
    const CUseCounts later = CUseCounts::FromBytes(bytes.data(), bytes.size(), 1000 + 8 * 7 - 1);
    EXPECT_EQ(counts.RankOf(favourite), later.RankOf(favourite)) << "kept as written";
    EXPECT_GT(later.RankOf(CUseCounts::KeyOf(L"B1049", L"b.exe")), 0);
    EXPECT_FALSE(later.Changed());
    const CUseCounts faded = CUseCounts::FromBytes(bytes.data(), bytes.size(), 1000 + 8 * 7 + 1);
    EXPECT_EQ(1u, faded.Size());
    EXPECT_GT(faded.RankOf(favourite), 0);
}

TEST(UseCounts, BytesThatAreNoCountsGiveNone)
{
    CUseCounts counts;
    counts.Count(CUseCounts::KeyOf(L"A", L"a.exe"), 100);
    std::vector<unsigned char> bytes = counts.ToBytes();
    ASSERT_EQ(1u, CUseCounts::FromBytes(bytes.data(), bytes.size(), 100).Size());
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
    } const cases[] = {
        {"nothing", {}},
        {"cut short", std::vector<unsigned char>(bytes.begin(), bytes.end() - 1)},
        {"a byte too many", [&] { auto more = bytes; more.push_back(0); return more; }()},
        {"another format", [&] { auto other = bytes; other[0] = 2; return other; }()},
        {"a count larger than the records", [&] { auto other = bytes; other[4] = 9; return other; }()},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(CUseCounts::FromBytes(c.bytes.data(), c.bytes.size(), 100).Empty()) << c.name;
}

TEST(CommandSearch, PutsTheMostUsedFirstInEachGroupUnlessTheFileKeepsItsOrder)
{
    const CNamedList<CCommandPage> pages = Pages();
    const CCommandSearch search(pages);
    CUseCounts counts;
    const auto start = [&](size_t page, size_t item, int times) {
        for (int i = 0; i < times; ++i)
            counts.Count(CUseCounts::KeyOf(pages[page].m_items[item]), 100);
    };
    start(1, 1, 3);  // Work/Notepad
    start(0, 1, 5);  // Tools/Hosts file, found by its command only
    start(0, 0, 1);  // Tools/Registry Editor
    struct Case
    {
        const char* name;
        const wchar_t* typed;
        bool withCounts;
        const wchar_t* found;
    } const cases[] = {
        {"file order without counts", L"notepad", false, L"Tools/Notepad, Work/Notepad, Tools/Hosts file"},
        {"the most used name first; a command stays behind every name", L"notepad", true,
         L"Work/Notepad, Tools/Notepad, Tools/Hosts file"},
        {"among names: counted by count, then the rest in file order", L"e", true,
         L"Tools/Hosts file, Work/Notepad, Tools/Registry Editor, Tools/Notepad, Tools/Caf\u00E9 Menu, "
         L"Work/Rapport m\u00E9dical, Work/STRASSE, Work/Long command"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, Describe(pages, search.Find(c.typed, c.withCounts ? &counts : nullptr))) << c.name;

    struct Order { const char* name; std::vector<CNamedValue> settings; bool fileOrder; } const orders[] = {
        {"no setting: the most used first", {}, false},
        {"file", {{L"FindOrder", L"file"}}, true},
        {"written in capitals", {{L"findorder", L"FILE"}}, true},
        {"any other value", {{L"FindOrder", L"used"}}, false},
    };
    for (const Order& order : orders)
    {
        CNamedList<CNamedValue> settings;
        for (const CNamedValue& setting : order.settings)
            settings.AddIfAbsent(setting);
        EXPECT_EQ(order.fileOrder, FindsInFileOrder(settings)) << order.name;
    }
}

TEST(CommandSearch, FoldedASliceAtATimeFindsAsFoldedAtOnce)
{
    const CNamedList<CCommandPage> pages = Pages();
    const CCommandSearch whole(pages);
    for (const size_t slice : {1u, 2u, 3u, 5u, 100u})
    {
        CCommandSearch sliced(pages, CCommandSearch::Later);
        EXPECT_FALSE(sliced.Folded());
        size_t slices = 0;
        while (!sliced.FoldSome(slice))
            ++slices;
        EXPECT_TRUE(sliced.Folded());
        EXPECT_EQ((9 + slice - 1) / slice - 1, slices) << slice << ": so many of the nine entries a slice, separators counted";
        for (const wchar_t* typed : {L"notepad", L"e", L"cafe", L"hosts notepad"})
            EXPECT_EQ(Describe(pages, whole.Find(typed)), Describe(pages, sliced.Find(typed))) << slice << ", " << typed;
    }
}
