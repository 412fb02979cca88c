#pragma once

#include <QImage>
#include <QString>

// The long tail of the supported-extension table (PSD, PCX, SGI, SUN, XCF, ...) through
// ImageMagick. Never used for JPEG files.

namespace vevez::platform {

// The first frame of the file (the merged picture of a layered PSD), upright, 8 bits
// per channel; null with *error set when ImageMagick cannot read it.
QImage ReadWithMagick(const QString& file, QString* error);

} // namespace vevez::platform
