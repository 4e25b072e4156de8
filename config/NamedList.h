#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include "framework/AsciiCase.h"

// Names from the configuration compare ignoring the case of A to Z only (AsciiCase::Equal);
// every other character must match exactly. A hash that agrees with that comparison: FNV-1a
// over the folded characters.
inline size_t HashIgnoreAsciiCase(const std::wstring& name)
{
    size_t hash = static_cast<size_t>(14695981039346656037ull);
    for (wchar_t c : name)
    {
        hash ^= static_cast<size_t>(AsciiCase::ToLower(c));
        hash *= static_cast<size_t>(1099511628211ull);
    }
    return hash;
}

// A settings or definitions entry: name (key) and value.
using CNamedValue = std::pair<std::wstring, std::wstring>;
inline const std::wstring& NameOf(const CNamedValue& entry) { return entry.first; }

// Elements in the order they were added. Of several with the same name only the first counts.
template <class T>
class CNamedList
{
public:
    const T* Find(const std::wstring& name) const { return Find(name, HashIgnoreAsciiCase(name)); }

    // Appends the element unless one of that name is there; true when it was added.
    bool AddIfAbsent(T element)
    {
        const size_t hash = HashIgnoreAsciiCase(NameOf(element));
        if (Find(NameOf(element), hash))
            return false;
        m_index.emplace(hash, m_elements.size());
        m_elements.push_back(std::move(element));
        return true;
    }

    size_t size() const { return m_elements.size(); }
    bool empty() const { return m_elements.empty(); }
    const T& operator[](size_t index) const { return m_elements[index]; }
    typename std::vector<T>::const_iterator begin() const { return m_elements.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_elements.end(); }

private:
    // Names are unique, so the one match found through the index is the first.
    const T* Find(const std::wstring& name, size_t hash) const
    {
        const auto range = m_index.equal_range(hash);
        for (auto entry = range.first; entry != range.second; ++entry)
            if (AsciiCase::Equal(NameOf(m_elements[entry->second]), name))
                return &m_elements[entry->second];
        return nullptr;
    }

    std::vector<T> m_elements;
    std::unordered_multimap<size_t, size_t> m_index;  // name hash -> position, so a load stays linear
};
