#pragma once
#include <string>
#include <utility>
#include <vector>

// Names from the configuration compare ignoring the case of A to Z only; every other
// character must match exactly.
bool EqualsIgnoreAsciiCase(const std::wstring& a, const std::wstring& b);

// A settings or definitions entry: name (key) and value.
using CNamedValue = std::pair<std::wstring, std::wstring>;
inline const std::wstring& NameOf(const CNamedValue& entry) { return entry.first; }

// Elements in the order they were added. Of several with the same name only the first counts.
template <class T>
class CNamedList
{
public:
    const T* Find(const std::wstring& name) const
    {
        for (const T& element : m_elements)
            if (EqualsIgnoreAsciiCase(NameOf(element), name))
                return &element;
        return nullptr;
    }

    // Appends the element unless one of that name is there; true when it was added.
    bool AddIfAbsent(T element)
    {
        if (Find(NameOf(element)))
            return false;
        m_elements.push_back(std::move(element));
        return true;
    }

    size_t size() const { return m_elements.size(); }
    bool empty() const { return m_elements.empty(); }
    const T& operator[](size_t index) const { return m_elements[index]; }
    typename std::vector<T>::const_iterator begin() const { return m_elements.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_elements.end(); }

private:
    std::vector<T> m_elements;
};
