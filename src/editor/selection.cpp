/*
 * Builds Selection values and combines them. A rectangle carries only its bounds, while ellipse
 * and similarArea fill an 8-bit mask the size of their bounds. united builds a new mask whenever
 * both sides are non-empty. united and clipped return a copy of an input when nothing changes, and
 * otherwise a mask aligned to the new bounds, so mask pixel (x, y) stands for picture pixel
 * (bounds.left()+x, bounds.top()+y).
 */
#include "selection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vevez::editor {

namespace {

// Every pixel starts unselected; a null image, as an empty size gives, is returned without a fill.
QImage EmptyMask(const QSize& size)
{
    QImage mask(size, QImage::Format_Grayscale8);
    if (!mask.isNull())
        mask.fill(0);
    return mask;
}

// Alpha is not compared, so pixels that differ only in transparency count as alike.
bool Similar(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

Selection Selection::rectangle(const QRect& rect)
{
    Selection s;
    // normalized() turns a rectangle dragged up or left into one with positive width and height.
    s.mBounds = rect.normalized();
    return s;
}

Selection Selection::ellipse(const QRect& rect)
{
    Selection s;
    const QRect r = rect.normalized();
    if (r.isEmpty())
        return s;
    s.mBounds = r;
    s.mMask = EmptyMask(r.size());
    const double cx = r.width() / 2.0, cy = r.height() / 2.0;
    const double rx = std::max(0.5, r.width() / 2.0), ry = std::max(0.5, r.height() / 2.0);
    const double scale = std::min(rx, ry); // distances in pixels along the shorter axis
    for (int y = 0; y < r.height(); ++y) {
        uchar* line = s.mMask.scanLine(y);
        const double dy = (y + 0.5 - cy) / ry;
        for (int x = 0; x < r.width(); ++x) {
            const double dx = (x + 0.5 - cx) / rx;
            // Signed distance to the edge, roughly in pixels; a one-pixel ramp across it.
            const double inside = (1.0 - std::sqrt(dx * dx + dy * dy)) * scale + 0.5;
            line[x] = uchar(std::clamp(inside, 0.0, 1.0) * 255 + 0.5);
        }
    }
    return s;
}

Selection Selection::similarArea(const QImage& image, const QPoint& seed, int tolerance)
{
    Selection s;
    if (!image.rect().contains(seed))
        return s;
    // Other formats are converted once, so that each row below can be read as 32-bit QRgb values.
    const QImage source =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
            ? image
            : image.convertToFormat(QImage::Format_ARGB32);
    const int w = source.width(), h = source.height();
    const QRgb target = source.pixel(seed);
    // One byte per image pixel marks the filled spots; it holds 0 or 255, so rows can be copied
    // straight into the mask.
    std::vector<uchar> filled(size_t(w) * size_t(h), 0);
    int left = seed.x(), right = seed.x(), top = seed.y(), bottom = seed.y();
    // Scan-line fill: each popped point grows to its whole run, and the rows above and
    // below are searched for new runs along it.
    std::vector<QPoint> stack{seed};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(p.y()));
        uchar* done = filled.data() + size_t(p.y()) * size_t(w);
        // A point can be pushed twice or be covered by a neighbouring run after it was pushed, so
        // it is checked again here.
        if (done[p.x()] || !Similar(line[p.x()], target, tolerance))
            continue;
        int x0 = p.x(), x1 = p.x();
        while (x0 > 0 && !done[x0 - 1] && Similar(line[x0 - 1], target, tolerance))
            --x0;
        while (x1 + 1 < w && !done[x1 + 1] && Similar(line[x1 + 1], target, tolerance))
            ++x1;
        std::fill(done + x0, done + x1 + 1, uchar(255));
        left = std::min(left, x0);
        right = std::max(right, x1);
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
        // Only the first pixel of each stretch of open pixels in the neighbouring row is pushed,
        // and that run is widened in full when it is popped.
        for (const int ny : {p.y() - 1, p.y() + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const auto* next = reinterpret_cast<const QRgb*>(source.constScanLine(ny));
            const uchar* nextDone = filled.data() + size_t(ny) * size_t(w);
            bool inRun = false;
            for (int x = x0; x <= x1; ++x) {
                const bool open = !nextDone[x] && Similar(next[x], target, tolerance);
                if (open && !inRun)
                    stack.emplace_back(x, ny);
                inRun = open;
            }
        }
    }
    // Only the bounding box of the filled pixels is kept, so the mask grows with the area found
    // and not with the photo.
    s.mBounds = QRect(QPoint(left, top), QPoint(right, bottom));
    s.mMask = EmptyMask(s.mBounds.size());
    // Each mask row is copied from the fill buffer starting at column left.
    for (int y = top; y <= bottom; ++y)
        std::copy_n(filled.data() + size_t(y) * size_t(w) + left, s.mBounds.width(),
                    s.mMask.scanLine(y - top));
    return s;
}

Selection Selection::united(const Selection& other) const
{
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    Selection s;
    s.mBounds = mBounds | other.mBounds;
    s.mMask = EmptyMask(s.mBounds.size());
    // Each pixel of the joined box takes the larger coverage, and pixels outside both shapes stay
    // 0, such as the corners between two distant rectangles.
    for (int y = 0; y < s.mBounds.height(); ++y) {
        uchar* line = s.mMask.scanLine(y);
        const int py = y + s.mBounds.top();
        for (int x = 0; x < s.mBounds.width(); ++x) {
            const int px = x + s.mBounds.left();
            line[x] = uchar(std::max(coverage(px, py), other.coverage(px, py)));
        }
    }
    return s;
}

Selection Selection::clipped(const QRect& picture) const
{
    const QRect kept = mBounds & picture;
    // When nothing is cut off, the same selection is returned with its mask.
    if (kept == mBounds)
        return *this;
    Selection s;
    if (kept.isEmpty())
        return s;
    s.mBounds = kept;
    // A masked selection keeps only the part of its mask under kept, shifted into the mask's own
    // coordinates: bounds starting at x = -5 and clipped to the picture keep mask columns from 5
    // on.
    if (!mMask.isNull())
        s.mMask = mMask.copy(kept.translated(-mBounds.topLeft()));
    return s;
}

} // namespace vevez::editor
