#include "config/CommandSearch.h"
#include <windows.h>
#include <algorithm>
#include <bitset>
#include <memory>
#include <string_view>
#include "config/UseCounts.h"
#include "framework/Characters.h"

namespace
{
// The plain letters of the Latin letters with accents, two cells a character: a blank cell
// keeps the character (after lower-casing). Letters whose plain form is no ASCII letter, and
// letters of their own (þ, ð, ŋ, ə), keep theirs.
const wchar_t kLatinFolds[] =
    // U+00C0 to U+024F
    L"a a a a a a aec e e e e i i i i "  // 00C0
    L"  n o o o o o   o u u u u y   ss"  // 00D0
    L"a a a a a a aec e e e e i i i i "  // 00E0
    L"  n o o o o o   o u u u u y   y "  // 00F0
    L"a a a a a a c c c c c c c c d d "  // 0100
    L"d d e e e e e e e e e e g g g g "  // 0110
    L"g g g g h h h h i i i i i i i i "  // 0120
    L"i   ijijj j k k   l l l l l l l "  // 0130
    L"l l l n n n n n n       o o o o "  // 0140
    L"o o oeoer r r r r r s s s s s s "  // 0150
    L"s s t t t t t t u u u u u u u u "  // 0160
    L"u u u u w w y y y z z z z z z s "  // 0170
    L"b b b b       c c   d d d       "  // 0180
    L"  f f g       i k k l     n n o "  // 0190
    L"o o     p p           t t t t u "  // 01A0
    L"u   v y y z z                   "  // 01B0
    L"        dzdzdzljljljnjnjnja a i "  // 01C0
    L"i o o u u u u u u u u u u   a a "  // 01D0
    L"a a     g g g g k k o o o o     "  // 01E0
    L"j dzdzdzg g     n n a a     o o "  // 01F0
    L"a a a a e e e e i i i i o o o o "  // 0200
    L"r r r r u u u u s s t t     h h "  // 0210
    L"n d     z z a a e e o o o o o o "  // 0220
    L"o o y y l n t       a c c l t s "  // 0230
    L"z     b     e e j j   q r r y y "  // 0240
    // U+1E00 to U+1EFF
    L"a a b b b b b b c c d d d d d d "  // 1E00
    L"d d d d e e e e e e e e e e f f "  // 1E10
    L"g g h h h h h h h h h h i i i i "  // 1E20
    L"k k k k k k l l l l l l l l m m "  // 1E30
    L"m m m m n n n n n n n n o o o o "  // 1E40
    L"o o o o p p p p r r r r r r r r "  // 1E50
    L"s s s s s s s s s s t t t t t t "  // 1E60
    L"t t u u u u u u u u u u v v v v "  // 1E70
    L"w w w w w w w w w w x x x x y y "  // 1E80
    L"z z z z z z h t w y a s     ss  "  // 1E90
    L"a a a a a a a a a a a a a a a a "  // 1EA0
    L"a a a a a a a a e e e e e e e e "  // 1EB0
    L"e e e e e e e e i i i i o o o o "  // 1EC0
    L"o o o o o o o o o o o o o o o o "  // 1ED0
    L"o o o o u u u u u u u u u u u u "  // 1EE0
    L"u u y y y y y y y y         y y "  // 1EF0
    ;

constexpr wchar_t kFirstRange = 0x00C0;
constexpr wchar_t kLastRange = 0x024F;
constexpr wchar_t kFirstExtended = 0x1E00;
constexpr wchar_t kLastExtended = 0x1EFF;
constexpr size_t kExtendedCells = kLastRange - kFirstRange + 1;
static_assert(sizeof(kLatinFolds) / sizeof(wchar_t) == 2 * (kExtendedCells + (kLastExtended - kFirstExtended + 1)) + 1,
              "one cell for every character of both ranges");

// The table's two characters for `c`, or null when it is no Latin letter of the table.
const wchar_t* LatinCell(wchar_t c)
{
    if (c >= kFirstRange && c <= kLastRange)
        return kLatinFolds + 2 * (c - kFirstRange);
    if (c >= kFirstExtended && c <= kLastExtended)
        return kLatinFolds + 2 * (kExtendedCells + (c - kFirstExtended));
    return nullptr;
}

bool IsCombiningMark(wchar_t c)
{
    return c >= 0x0300 && c <= 0x036F;
}

// Appends the folded form of `text` to `out`.
void FoldInto(std::wstring_view text, std::wstring& out)
{
    bool plain = true;
    for (wchar_t c : text)
        plain = plain && c < 0x80;
    std::wstring lowered;
    if (!plain)
    {
        // Other scripts' capitals by the system's own table, the same on every computer.
        lowered.assign(text);
        const int length = static_cast<int>(lowered.size());
        if (::LCMapStringW(LOCALE_INVARIANT, LCMAP_LOWERCASE, text.data(), length, &lowered[0], length) == length)
            text = lowered;
    }
    out.reserve(out.size() + text.size());
    bool afterLatin = false;  // a combining mark here is a Latin letter's accent
    for (wchar_t c : text)
    {
        if (c < 0x80)
        {
            const wchar_t lower = (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
            out += lower;
            afterLatin = lower >= L'a' && lower <= L'z';
        }
        else if (const wchar_t* cell = LatinCell(c))
        {
            if (cell[0] == L' ')
                out += c;
            else
                out += cell[0];
            if (cell[1] != L' ')
                out += cell[1];
            afterLatin = true;
        }
        else if (IsCombiningMark(c) && afterLatin)
        {
            // Dropped, as is every further mark on the same letter.
        }
        else
        {
            out += c;
            afterLatin = false;
        }
    }
}

std::vector<std::wstring> WordsOf(const std::wstring& typed)
{
    const std::wstring folded = FoldForSearch(typed);
    std::vector<std::wstring> words;
    size_t at = 0;
    while (at < folded.size())
    {
        while (at < folded.size() && IsBlank(folded[at]))
            ++at;
        size_t end = at;
        while (end < folded.size() && !IsBlank(folded[end]))
            ++end;
        if (end > at)
            words.push_back(folded.substr(at, end - at));
        at = end;
    }
    return words;
}
}

std::wstring FoldForSearch(const std::wstring& text)
{
    std::wstring folded;
    FoldInto(text, folded);
    return folded;
}

CCommandSearch::CCommandSearch(const CNamedList<CCommandPage>& pages) : CCommandSearch(pages, Later)
{
    FoldSome(static_cast<size_t>(-1));
}

CCommandSearch::CCommandSearch(const CNamedList<CCommandPage>& pages, LaterTag) : m_pages(&pages)
{
}

bool CCommandSearch::FoldSome(size_t entries)
{
    const CNamedList<CCommandPage>& pages = *m_pages;
    for (; m_page < pages.size() && entries > 0; ++m_page, m_item = 0)
    {
        const std::vector<CCommandItem>& items = pages[m_page].m_items;
        for (; m_item < items.size() && entries > 0; ++m_item, --entries)
        {
            const CCommandItem& entry = items[m_item];
            if (entry.m_kind == SeparatorItem)
                continue;
            Button button{{m_page, m_item}, m_text.size(), 0, 0, 0, CUseCounts::KeyOf(entry)};
            FoldInto(entry.Name(), m_text);
            button.nameLength = m_text.size() - button.name;
            button.command = m_text.size();
            FoldInto(entry.Command(), m_text);
            button.commandLength = m_text.size() - button.command;
            m_buttons.push_back(button);
        }
        // Stopped within the page: its place is kept for the next slice.
        if (m_item < items.size())
            break;
    }
    m_folded = m_page >= pages.size();
    return m_folded;
}

namespace
{
// The buttons of one group as found, the counted ones first, most used first, each kind in file
// order: few are counted, so only those are sorted.
class COrderedGroup
{
public:
    COrderedGroup(const CUseCounts* counts, const std::bitset<65536>* counted) : m_counts(counts), m_counted(counted) {}

