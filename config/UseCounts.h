#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "config/NamedList.h"

class CCommandItem;

// How often each button of one file was started lately: every start counts one, and a count
// halves for every two weeks without use, so that what is used now comes before what was used
// a lot long ago. A button is known by its name and its command together: it keeps its count
// when it moves in the file or to another page, and starts afresh when either changes. At most
// kMostButtons are kept, the least used going first, and a count that has faded below
// kFadedCount is forgotten.
class CUseCounts
{
public:
    static constexpr size_t kMostButtons = 1000;
    static constexpr double kHalfLifeDays = 14.0;
    static constexpr double kFadedCount = 1.0 / 16;

    // What a button is counted under.
    static uint64_t KeyOf(std::wstring_view name, std::wstring_view command);
    static uint64_t KeyOf(const CCommandItem& item);
    // The time counts are kept in: days since 1601, from the system's clock.
    static double Now();

    // One more start of the button, at `now`.
    void Count(uint64_t key, double now);
    // A number that orders buttons as their counts do, at any moment: higher is used more;
    // 0 for a button not counted.
    double RankOf(uint64_t key) const;
    bool Empty() const { return m_ranks.empty(); }
    size_t Size() const { return m_ranks.size(); }
    // Every counted button and its rank.
    const std::unordered_map<uint64_t, double>& Ranks() const { return m_ranks; }
    // Whether a start was counted since the counts were made or read.
    bool Changed() const { return m_changed; }
    // When a start was last counted, in the days of Now(); 0 for none.
    double LastCounted() const { return m_lastCounted; }

    // The counts as the registry keeps them, and back; bytes that are not such counts give
    // none, and what has faded by `now` is forgotten.
    std::vector<unsigned char> ToBytes() const;
    static CUseCounts FromBytes(const unsigned char* bytes, size_t size, double now);

private:
    void Forget(double now);

    // Kept as log2(count) + days / kHalfLifeDays: one number that compares alike at any time.
    std::unordered_map<uint64_t, double> m_ranks;
    double m_lastCounted = 0;
    bool m_changed = false;
};

// The order buttons found by typing come in, from the setting FindOrder: "file" keeps the
// order of the file; anything else, or no setting, puts the most used first.
bool FindsInFileOrder(const CNamedList<CNamedValue>& settings);
