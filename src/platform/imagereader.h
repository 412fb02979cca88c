#pragma once

#include <QImage>
#include <QString>

// Reads any picture the program supports: Qt's image plug-ins for the common formats
// (JPEG decoded DCT-scaled straight to the box) in this process; LibRaw for camera RAW
// files and ImageMagick for the long tail of the supported-extension table in helper
// processes (decoderpool.h), so that a decoder crashing on a damaged file never takes
// the program down. Safe to call from several threads at once. No exception or foreign
// type crosses this header.

namespace vevez::platform {

struct ImageReadRequest
{
    // Side of the square box the result must fit in; below 1 for the whole picture.
    int size = 0;
    // True forbids using a thumbnail or preview embedded in the file. Even when false,
    // an embedded picture is only used when it is at least as large as the box.
    bool quality = true;
    // Whole-picture reads of RAW files are limited to 4096 x 4096 (Sizes/ViewFastRAW).
    bool fastRaw = false;
};

// The picture fitted into the box and turned upright by its EXIF orientation; 1-bit
// pictures come black on white, 8-bit grey pictures without a colour map as a grey
// ramp, 16-bit pictures converted to 8 bits per channel. A null image when the file is
// missing or cannot be read; *error (when given) then says why. A damaged file that still
// holds a readable embedded picture (EXIF thumbnail, RAW preview) gives that picture.
QImage LoadWithImageLibrary(const QString& file, const ImageReadRequest& request,
                            QString* error = nullptr);

} // namespace vevez::platform
