#include "config/UseCounts.h"
#include <windows.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "config/CommandItem.h"
#include "framework/AsciiCase.h"

namespace
{
// What the registry keeps: a header, then one record a button, little-endian as the machine.
constexpr uint32_t kFormat = 1;
struct Header
{
    uint32_t format;
    uint32_t count;
    double lastCounted;
};
struct Record
{
    uint64_t key;
    double rank;
};
static_assert(sizeof(Header) == 16 && sizeof(Record) == 16, "records as the registry keeps them");

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

// A text's characters four at a time, then its length: the key of a button must never change
// between versions, since the registry keeps it.
uint64_t Mix(uint64_t hash, std::wstring_view text)
{
    const wchar_t* at = text.data();
    size_t left = text.size();
    for (; left >= 4; left -= 4, at += 4)
    {
        uint64_t chunk = 0;
        for (int i = 0; i < 4; ++i)
            chunk |= static_cast<uint64_t>(static_cast<uint16_t>(at[i])) << (16 * i);
        hash = (hash ^ chunk) * kMultiplier;
        hash ^= hash >> 29;
    }
    uint64_t tail = 0;
    for (size_t i = 0; i < left; ++i)
        tail |= static_cast<uint64_t>(static_cast<uint16_t>(at[i])) << (16 * i);
    hash = (hash ^ tail ^ (static_cast<uint64_t>(text.size()) << 48)) * kMultiplier;
    return hash ^ (hash >> 31);
}
}

uint64_t CUseCounts::KeyOf(std::wstring_view name, std::wstring_view command)
{
    uint64_t hash = Mix(0x6A09E667F3BCC908ull, name);
    hash = Mix(hash, command);
    // The last mix spreads every bit, so that a few bits of the key tell buttons apart.
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    return hash;
}

uint64_t CUseCounts::KeyOf(const CCommandItem& item)
{
    return KeyOf(item.Name(), item.Command());
}

double CUseCounts::Now()
{
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<double>(ticks) / (10000000.0 * 60 * 60 * 24);
}

void CUseCounts::Count(uint64_t key, double now)
{
    double& rank = m_ranks[key];
    const double before = rank != 0 ? std::exp2(rank - now / kHalfLifeDays) : 0;
    rank = std::log2(before + 1) + now / kHalfLifeDays;
    m_lastCounted = std::max(m_lastCounted, now);
    m_changed = true;
    Forget(now);
}

double CUseCounts::RankOf(uint64_t key) const
{
    const auto found = m_ranks.find(key);
    return found == m_ranks.end() ? 0 : found->second;
}

void CUseCounts::Forget(double now)
{
    const double faded = std::log2(kFadedCount) + now / kHalfLifeDays;
    for (auto it = m_ranks.begin(); it != m_ranks.end();)
        it = it->second < faded ? m_ranks.erase(it) : std::next(it);
    if (m_ranks.size() <= kMostButtons)
        return;
    std::vector<double> ranks;
    ranks.reserve(m_ranks.size());
    for (const auto& entry : m_ranks)
        ranks.push_back(entry.second);
    // The least used go.
    std::nth_element(ranks.begin(), ranks.end() - kMostButtons, ranks.end());
    const double kept = *(ranks.end() - kMostButtons);
    for (auto it = m_ranks.begin(); it != m_ranks.end();)
        it = it->second < kept ? m_ranks.erase(it) : std::next(it);
    for (auto it = m_ranks.begin(); m_ranks.size() > kMostButtons && it != m_ranks.end();)
        it = it->second == kept ? m_ranks.erase(it) : std::next(it);
}

std::vector<unsigned char> CUseCounts::ToBytes() const
{
    const Header header{kFormat, static_cast<uint32_t>(m_ranks.size()), m_lastCounted};
    std::vector<unsigned char> bytes(sizeof(Header) + m_ranks.size() * sizeof(Record));
    std::memcpy(bytes.data(), &header, sizeof(header));
    size_t at = sizeof(Header);
    for (const auto& entry : m_ranks)
    {
        const Record record{entry.first, entry.second};
        std::memcpy(bytes.data() + at, &record, sizeof(record));
        at += sizeof(Record);
    }
    return bytes;
}

CUseCounts CUseCounts::FromBytes(const unsigned char* bytes, size_t size, double now)
{
    CUseCounts counts;
    Header header{};
    if (!bytes || size < sizeof(Header))
        return counts;
    std::memcpy(&header, bytes, sizeof(header));
    if (header.format != kFormat || size != sizeof(Header) + static_cast<size_t>(header.count) * sizeof(Record) ||
        !std::isfinite(header.lastCounted))
        return counts;
    for (size_t i = 0; i < header.count; ++i)
    {
        Record record{};
        std::memcpy(&record, bytes + sizeof(Header) + i * sizeof(Record), sizeof(record));
        if (std::isfinite(record.rank) && record.rank != 0)
            counts.m_ranks[record.key] = std::max(counts.m_ranks[record.key], record.rank);
    }
    counts.m_lastCounted = header.lastCounted;
    counts.Forget(now);
    return counts;
}

bool FindsInFileOrder(const CNamedList<CNamedValue>& settings)
{
    const CNamedValue* order = settings.Find(L"FindOrder");
    return order && AsciiCase::Equal(order->second, L"file");
}
