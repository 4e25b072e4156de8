#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "framework/BufferedPaint.h"
#include "framework/Dpi.h"
#include "framework/Handles.h"

class CConfig;
class CNoPagesAccessible;

// What the page area shows for a file without pages (empty, a declaration alone, sections
// only, or pages for other computers alone): what is missing, a line of the file that makes a
// page, and how to open the file. Screen readers see its paragraphs as texts, in order.
class CNoPagesNote : public CBufferedPaintWindowImpl<CNoPagesNote>
{
public:
    CNoPagesNote();
    ~CNoPagesNote() override;
    CNoPagesNote(const CNoPagesNote&) = delete;
    CNoPagesNote& operator=(const CNoPagesNote&) = delete;

    // The note's window, hidden, over `area` of `parent`; null when it cannot be made.
    HWND Create(HWND parent, const RECT& area);
    // What it says of `document`, which has no pages: read here, not kept.
    void SetDocument(const CConfig& document);

    // Its paragraphs, in order; the line of the file is one of them.
    const std::vector<std::wstring>& GetParagraphs() const { return m_paragraphs; }
    // Where paragraph `index` is drawn, in client coordinates.
    RECT ParagraphRect(size_t index) const;

    BEGIN_MSG_MAP(CNoPagesNote)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(kDpiChangedAfterParent, OnSize)
        MESSAGE_HANDLER(WM_GETOBJECT, OnGetObject)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        CHAIN_MSG_MAP(CBufferedPaintWindowImpl<CNoPagesNote>)
    END_MSG_MAP()

    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnGetObject(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);

    void DoPaint(HDC dc, const RECT& rect);

private:
    // The paragraphs' rectangles as they are drawn in `dc`.
    std::vector<RECT> Measure(HDC dc) const;
    HFONT FontOf(size_t index) const;

    std::vector<std::wstring> m_paragraphs;
    // Handed out to screen readers, made on their first request; cut off from the note when it
    // goes, as readers may hold it longer.
    CComPtr<CNoPagesAccessible> m_accessible;
};
