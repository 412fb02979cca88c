#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

// A selected part of the picture, soft-edged: how strongly each pixel is selected, 0 to
// 255. A rectangle needs no mask; a circle or an area of similar colour carries an 8-bit
// mask the size of its bounds, so a small selection of a large photo stays small.

namespace vevez::editor {

class Selection
{
public:
    Selection() = default;
    static Selection rectangle(const QRect& rect);
    // The ellipse inscribed in `rect`, its edge smoothed over one pixel.
    static Selection ellipse(const QRect& rect);
    // The pixels 4-connected to `seed` whose colour differs from the seed's by at most
    // `tolerance` in each of red, green and blue. Nothing when the seed is outside.
    static Selection similarArea(const QImage& image, const QPoint& seed, int tolerance);

    bool isEmpty() const { return mBounds.isEmpty(); }
    QRect bounds() const { return mBounds; }
    // Null for a plain rectangle.
    const QImage& mask() const { return mMask; }
    // 0..255; 0 outside.
    int coverage(int x, int y) const
    {
        if (!mBounds.contains(x, y))
            return 0;
        if (mMask.isNull())
            return 255;
        return mMask.constScanLine(y - mBounds.top())[x - mBounds.left()];
    }
    // Both selected together (the stronger coverage where they overlap).
    Selection united(const Selection& other) const;
    // Moved by `offset` (into the pixels of a layer placed elsewhere).
    Selection translated(const QPoint& offset) const
    {
        Selection s = *this;
        s.mBounds.translate(offset);
        return s;
    }
    // Cut to the picture's rectangle.
    Selection clipped(const QRect& picture) const;

private:
    QRect mBounds;
    QImage mMask; // Format_Grayscale8, mBounds.size()
};

// The magic wand's tolerance when the user has not chosen one.
inline constexpr int kDefaultWandTolerance = 32;

} // namespace vevez::editor
