#pragma once

#include <QImage>
#include <QSize>

// Small picture helpers shared by the readers of this folder.

namespace vevez::platform {

// The size a picture of the given size takes inside a square box of side `box`,
// keeping its aspect; pictures that already fit keep their size (never enlarged).
QSize FittedSize(const QSize& size, int box);

// Shrinks the picture into the box (smooth), when it does not fit already.
QImage FitIntoBox(const QImage& image, int box);

// Turns a picture upright by an EXIF orientation value (1 to 8; others leave it).
QImage ApplyExifOrientation(const QImage& image, int orientation);

// Whether an embedded picture shows the same frame as the photo (aspect within 3 %, in
// either orientation). Cameras that letterbox a 4:3 thumbnail of a 3:2 photo would
// otherwise put black bars in the cell.
bool SameShape(const QSize& a, const QSize& b);

// Formats the rest of the program may not expect (16 bits per channel, floating
// point, 10-bit) converted to 8 bits per channel, keeping alpha where there is some.
QImage ToDisplayFormat(QImage image);

} // namespace vevez::platform
