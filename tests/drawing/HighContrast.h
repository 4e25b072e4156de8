#pragma once
// High contrast as the drawing resources see it, on for the life of the object; the system's
// setting (off under Wine) again afterwards.
#include "drawing/DrawingResources.h"

class CHighContrastOn
{
public:
    CHighContrastOn()
    {
        CDrawingResources::SetHighContrastQuery([] { return on; });
        on = true;
        CDrawingResources::Instance().Refresh();
    }
    ~CHighContrastOn()
    {
        CDrawingResources::SetHighContrastQuery(nullptr);
        CDrawingResources::Instance().Refresh();
    }
    CHighContrastOn(const CHighContrastOn&) = delete;
    CHighContrastOn& operator=(const CHighContrastOn&) = delete;

    // What the query answers: the test turns it off and on as a user would.
    static inline bool on = true;
};
