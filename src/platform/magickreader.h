#pragma once

#include <QImage>
#include <QString>

// The long tail of the supported-extension table (PSD, PCX, SGI, SUN, XCF, ...) through
// ImageMagick. Never used for JPEG files, nor for any format Qt or LibRaw reads. Runs
// only in the decoding helper process (helperdecode.h).

namespace vevez::platform {

// The first frame of the file (the merged picture of a layered PSD), upright, 8 bits
// per channel, read by the ImageMagick coder its extension names (never JPEG, never a
// script or document coder); null with *error set when it cannot be read so.
QImage ReadWithMagick(const QString& file, QString* error);

} // namespace vevez::platform
