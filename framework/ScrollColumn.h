#pragma once

// A column of items taller than the window that shows it, scrolled by whole pixels: where it
// stands, how far it may go, wheel motion that adds up, and bringing one span into view. Only
// the arithmetic: the window moves its own pixels and its own scroll bar.
class CScrollColumn
{
public:
    // The column's height, margins included, and the height of the window showing it. The
    // position is clamped to what they leave.
    void SetExtent(int extent);
    void SetViewHeight(int height);

    int Position() const { return m_position; }
    int Extent() const { return m_extent; }
    int ViewHeight() const { return m_viewHeight; }
    // The furthest position: the column's end at the view's bottom, or 0 when it fits.
    int LastPosition() const;
    bool Fits() const { return m_extent <= m_viewHeight; }

    // Moves to `position`, clamped; false when the position stays as it was.
    bool ScrollTo(int position);
    // A wheel turn of `delta` (WHEEL_DELTA a notch) at `pixelsPerNotch`: fine-grained wheels
    // send fractions of a notch, which add up until they are worth a pixel. Down is negative.
    bool Wheel(int delta, int pixelsPerNotch);
    // Scrolls the least that shows the span from `top` to `bottom` with `margin` around it.
    bool ScrollIntoView(int top, int bottom, int margin);
    // Drops the part of a wheel turn not yet used (a notch's worth of pixels has changed).
    void ForgetWheel() { m_wheelRest = 0; }

private:
    int m_extent = 0;
    int m_viewHeight = 0;
    int m_position = 0;
    int m_wheelRest = 0;  // wheel motion not yet worth a pixel, in WHEEL_DELTA parts
};
