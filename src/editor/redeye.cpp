#include "redeye.h"

#include <algorithm>

namespace vevez::editor {

namespace {

// Below this redness nothing changes (skin sits around 0.2, a brown iris around 0.35);
// from the upper one on the correction is whole.
constexpr double kRednessFrom = kRedEyeFrom;
constexpr double kRednessFull = 0.65;

} // namespace

double Redness(QRgb pixel)
{
    // Against the stronger of the other two, so that orange and brown, where green follows
    // red closely, do not count as red.
    const int red = qRed(pixel);
    const int others = std::max(qGreen(pixel), qBlue(pixel));
    if (red <= others)
        return 0;
    return double(red - others) / red;
}

qint64 RemoveRedEyes(QImage& image, const Selection& selection)
{
    if (image.isNull() || selection.isEmpty() ||
        (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32))
        return 0;
    const QRect area = selection.bounds() & image.rect();
    qint64 changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = line[x];
            const double redness = Redness(p);
            if (redness <= kRednessFrom)
                continue;
            const int covered = selection.coverage(x, y);
            if (covered == 0)
                continue;
            const double t =
                std::min(1.0, (redness - kRednessFrom) / (kRednessFull - kRednessFrom));
            const double weight = t * t * (3 - 2 * t) * covered / 255.0;
            const double target = (qGreen(p) + qBlue(p)) / 2.0;
            const int red = int(qRed(p) - (qRed(p) - target) * weight + 0.5);
            if (red == qRed(p))
                continue;
            line[x] = qRgba(red, qGreen(p), qBlue(p), qAlpha(p));
            ++changed;
        }
    }
    return changed;
}

} // namespace vevez::editor
