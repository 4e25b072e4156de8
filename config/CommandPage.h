#pragma once
#include <string>
#include <vector>
#include "config/CommandItem.h"

// One page of the configuration: its tab's name and its entries, never two separators in a row.
struct CCommandPage
{
    std::wstring m_name;
    std::vector<CCommandItem> m_items;
};

inline const std::wstring& NameOf(const CCommandPage& page) { return page.m_name; }