    void Add(const CCommandSearch::Found& found, uint64_t key)
    {
        const double rank = m_counted && m_counted->test(key & 0xFFFF) ? m_counts->RankOf(key) : 0;
        if (rank != 0)
            m_ranked.push_back({rank, found});
        else
            m_plain.push_back(found);
    }
    void AppendTo(std::vector<CCommandSearch::Found>& out)
    {
        std::stable_sort(m_ranked.begin(), m_ranked.end(),
                         [](const Ranked& a, const Ranked& b) { return a.rank > b.rank; });
        for (const Ranked& ranked : m_ranked)
            out.push_back(ranked.found);
        out.insert(out.end(), m_plain.begin(), m_plain.end());
    }

private:
    struct Ranked
    {
        double rank;
        CCommandSearch::Found found;
    };
    const CUseCounts* m_counts;
    const std::bitset<65536>* m_counted;
    std::vector<Ranked> m_ranked;
    std::vector<CCommandSearch::Found> m_plain;
};
}

std::vector<CCommandSearch::Found> CCommandSearch::Find(const std::wstring& typed, const CUseCounts* counts) const
{
    std::vector<Found> found;
    const std::vector<std::wstring> words = WordsOf(typed);
    if (words.empty())
        return found;
    // Which buttons may be counted, by a few bits of their keys: most found buttons never are,
    // and are told apart without a look-up.
    std::unique_ptr<std::bitset<65536>> counted;
    if (counts && !counts->Empty())
    {
        counted = std::make_unique<std::bitset<65536>>();
        for (const auto& entry : counts->Ranks())
            counted->set(entry.first & 0xFFFF);
    }
    COrderedGroup byName(counts, counted.get());
    COrderedGroup byCommand(counts, counted.get());
    const std::wstring_view text(m_text);
    for (const Button& button : m_buttons)
    {
        const std::wstring_view name = text.substr(button.name, button.nameLength);
        const std::wstring_view command = text.substr(button.command, button.commandLength);
        bool inName = true;
        bool inEither = true;
        for (const std::wstring& word : words)
        {
            if (name.find(word) != std::wstring_view::npos)
                continue;
            inName = false;
            if (command.find(word) == std::wstring_view::npos)
            {
                inEither = false;
                break;
            }
        }
        if (inName)
            byName.Add(button.position, button.key);
        else if (inEither)
            byCommand.Add(button.position, button.key);
    }
    byName.AppendTo(found);
    byCommand.AppendTo(found);
    return found;
}
