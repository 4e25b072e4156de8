#pragma once
#include <string>
#include <vector>
#include "config/CommandItem.h"

// The most entries (buttons and separators) one page shows: a bound on the memory a file can
// take, far past any page a person writes. A page is one window whatever its length.
constexpr size_t kMaxEntriesPerPage = 100000;

// One page of the configuration: its tab's name and its entries, never two separators in a row.
struct CCommandPage
{
    std::wstring m_name;
    std::vector<CCommandItem> m_items;
};

inline const std::wstring& NameOf(const CCommandPage& page) { return page.m_name; }
