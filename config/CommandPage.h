#pragma once
#include <string>
#include <vector>
#include "config/CommandItem.h"

// The most entries (buttons and separators) one page shows. A built page is one window per
// entry: Windows refuses a process past 10,000 windows, and Wine's server, whose table holds
// about 32,700 handles and two per icon button, goes down with every program on it when full.
// Other pages are built only when shown and within a budget, so one page must fit with room.
constexpr size_t kMaxEntriesPerPage = 1000;

// One page of the configuration: its tab's name and its entries, never two separators in a row.
struct CCommandPage
{
    std::wstring m_name;
    std::vector<CCommandItem> m_items;
};

inline const std::wstring& NameOf(const CCommandPage& page) { return page.m_name; }
