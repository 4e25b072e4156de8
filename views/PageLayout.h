#pragma once
#include <windows.h>
#include <vector>
#include "config/CommandItem.h"

// Where a page's entries stand: one column from the top, a button 70 pixels high every 73, a
// separator as high as its caption (5 pixels without one), 15 pixels in from the left and as
// wide as the page less 30, with 5 pixels above the first entry and below the last. Measured
// at a DPI; positions are the column's, from its top, in 32 bits.
class CPageLayout
{
public:
    static const size_t kNone = static_cast<size_t>(-1);

    // Lays out entries of these kinds, in page order, at `dpi`.
    void Lay(const std::vector<const CCommandItem*>& entries, UINT dpi);
    // The DPI the entries were laid out at.
    UINT Dpi() const { return m_dpi; }

    // The column's height with its margins; 0 without entries.
    int Extent() const { return m_extent; }
    size_t EntryCount() const { return m_rows.size(); }
    // The buttons are the entries that are no separators.
    size_t ButtonCount() const { return m_buttons.size(); }
    size_t EntryOf(size_t button) const { return m_buttons.at(button); }
    bool IsButton(size_t entry) const { return m_rows.at(entry).button != kNone; }
    size_t ButtonOf(size_t entry) const { return m_rows.at(entry).button; }

    // An entry's rectangle in a page `width` wide whose column is scrolled by `position`.
    RECT EntryRect(size_t entry, int width, int position) const;
    RECT ButtonRect(size_t button, int width, int position) const { return EntryRect(EntryOf(button), width, position); }
    // The entry, or the button, at a point of such a page; kNone where there is none.
    size_t EntryAt(POINT point, int width, int position) const;
    size_t ButtonAt(POINT point, int width, int position) const;
    // The first entry whose row reaches below column position `y`.
    size_t FirstEntryBelow(int y) const;
    // The column span of a button, for scrolling it into view.
    int Top(size_t button) const { return m_rows[EntryOf(button)].top; }
    int Bottom(size_t button) const { return Top(button) + m_rows[EntryOf(button)].height; }
    // The room kept around a button scrolled into view.
    int Margin() const { return m_margin; }
    // The button `height` pixels of column from `from` in `direction` (1 down, -1 up), and at
    // least the next one: where Page Down and Page Up go.
    size_t PageFrom(size_t from, int direction, int height) const;

private:
    struct Row
    {
        int top;
        int height;
        size_t button;  // its button, or kNone for a separator
    };

    std::vector<Row> m_rows;
    std::vector<size_t> m_buttons;  // the entries that are buttons
    int m_extent = 0;
    UINT m_dpi = 96;
    int m_left = 15;
    int m_margins = 30;
    int m_margin = 5;
};
