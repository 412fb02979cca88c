/*
 * Size and format helpers for delivered pictures: fitting into a square box, undoing EXIF
 * orientation, comparing aspect ratios regardless of orientation, and reducing deep formats to 8
 * bits per channel.
 */
#include "imageutil.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace vevez::platform {

// Only shrinks: 4000x3000 in box 160 scales by 0.04 to 160x120. A box below 1 or an empty size is
// returned as is. The floor of 1 turns 10000x1 in box 100 into 100x1, and the min with box absorbs
// rounding past the box.
QSize FittedSize(const QSize& size, int box)
{
    if (box < 1 || size.isEmpty())
        return size;
    const int longSide = std::max(size.width(), size.height());
    if (longSide <= box)
        return size;
    const double scale = double(box) / longSide;
    const int w = std::max(1, int(std::lround(size.width() * scale)));
    const int h = std::max(1, int(std::lround(size.height() * scale)));
    return {std::min(w, box), std::min(h, box)};
}

QImage FitIntoBox(const QImage& image, int box)
{
    const QSize target = FittedSize(image.size(), box);
    // Null images and those already fitting are returned without scaling.
    if (image.isNull() || target == image.size())
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage ApplyExifOrientation(const QImage& image, int orientation)
{
    // Orientations 2 to 8 are undone; 1, 0 and any other value leave the image unchanged. For 5
    // and 7 the quarter turn followed by a horizontal mirror gives the transposes.
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.transformed(QTransform().rotate(-90)).mirrored(true, false);
    case 8:
        return image.transformed(QTransform().rotate(-90));
    default:
        return image;
    }
}

bool SameShape(const QSize& a, const QSize& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Long side over short side, so orientation does not matter: 160x120 and 3000x4000 both give
    // 1.333. They match when within 3% of b's ratio; empty sizes never match.
    const double ra = double(std::max(a.width(), a.height())) / std::min(a.width(), a.height());
    const double rb = double(std::max(b.width(), b.height())) / std::min(b.width(), b.height());
    return std::abs(ra - rb) <= 0.03 * rb;
}

QImage ToDisplayFormat(QImage image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale16:
        return image.convertToFormat(QImage::Format_Grayscale8);
    case QImage::Format_RGBX64:
    case QImage::Format_BGR30:
    case QImage::Format_RGB30:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBX32FPx4:
        return image.convertToFormat(QImage::Format_RGB32);
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_A2RGB30_Premultiplied:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        // Formats with alpha become ARGB32; 8-bit and other formats not listed are returned
        // unchanged.
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                             : QImage::Format_RGB32);
    default:
        return image;
    }
}

} // namespace vevez::platform
